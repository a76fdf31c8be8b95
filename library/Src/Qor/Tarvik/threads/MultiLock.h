// The scoped holder of several waitable objects: waits for any one of them
// or for all at once, remembers which it took, and gives those back when it
// goes out of scope.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/threads/SyncObject.h"

namespace Qor {

class QOR_API MultiLock : public Allocated {
public:
    // Results of `Lock`.
    enum Result : unsigned long {
        Failed = 0,
        TimedOut = 1,
        Signalled = 0x10000000, // + index of the object taken
        Abandoned = 0x20000000, // + index of an abandoned mutex, now owned
    };

    // `objects` stays the caller's; a null object makes every wait fail.
    MultiLock(SyncObject** objects, unsigned long count, bool lockNow = false);
    ~MultiLock();
    MultiLock(const MultiLock&) = delete;
    MultiLock& operator=(const MultiLock&) = delete;

    // Waits for any one object, or for all when `waitAll`. After a wait for
    // all, every object is marked taken; the index reported is 0, or that
    // of an abandoned mutex among them.
    unsigned long Lock(unsigned long timeout = SyncObject::Infinite, bool waitAll = false);
    // Gives back every object marked taken; true when all went back.
    bool Unlock();
    bool Unlock(unsigned long count);
    bool IsLocked(unsigned long index) const;

private:
    void** handles = nullptr;
    bool* locked = nullptr;
    unsigned long count;
    SyncObject** objects;
};

} // namespace Qor
