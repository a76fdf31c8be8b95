// The common wait of the hub-based kinds. The handle is owned by the object
// and destroyed with it.
#include "Qor/Tarvik/threads/SyncObject.h"

#include "Qor/Tarvik/threads/WaitHub.h"

namespace Qor {

SyncObject::~SyncObject()
{
    delete handle;
}

SyncObject::operator void*() const
{
    return handle;
}

bool SyncObject::Lock(unsigned long timeout)
{
    if (!handle)
        return false;
    void* objects[1] = {handle};
    const detail::WaitResult r = detail::WaitHub::Wait(objects, 1, false, timeout);
    // The wait that finds a mutex abandoned has made this thread its owner.
    // Answering false there would tell the caller it holds nothing: a
    // SingleLock would never release it, and the mutex would stay held by a
    // thread that does not know it, blocking every other waiter for good.
    return r.outcome == detail::WaitOutcome::Signalled || r.outcome == detail::WaitOutcome::Abandoned;
}

bool SyncObject::Unlock(unsigned long)
{
    return false;
}

bool SyncObject::Unlock()
{
    return false;
}

bool SyncObject::IsLocked()
{
    if (!Lock(0))
        return true;
    Unlock();
    return false;
}

} // namespace Qor
