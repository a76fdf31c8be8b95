// The scoped holder of one waitable object: locks on request, and unlocks
// what it holds when it goes out of scope.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/threads/SyncObject.h"

namespace Qor {

class QOR_API SingleLock {
public:
    explicit SingleLock(SyncObject* object, bool lockNow = false) : object(object)
    {
        if (lockNow)
            Lock(SyncObject::Infinite);
    }
    ~SingleLock() { Unlock(); }
    SingleLock(const SingleLock&) = delete;
    SingleLock& operator=(const SingleLock&) = delete;

    bool Lock(unsigned long timeout = SyncObject::Infinite)
    {
        locked = object && object->Lock(timeout);
        return locked;
    }
    // Both return true once nothing is held any more.
    bool Unlock()
    {
        if (locked)
            locked = !object->Unlock();
        return !locked;
    }
    bool Unlock(unsigned long count)
    {
        if (locked)
            locked = !object->Unlock(count);
        return !locked;
    }
    bool IsLocked() const { return locked; }

private:
    SyncObject* object;
    bool locked = false;
};

} // namespace Qor
