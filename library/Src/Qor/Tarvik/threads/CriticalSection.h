// The lock of every locked structure of the kernel: a recursive mutex that
// the holding thread may enter again (it counts nested entries). It is not a
// waitable handle: a Qor::MultiLock over it fails. Each thread's entries are
// noted (Qor::HeldLock), so that a run that the fatal-error handler abandons
// at a fault leaves the sections it entered.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/diagnostics/HeldLocks.h"
#include "Qor/Tarvik/threads/SyncObject.h"

#include <mutex>

namespace Qor {

class QOR_API CriticalSection : public SyncObject, private HeldLock {
public:
    explicit CriticalSection(const char* name = nullptr);
    ~CriticalSection() override;

    // Enters, blocking until the section is free; the time-out is ignored.
    bool Lock(unsigned long timeout = Infinite) override;
    bool Unlock() override;
    bool Unlock(unsigned long count) override;

private:
    void LeaveAbandoned() override;

    std::recursive_mutex section;
};

} // namespace Qor
