// A waitable recursive mutex. When its owning thread ends without releasing
// it, the next thread that waits for it takes it (the wait succeeds and the
// new owner must release it). Names are accepted and ignored: mutexes are
// local to the process.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/threads/SyncObject.h"

namespace Qor {

class QOR_API Mutex : public SyncObject {
public:
    explicit Mutex(bool initiallyOwned = false, const char* name = nullptr);
    // Releases one level of ownership; false when the caller does not own it.
    bool Unlock() override;
    bool Unlock(unsigned long count) override;
};

} // namespace Qor
