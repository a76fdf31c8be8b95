// The worker's loop and the main thread's hand-back of finished jobs.
#include "Qor/Tarvik/jobs/Jobs.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/threads/SingleLock.h"
#include "Qor/Tarvik/threads/WaitHub.h"

#include <initializer_list>

#include <cstdarg>
#include <cstdio>

namespace Qor {

Jobs::Jobs() = default;

Jobs::~Jobs()
{
    Done();
    for (DLList<Job>* list : {&queue, &waiting, &finished})
        while (Job* job = list->PopFront())
            delete job;
}

bool Jobs::Init(const Options* options)
{
    if (worker)
        return true;
    bool wanted = false;
    if (options)
        options->Get("JobsConsole", wanted, false);
    console = wanted;
    if (console) {
        JobsConsole& c = JobsConsole::Get();
        c.Open(JobsConsole::Log, 0, 28, 40, 10);
        c.Open(JobsConsole::Queue, 40, 28, 25, 10);
        c.Open(JobsConsole::Finished, 65, 28, 25, 10);
    }
    // Made suspended, so that the worker never sees the pointer unset.
    worker = new Thread(WorkerEntry, this, false);
    if (!worker->StartedOk()) {
        delete worker;
        worker = nullptr;
        return false;
    }
    worker->SetPriority(Thread::PriorityAboveNormal);
    worker->Resume();
    return true;
}

void Jobs::Add(Job* job)
{
    queueLock.Lock();
    queue.Append(job);
    if (console)
        DrawList(JobsConsole::Queue, queue);
    queueLock.Unlock();
    queueCount.Unlock();
}

void Jobs::Update()
{
    if (!finishedCount.Lock(1))
        return;
    if (!finishedLock.Lock(5)) {
        // Give the unit back: the jobs it stands for are dispatched later.
        finishedCount.Unlock();
        return;
    }
    std::exception_ptr first;
    {
        // The lock goes back on every way out, the thread's own end inside a
        // Dispatch included; so does the unit of the jobs left in the list,
        // and the worker is woken for a parent whose count a dispatch (the
        // one the thread's end came out of too) may have lowered.
        struct Release {
            Jobs& jobs;
            bool dispatched = false;
            ~Release()
            {
                if (!jobs.finished.Empty())
                    jobs.finishedCount.Unlock();
                jobs.finishedLock.Unlock();
                if (dispatched && jobs.waitingCount.load(std::memory_order_acquire) != 0)
                    jobs.wake.Set();
            }
        } release{*this};
        while (Job* job = finished.PopFront()) {
            std::exception_ptr its = TakeThrown(job);
            struct Delete {
                Job* job;
                ~Delete() { delete job; }
            } drop{job};
            release.dispatched = true;
            try {
                job->Dispatch();
            } catch (...) {
                KeepFirstThrow(its);
            }
            if (console)
                DrawList(JobsConsole::Finished, finished);
            if (its && !first)
                first = its;
        }
    }
    if (first)
        std::rethrow_exception(first);
}

std::exception_ptr Jobs::TakeThrown(const Job* job)
{
    for (auto it = thrown.begin(); it != thrown.end(); ++it)
        if (it->first == job) {
            std::exception_ptr its = it->second;
            thrown.erase(it);
            return its;
        }
    return nullptr;
}

void Jobs::Done()
{
    if (!worker)
        return;
    if (console)
        Print(JobsConsole::Log, "Terminating Thread...\n");
    delete worker; // asks the worker to stop and waits for it
    worker = nullptr;
    if (console) {
        Print(JobsConsole::Log, "Jobs Done.\n");
        JobsConsole& c = JobsConsole::Get();
        c.Close(JobsConsole::Log);
        c.Close(JobsConsole::Queue);
        c.Close(JobsConsole::Finished);
    }
}

unsigned Jobs::WorkerEntry(void* self)
{
    static_cast<Jobs*>(self)->Run();
    return 0;
}

void Jobs::Run()
{
    if (console) {
        Print(JobsConsole::Log, "Jobs Started!\n");
        queueLock.Lock();
        DrawList(JobsConsole::Queue, queue);
        queueLock.Unlock();
        finishedLock.Lock();
        DrawList(JobsConsole::Finished, finished);
        finishedLock.Unlock();
    }
    void* handles[] = {static_cast<void*>(queueCount), static_cast<void*>(wake), static_cast<void*>(*worker)};
    // Not active once the worker has ended, by the thread's own end too.
    struct Resting {
        std::atomic<bool>& active;
        ~Resting() { active.store(false, std::memory_order_release); }
    } resting{active};
    for (;;) {
        active.store(false, std::memory_order_release);
        if (console) {
            queueLock.Lock();
            const bool idle = queue.Empty();
            queueLock.Unlock();
            if (idle)
                Print(JobsConsole::Log, "Waiting...\n");
        }
        const detail::WaitResult r = detail::WaitHub::Wait(handles, 3, false, detail::WaitHub::kInfinite);
        if (r.outcome != detail::WaitOutcome::Signalled || r.index == 2)
            break;
        if (r.index == 0) {
            queueLock.Lock();
            Job* job = queue.PopFront();
            if (console)
                DrawList(JobsConsole::Queue, queue);
            queueLock.Unlock();
            if (job)
                Process(job);
        }
        FinishWaiting();
    }
    if (console)
        Print(JobsConsole::Log, "Job Thread Ended.\n");
}

void Jobs::Process(Job* job)
{
    active.store(true, std::memory_order_release);
    if (console)
        Print(JobsConsole::Log, "Processing Job: %s\n", job->GetName());
    job->StartProcessing();
    // Handed on however Process ends; a throw is kept for the Update that
    // dispatches the job, and the thread's own end passes on.
    struct HandedOn {
        Jobs& jobs;
        Job* job;
        ~HandedOn() { jobs.HandOn(job); }
    } handedOn{*this, job};
    try {
        job->Process();
    } catch (...) {
        RethrowThreadEnd();
        // Held to the end of the block: a record that cannot be kept (no
        // memory for it) does not leave the lock held.
        SingleLock held(&finishedLock, true);
        thrown.emplace_back(job, std::current_exception());
    }
}

void Jobs::HandOn(Job* job)
{
    job->EndProcessing();
    if (!job->IsDone()) {
        if (console)
            Print(JobsConsole::Log, "Job Pending: %s\n", job->GetName());
        waiting.Append(job);
        waitingCount.fetch_add(1, std::memory_order_acq_rel);
    } else {
        Finish(job);
    }
}

void Jobs::FinishWaiting()
{
    Job* job = waiting.First();
    while (job) {
        Job* next = DLList<Job>::Next(job);
        if (job->IsDone()) {
            waiting.Remove(job);
            waitingCount.fetch_sub(1, std::memory_order_acq_rel);
            Finish(job);
        }
        job = next;
    }
}

void Jobs::Finish(Job* job)
{
    if (console)
        Print(JobsConsole::Log, "Job Complete: %s (%u ms)\n", job->GetName(),
              unsigned(job->GetEndTime() - job->GetStartTime()));
    finishedLock.Lock();
    finished.Append(job);
    if (console)
        DrawList(JobsConsole::Finished, finished);
    finishedLock.Unlock();
    finishedCount.Unlock();
}

void Jobs::Print(JobsConsole::Pane pane, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    JobsConsole::Get().Write(pane, line);
}

void Jobs::DrawList(JobsConsole::Pane pane, const DLList<Job>& list)
{
    JobsConsole::Get().Clear(pane);
    int position = 0;
    for (Job* job = list.First(); job; job = DLList<Job>::Next(job))
        Print(pane, "%d. %s\n", ++position, job->GetName());
}

} // namespace Qor
