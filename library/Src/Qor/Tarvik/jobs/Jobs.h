// Qor::Jobs, the engine's background scheduler: jobs run one after another
// on one worker thread, in the order they were added, and come back to the
// main thread, whose `Update` dispatches and deletes them.
//
// Invariants:
// - a job is in at most one of the three lists: queued (waiting to run),
//   waiting (ran, children outstanding; touched by the worker only) or
//   finished (ran and done, waiting to be dispatched);
// - each list's semaphore counts the entries appended to it that no
//   `Update` or worker pass has taken yet; a unit taken without emptying the
//   list is given back, so no finished job is left behind;
// - when a dispatch lowers a waiting parent's count, the worker is woken
//   (the thread's own end coming out of a Dispatch too), so a parent
//   finishes as soon as its last child has been dispatched;
// - a job whose Process throws is over all the same: it takes the road of
//   one that returned (finished, or waiting for its children), and the
//   worker goes on; what it threw is kept under the finished lock beside
//   it and reaches the Update that dispatches it, after the whole batch (the
//   first throw of a batch, a Dispatch's own included). The thread's own end
//   passes on, once the job is handed on;
// - jobs still held when the scheduler is destroyed are deleted with it.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/jobs/Job.h"
#include "Qor/Tarvik/jobs/JobsConsole.h"
#include "Qor/Tarvik/memory/ListNode.h"
#include "Qor/Tarvik/threads/Mutex.h"
#include "Qor/Tarvik/threads/Semaphore.h"
#include "Qor/Tarvik/threads/Thread.h"
#include "Qor/Tarvik/threads/WEvent.h"

#include <atomic>
#include <exception>
#include <utility>
#include <vector>

namespace Qor {

class Options;

class QOR_API Jobs {
public:
    Jobs();
    ~Jobs();
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    // Reads "JobsConsole" (default false) and starts the worker; false when
    // the worker cannot be started. `options` may be null.
    bool Init(const Options* options);
    // From any thread; the scheduler owns the job from here on.
    void Add(Job* job);
    // On the main thread, once per frame: dispatches and deletes the jobs
    // that have finished, then rethrows the first throw of their Process or
    // Dispatch.
    void Update();
    // Stops the worker and waits for it.
    void Done();
    bool IsActive() const { return active.load(std::memory_order_acquire); }

    QOR_ALLOCATED_CLASS

private:
    static unsigned WorkerEntry(void* self);
    void Run();
    void Process(Job* job);
    // After the job's Process: finished, or waiting for its children.
    void HandOn(Job* job);
    void Finish(Job* job);
    void FinishWaiting();
    // What the job's Process threw, taken out of `thrown`; under the
    // finished lock.
    std::exception_ptr TakeThrown(const Job* job);
    void Print(JobsConsole::Pane pane, const char* format, ...);
    // Redraws a list pane; the list's lock is held.
    void DrawList(JobsConsole::Pane pane, const DLList<Job>& list);

    DLList<Job> queue;
    DLList<Job> finished;
    DLList<Job> waiting;
    Mutex queueLock;
    Mutex finishedLock;
    Semaphore queueCount{0, 0x7FFFFFFF};
    Semaphore finishedCount{0, 0x7FFFFFFF};
    WEvent wake; // auto-reset: a dispatch lowered some lock count
    std::atomic<unsigned> waitingCount{0};
    std::vector<std::pair<const Job*, std::exception_ptr>> thrown; // under finishedLock
    Thread* worker = nullptr;
    bool console = false;
    std::atomic<bool> active{false};
};

} // namespace Qor
