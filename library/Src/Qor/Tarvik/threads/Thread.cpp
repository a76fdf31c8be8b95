// Threads over std::thread. What the running thread needs (its entry, exit
// code, finished flag, start gate) lives in a shared record that the thread
// and the object each hold a reference on, so a thread whose object has gone
// (termination disabled) still has its state.
#include "Qor/Tarvik/threads/Thread.h"

#include "Qor/Tarvik/base/ThreadId.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/threads/WaitHub.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace Qor {

// references starts at 2: one reference for the Thread object, dropped in its destructor, and one
// for the worker, dropped at the end of ThreadMain.
struct Thread::Shared : Allocated {
    std::atomic<int> references{2};
    Entry entry;
    void* argument;
    std::thread worker;
    std::atomic<bool> finished{false};
    std::atomic<unsigned long> exitCode{kStillActive};
    // ended is set by ThreadMain once the entry has returned; Lock waits on it.
    detail::EventState ended{true, false};
    // Guarded by the hub's mutex.
    detail::EventState startGate{true, false};
    // holds counts the suspensions still in place before the start; the gate opens when it reaches
    // 0.
    unsigned holds = 0;
    bool running = false;
    bool cancelled = false;

    void Release()
    {
        // Whichever side drops the last reference deletes the record.
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

namespace {

// Tells End whether a ThreadExit can unwind to SafeStart; other threads end through pthread_exit.
thread_local bool insideQorThread = false;

struct Run {
    Thread::Shared* shared;
    unsigned long code;
};

// The thread's safe start: runs the entry under the fatal-error handler's
// Main. Thread::End unwinds to here, through every Main on the way.
int SafeStart(void* argument)
{
    auto* run = static_cast<Run*>(argument);
    try {
        run->code = run->shared->entry(run->shared->argument);
    } catch (const ThreadExit& exit) {
        run->code = exit.code;
    }
    // Returning 1 lets RunBody tell a normal end from Main's 0, which means the failure was
    // reported.
    return 1;
}

unsigned long RunBody(Thread::Shared* s)
{
    // A failure that escapes the entry, reported by Main, ends the thread
    // with code 0; a Thread::End inside that report (a sink or a critical
    // entry's) gets here past SafeStart, and ends the thread with its code.
    Run run{s, 0};
    try {
        if (ExceptionHandler::Main(SafeStart, &run) == 0)
            return 0;
        return run.code;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const ThreadExit& exit) {
        return exit.code;
    } catch (...) {
        return 0;
    }
}

void ThreadMain(Thread::Shared* s)
{
    insideQorThread = true;
    void* gate[1] = {&s->startGate};
    // Blocks until the gate opens: by the start, by the last Resume, or by Terminate.
    detail::WaitHub::Wait(gate, 1, false, detail::WaitHub::kInfinite);
    bool run;
    {
        std::lock_guard<std::mutex> guard(detail::WaitHub::Mutex());
        // running is set under the hub mutex, so Suspend and Terminate agree on whether the entry
        // can still be skipped; a cancelled thread ends with code 0 without running it.
        run = !s->cancelled;
        s->running = true;
    }
    const unsigned long code = run ? RunBody(s) : 0;
    // The exit code and the finished flag are stored before ended is set, so a waiter woken in
    // Lock reads the final code.
    s->exitCode.store(code);
    s->finished.store(true);
    {
        std::lock_guard<std::mutex> guard(detail::WaitHub::Mutex());
        s->ended.Set();
    }
    detail::WaitHub::NotifyAll();
    // The worker's reference goes last, after every use of s.
    s->Release();
}

void OpenGate(Thread::Shared* s)
{
    {
        std::lock_guard<std::mutex> guard(detail::WaitHub::Mutex());
        s->startGate.Set();
    }
    detail::WaitHub::NotifyAll();
}

} // namespace

Thread::Thread(Entry entry, void* argument, bool start) : stopEvent(false, false)
{
    // A null entry or a failed thread creation leaves shared null: StartedOk is false and the
    // other calls fail or return kNoThread.
    if (!entry)
        return;
    auto* s = new Shared();
    s->entry = entry;
    s->argument = argument;
    // A thread not started at once gets one hold, which keeps its gate shut until Resume.
    s->holds = start ? 0 : 1;
    try {
        s->worker = std::thread(ThreadMain, s);
    } catch (...) {
        // No worker exists to drop its reference, so the record is deleted directly.
        delete s;
        return;
    }
    shared = s;
    if (start)
        OpenGate(s);
}

Thread::~Thread()
{
    if (!shared)
        return;
    if (terminateOnDestroy)
        Terminate();
    // Detaching avoids std::terminate from destroying a joinable std::thread; the worker keeps its
    // own reference to the record.
    if (shared->worker.joinable())
        shared->worker.detach();
    shared->Release();
}

Thread::operator void*() const
{
    return static_cast<void*>(stopEvent);
}

bool Thread::Lock(unsigned long timeout)
{
    if (!shared)
        return false;
    void* ended[1] = {&shared->ended};
    return detail::WaitHub::Wait(ended, 1, false, timeout).outcome == detail::WaitOutcome::Signalled;
}

bool Thread::Unlock()
{
    return false;
}

bool Thread::Unlock(unsigned long)
{
    return false;
}

unsigned long Thread::Terminate()
{
    if (!shared)
        return kNoThread;
    // stopEvent is set first so the entry can notice IsDone. Called from the worker itself,
    // Terminate returns before join, which would wait on itself.
    stopEvent.Set();
    if (shared->worker.get_id() == std::this_thread::get_id())
        return kNoThread;
    {
        std::lock_guard<std::mutex> guard(detail::WaitHub::Mutex());
        // A thread still held at its gate is marked cancelled, so it skips its entry once the gate
        // opens.
        if (!shared->running && shared->holds > 0)
            shared->cancelled = true;
    }
    // The gate is opened so that join does not wait for ever on a held thread. Join then waits for
    // the entry to return.
    OpenGate(shared);
    if (shared->worker.joinable())
        shared->worker.join();
    return shared->exitCode.load();
}

bool Thread::IsDone()
{
    return stopEvent.Lock(0);
}

bool Thread::IsAlive() const
{
    return shared && !shared->finished.load();
}

bool Thread::StartedOk() const
{
    return shared != nullptr;
}

bool Thread::Suspend()
{
    if (!shared)
        return false;
    std::lock_guard<std::mutex> guard(detail::WaitHub::Mutex());
    // Only a thread that has not started and already has a hold can gain another; a started or
    // running thread cannot be suspended.
    if (shared->running || shared->holds == 0)
        return false;
    ++shared->holds;
    return true;
}

bool Thread::Resume()
{
    if (!shared)
        return false;
    bool open = false;
    {
        std::lock_guard<std::mutex> guard(detail::WaitHub::Mutex());
        // Resume with no holds changes nothing but still returns true.
        if (shared->holds > 0)
            open = --shared->holds == 0;
    }
    if (open)
        OpenGate(shared);
    return true;
}

bool Thread::SetPriority(Priority p)
{
    if (!shared)
        return false;
    // The priority is only recorded here; ApplyPriority is what changes the nice value.
    priority = p;
    return true;
}

Thread::Priority Thread::GetPriority() const
{
    return priority;
}

void Thread::DisableTermination()
{
    terminateOnDestroy = false;
}

void Thread::End(unsigned long code)
{
    if (insideQorThread)
        throw ThreadExit{code};
    pthread_exit(nullptr);
}

unsigned long Thread::GetCurrentId()
{
    return CurrentThreadId();
}

bool Thread::ApplyPriority(unsigned long threadId, int priority)
{
    int nice = 0;
    // Maps priorities to nice values; any priority not matched keeps 0. TimeCritical is tested
    // before Highest because both tests use >=.
    if (priority <= PriorityIdle)
        nice = 19;
    else if (priority <= PriorityLowest)
        nice = 10;
    else if (priority == PriorityBelowNormal)
        nice = 5;
    else if (priority == PriorityAboveNormal)
        nice = -5;
    else if (priority >= PriorityTimeCritical)
        nice = -20;
    else if (priority >= PriorityHighest)
        nice = -10;
    // Lowering the nice value below 0 usually needs privilege; any failure gives false.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

unsigned long Thread::GetProcessId()
{
    return static_cast<unsigned long>(::getpid());
}

void Thread::GetProcessName(char* out)
{
    if (!out)
        return;
    // readlink writes no terminator and reads at most 255 bytes, so out must hold 256. An error
    // (-1) leaves the text empty.
    const ssize_t n = ::readlink("/proc/self/exe", out, 255);
    out[n > 0 ? n : 0] = '\0';
}

bool Thread::IsProcessAlive(unsigned long processId)
{
    if (processId == 0 || processId > 0x7FFFFFFFul)
        return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but cannot be signalled.
    // A 0 would address the process group, and ids above 0x7FFFFFFF would turn negative as pid_t,
    // so both are refused.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace Qor
