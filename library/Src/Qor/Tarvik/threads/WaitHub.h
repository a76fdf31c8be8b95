// The one place where threads wait on the kernel's waitable objects (mutexes,
// semaphores, events, thread ends), alone or several at once. POSIX has no
// wait on several objects, so every waitable keeps its state under the hub's
// one mutex and every change of state wakes the hub's condition variable;
// a waiter re-checks its objects and takes them while it holds the mutex, so
// a wait for all objects takes them all in one step.
#pragma once

#include "Qor/Tarvik/memory/Alloc.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Qor::detail {

// Identity of a thread for ownership: the address of a per-thread record.
struct ThreadRecord;
ThreadRecord* CurrentThreadRecord();

class Waitable : public Allocated {
public:
    virtual ~Waitable() = default;
    // Both are called with the hub's mutex held. `since` is the pulse count
    // that the waiter saw when it began to wait.
    virtual bool Ready(ThreadRecord* waiter, std::uint64_t since) const = 0;
    // Takes the object for `waiter`; true when it was an abandoned mutex.
    virtual bool Take(ThreadRecord* waiter, std::uint64_t since) = 0;

    std::uint64_t pulses = 0; // rises with every pulse of an event
};

enum class WaitOutcome { Signalled, Abandoned, TimedOut, Failed };

struct WaitResult {
    WaitOutcome outcome;
    std::size_t index; // the object signalled (or abandoned)
};

class WaitHub {
public:
    static constexpr unsigned long kInfinite = 0xFFFFFFFFul;

    static std::mutex& Mutex();
    // Wakes every waiter; call after changing a waitable's state.
    static void NotifyAll();
    // Waits up to `timeoutMs` (kInfinite or more: no limit) for one of the
    // objects, or for all of them at once. A null object fails the wait.
    // `handles` are the objects' handles (`Waitable*` given as `void*`).
    static WaitResult Wait(void* const* handles, std::size_t count, bool all, unsigned long timeoutMs);
};

// A manual- or auto-reset event state: the stop requests and the ends of
// threads, and Qor::WEvent.
class EventState : public Waitable {
public:
    EventState(bool manual, bool set) : manualReset(manual), signalled(set) {}
    bool Ready(ThreadRecord*, std::uint64_t since) const override;
    bool Take(ThreadRecord*, std::uint64_t since) override;
    void Set();
    void Reset();
    void Pulse();

private:
    bool manualReset;
    bool signalled;
    bool pulseToken = false; // an auto-reset pulse that one waiter may take
};

} // namespace Qor::detail

namespace Qor::detail {

// A recursive mutex owned by one thread at a time. When its owner ends
// without releasing it, it becomes abandoned; the next thread to take it owns
// it and learns that it was abandoned.
class MutexState : public Waitable {
public:
    explicit MutexState(bool owned);
    ~MutexState() override;
    bool Ready(ThreadRecord* waiter, std::uint64_t since) const override;
    bool Take(ThreadRecord* waiter, std::uint64_t since) override;
    // Releases one level of ownership; false when `thread` does not own it.
    bool Release(ThreadRecord* thread);

    // Called with the hub's mutex held when `owner` ends.
    void Abandon();

    ThreadRecord* owner = nullptr;
    unsigned recursion = 0;
    bool abandoned = false;
    MutexState* nextOwned = nullptr;
    MutexState* previousOwned = nullptr;
};

// A counting semaphore with a maximum.
class SemaphoreState : public Waitable {
public:
    SemaphoreState(long initial, long maximum) : count(initial), maximum(maximum) {}
    bool Ready(ThreadRecord*, std::uint64_t) const override { return count > 0; }
    bool Take(ThreadRecord*, std::uint64_t) override
    {
        --count;
        return false;
    }
    // Adds `n`; false, changing nothing, when that passes the maximum.
    bool Release(long n);

private:
    long count;
    long maximum;
};

} // namespace Qor::detail
