// The wait hub, the per-thread ownership records that make mutexes abandoned
// when their owner ends, and the state of events, mutexes and semaphores.
// Every state change happens with the hub's mutex held and is followed by a
// wake-up of all waiters, who each re-check what they wait for.
#include "Qor/Tarvik/threads/WaitHub.h"

#include "Qor/Tarvik/memory/ThreadOwned.h"

#include <chrono>
#include <new>

namespace Qor::detail {

namespace {

struct Hub {
    std::mutex mutex;
    std::condition_variable changed;
};

// Built once and never destroyed: threads may still wait or end while the
// process's static objects are being torn down.
Hub& TheHub()
{
    alignas(Hub) static unsigned char storage[sizeof(Hub)];
    static Hub* hub = new (storage) Hub();
    return *hub;
}

} // namespace

// Plain data, so that it stays a thread's identity to its very end (and
// after the static below has gone): a thread_local object with a destructor
// would keep the library loaded for good once any thread had waited.
struct ThreadRecord {
    MutexState* firstOwned = nullptr;
};

namespace {

thread_local ThreadRecord record;

// Made at a thread's first use of its record: when the thread ends, the
// mutexes it still owns become abandoned.
struct AbandonAtThreadEnd {
    ~AbandonAtThreadEnd()
    {
        std::lock_guard<std::mutex> guard(TheHub().mutex);
        bool any = record.firstOwned != nullptr;
        while (MutexState* m = record.firstOwned)
            m->Abandon();
        if (any)
            TheHub().changed.notify_all();
    }
};

ThreadOwned<AbandonAtThreadEnd> abandonAtThreadEnd;

} // namespace

ThreadRecord* CurrentThreadRecord()
{
    abandonAtThreadEnd.Get();
    return &record;
}

std::mutex& WaitHub::Mutex()
{
    return TheHub().mutex;
}

void WaitHub::NotifyAll()
{
    TheHub().changed.notify_all();
}

WaitResult WaitHub::Wait(void* const* handles, std::size_t count, bool all, unsigned long timeoutMs)
{
    if (!handles || count == 0)
        return {WaitOutcome::Failed, 0};
    for (std::size_t i = 0; i < count; ++i)
        if (!handles[i])
            return {WaitOutcome::Failed, 0};
    auto objects = [handles](std::size_t i) { return static_cast<Waitable*>(handles[i]); };

    ThreadRecord* me = CurrentThreadRecord();
    Hub& hub = TheHub();
    std::unique_lock<std::mutex> guard(hub.mutex);

    constexpr std::size_t kInline = 64;
    std::uint64_t inlineSince[kInline];
    std::uint64_t* since = count <= kInline ? inlineSince : new std::uint64_t[count];
    for (std::size_t i = 0; i < count; ++i)
        since[i] = objects(i)->pulses;

    const bool forever = timeoutMs >= kInfinite;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    WaitResult result{WaitOutcome::TimedOut, 0};
    auto tryTake = [&]() {
        if (all) {
            for (std::size_t i = 0; i < count; ++i)
                if (!objects(i)->Ready(me, since[i]))
                    return false;
            result = {WaitOutcome::Signalled, 0};
            for (std::size_t i = 0; i < count; ++i)
                if (objects(i)->Take(me, since[i]) && result.outcome == WaitOutcome::Signalled)
                    result = {WaitOutcome::Abandoned, i};
            return true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (objects(i)->Ready(me, since[i])) {
                const bool abandoned = objects(i)->Take(me, since[i]);
                result = {abandoned ? WaitOutcome::Abandoned : WaitOutcome::Signalled, i};
                return true;
            }
        }
        return false;
    };
    // After the time-out the objects get one last look, since a change may
    // have come with it.
    bool timedOut = false;
    while (!tryTake()) {
        if (timedOut) {
            result = {WaitOutcome::TimedOut, 0};
            break;
        }
        if (forever)
            hub.changed.wait(guard);
        else if (hub.changed.wait_until(guard, deadline) == std::cv_status::timeout)
            timedOut = true;
    }
    if (since != inlineSince)
        delete[] since;
    return result;
}

bool EventState::Ready(ThreadRecord*, std::uint64_t since) const
{
    return signalled || (pulses != since && (manualReset || pulseToken));
}

bool EventState::Take(ThreadRecord*, std::uint64_t since)
{
    if (!manualReset) {
        if (signalled)
            signalled = false;
        else if (pulses != since)
            pulseToken = false;
    }
    return false;
}

void EventState::Set()
{
    signalled = true;
}

void EventState::Reset()
{
    signalled = false;
    pulseToken = false;
}

void EventState::Pulse()
{
    // Releases the threads waiting now (one of them for an auto-reset
    // event) and leaves the event reset.
    ++pulses;
    signalled = false;
    pulseToken = !manualReset;
}

MutexState::MutexState(bool owned)
{
    if (owned) {
        std::lock_guard<std::mutex> guard(WaitHub::Mutex());
        Take(CurrentThreadRecord(), 0);
    }
}

MutexState::~MutexState()
{
    std::lock_guard<std::mutex> guard(WaitHub::Mutex());
    if (owner)
        Abandon();
}

bool MutexState::Ready(ThreadRecord* waiter, std::uint64_t) const
{
    return owner == nullptr || owner == waiter;
}

bool MutexState::Take(ThreadRecord* waiter, std::uint64_t)
{
    if (owner == waiter) {
        ++recursion;
        return false;
    }
    owner = waiter;
    recursion = 1;
    nextOwned = waiter->firstOwned;
    previousOwned = nullptr;
    if (nextOwned)
        nextOwned->previousOwned = this;
    waiter->firstOwned = this;
    const bool was = abandoned;
    abandoned = false;
    return was;
}

bool MutexState::Release(ThreadRecord* thread)
{
    if (owner != thread || recursion == 0)
        return false;
    if (--recursion == 0) {
        Abandon();
        abandoned = false;
    }
    return true;
}

void MutexState::Abandon()
{
    if (previousOwned)
        previousOwned->nextOwned = nextOwned;
    else if (owner)
        owner->firstOwned = nextOwned;
    if (nextOwned)
        nextOwned->previousOwned = previousOwned;
    nextOwned = previousOwned = nullptr;
    owner = nullptr;
    recursion = 0;
    abandoned = true;
}

bool SemaphoreState::Release(long n)
{
    if (n <= 0 || n > maximum - count)
        return false;
    count += n;
    return true;
}

} // namespace Qor::detail
