// Mutexes, semaphores and events: thin owners of their wait-hub state. Every
// change of state is made under the hub's mutex and wakes the waiters.
#include "Qor/Tarvik/threads/Mutex.h"
#include "Qor/Tarvik/threads/Semaphore.h"
#include "Qor/Tarvik/threads/WEvent.h"

#include "Qor/Tarvik/threads/WaitHub.h"

#include <climits>

namespace Qor {

using detail::WaitHub;

// The name is ignored.
Mutex::Mutex(bool initiallyOwned, const char*)
{
    handle = new detail::MutexState(initiallyOwned);
}

bool Mutex::Unlock()
{
    // Release is decided under the hub mutex. Waiters are woken only after the guard is dropped,
    // and only when something was released; a caller that does not own the mutex wakes nobody.
    bool released;
    {
        std::lock_guard<std::mutex> guard(WaitHub::Mutex());
        released = static_cast<detail::MutexState*>(handle)->Release(detail::CurrentThreadRecord());
    }
    if (released)
        WaitHub::NotifyAll();
    return released;
}

// The count is ignored: exactly one level is released.
bool Mutex::Unlock(unsigned long)
{
    return Unlock();
}

Semaphore::Semaphore(int initial, int maximum, const char*)
{
    // Invalid arguments leave handle null, so every wait fails and every Unlock returns false.
    if (initial >= 0 && maximum >= 1 && initial <= maximum)
        handle = new detail::SemaphoreState(initial, maximum);
}

bool Semaphore::Unlock()
{
    return Unlock(1);
}

bool Semaphore::Unlock(unsigned long count)
{
    // Counts above LONG_MAX would not survive the cast to long, so they are refused.
    if (!handle || count > LONG_MAX)
        return false;
    bool released;
    {
        std::lock_guard<std::mutex> guard(WaitHub::Mutex());
        released = static_cast<detail::SemaphoreState*>(handle)->Release(long(count));
    }
    if (released)
        WaitHub::NotifyAll();
    return released;
}

WEvent::WEvent(bool manualReset, bool initiallySet, const char*)
{
    handle = new detail::EventState(manualReset, initiallySet);
}

namespace {
// Applies the change under the hub mutex, then wakes every waiter; it always reports success.
template <class Change>
bool ChangeEvent(detail::Waitable* handle, Change change)
{
    {
        std::lock_guard<std::mutex> guard(WaitHub::Mutex());
        change(static_cast<detail::EventState*>(handle));
    }
    WaitHub::NotifyAll();
    return true;
}
} // namespace

bool WEvent::Set()
{
    return ChangeEvent(handle, [](detail::EventState* e) { e->Set(); });
}

bool WEvent::Reset()
{
    return ChangeEvent(handle, [](detail::EventState* e) { e->Reset(); });
}

bool WEvent::Pulse()
{
    return ChangeEvent(handle, [](detail::EventState* e) { e->Pulse(); });
}

// A wait on an event takes nothing, so there is nothing to give back.
bool WEvent::Unlock()
{
    return true;
}

bool WEvent::Unlock(unsigned long)
{
    return false;
}

} // namespace Qor
