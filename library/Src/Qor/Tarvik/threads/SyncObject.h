// The base of the kernel's waitable objects. Each kind keeps its state in a
// wait-hub object (its handle); waiting on one, or on several through
// Qor::MultiLock, goes through the one wait hub. Time-outs are milliseconds;
// `Infinite` (0xFFFFFFFF) or more waits without limit.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

namespace Qor {

namespace detail {
class Waitable;
}

class QOR_API SyncObject : public Allocated {
public:
    static constexpr unsigned long Infinite = 0xFFFFFFFFul;

    virtual ~SyncObject();
    SyncObject(const SyncObject&) = delete;
    SyncObject& operator=(const SyncObject&) = delete;

    // The state to wait on; null when the object has none.
    virtual operator void*() const;
    // True only when the wait ends with the object taken. An abandoned mutex
    // is taken too: its new owner holds it and must release it.
    virtual bool Lock(unsigned long timeout = Infinite);
    virtual bool Unlock(unsigned long count);
    virtual bool Unlock();

    bool Signal() { return Unlock(); }
    bool Wait(unsigned long timeout) { return Lock(timeout); }
    // Tries to take the object at once and gives it back; true when that
    // failed. For an auto-reset event this consumes the signal.
    bool IsLocked();

protected:
    SyncObject() = default;

    detail::Waitable* handle = nullptr;
};

} // namespace Qor
