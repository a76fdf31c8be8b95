// A waitable counting semaphore: a wait takes one unit, `Unlock` gives units
// back up to the maximum. Names are accepted and ignored.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/threads/SyncObject.h"

namespace Qor {

class QOR_API Semaphore : public SyncObject {
public:
    // A negative initial count, a maximum below 1 or an initial count above
    // the maximum leave the semaphore without state: waits on it fail.
    explicit Semaphore(int initial = 0, int maximum = 1, const char* name = nullptr);
    // Gives back one unit; false when that would pass the maximum.
    bool Unlock() override;
    // Gives back `count` units; false, changing nothing, when that would
    // pass the maximum.
    bool Unlock(unsigned long count) override;
};

} // namespace Qor
