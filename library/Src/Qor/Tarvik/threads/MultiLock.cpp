// Waits on several objects through the wait hub.
#include "Qor/Tarvik/threads/MultiLock.h"

#include "Qor/Tarvik/threads/WaitHub.h"

#include <cstring>

namespace Qor {

MultiLock::MultiLock(SyncObject** objects, unsigned long count, bool lockNow) : count(objects ? count : 0), objects(objects)
{
    if (this->count) {
        handles = static_cast<void**>(Alloc::NewOrThrow(sizeof(void*) * this->count));
        locked = static_cast<bool*>(Alloc::NewOrThrow(this->count));
        for (unsigned long i = 0; i < this->count; ++i) {
            handles[i] = objects[i] ? static_cast<void*>(*objects[i]) : nullptr;
            locked[i] = false;
        }
    }
    if (lockNow)
        Lock(SyncObject::Infinite, false);
}

MultiLock::~MultiLock()
{
    Unlock();
    Alloc::Delete(handles);
    Alloc::Delete(locked);
}

unsigned long MultiLock::Lock(unsigned long timeout, bool waitAll)
{
    if (!count)
        return Failed;
    const detail::WaitResult r = detail::WaitHub::Wait(handles, count, waitAll, timeout);
    switch (r.outcome) {
    case detail::WaitOutcome::TimedOut:
        return TimedOut;
    case detail::WaitOutcome::Failed:
        return Failed;
    case detail::WaitOutcome::Signalled:
    case detail::WaitOutcome::Abandoned:
        // An abandoned mutex is owned by this thread now, so it is marked
        // taken like a signalled object: left unmarked, Unlock and the
        // destructor would skip it and it would stay held for ever.
        if (waitAll)
            std::memset(locked, 1, count);
        else
            locked[r.index] = true;
        return (r.outcome == detail::WaitOutcome::Signalled ? Signalled : Abandoned) + r.index;
    }
    return Failed;
}

bool MultiLock::Unlock()
{
    bool all = true;
    for (unsigned long i = 0; i < count; ++i) {
        if (locked[i]) {
            locked[i] = !objects[i]->Unlock();
            all = all && !locked[i];
        }
    }
    return all;
}

bool MultiLock::Unlock(unsigned long)
{
    return false;
}

bool MultiLock::IsLocked(unsigned long index) const
{
    return index < count && locked[index];
}

} // namespace Qor
