// A thread of the kernel, with a stop event through which its owner asks it
// to finish. `Lock` waits for the thread's end; the handle a Qor::MultiLock
// waits on is the stop event's, so a multi-wait over a thread waits for its
// stop request.
//
// Invariants:
// - the thread runs from construction (or from `Resume` when made
//   suspended) until its entry returns or it calls `End`;
// - liveness is a finished flag set when the entry has returned, whatever
//   exit code the entry chose;
// - while terminate-on-destroy is set, destroying the object first calls
//   `Terminate`, so it waits for the thread; otherwise the thread runs on
//   by itself.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/threads/SyncObject.h"
#include "Qor/Tarvik/threads/WEvent.h"

namespace Qor {

class QOR_API Thread : public SyncObject {
public:
    using Entry = unsigned (*)(void* argument);

    // The priority values of the original system. A Thread records its
    // own; ApplyPriority schedules a thread by them.
    enum Priority {
        PriorityIdle = -15,
        PriorityLowest = -2,
        PriorityBelowNormal = -1,
        PriorityNormal = 0,
        PriorityAboveNormal = 1,
        PriorityHighest = 2,
        PriorityTimeCritical = 15,
    };

    static constexpr unsigned long kNoThread = 0xFFFFFFFFul;
    static constexpr unsigned long kStillActive = 259;

    Thread(Entry entry, void* argument, bool start = true);
    ~Thread() override;

    operator void*() const override;
    // Waits for the thread's end.
    bool Lock(unsigned long timeout = Infinite) override;
    bool Unlock() override;
    bool Unlock(unsigned long count) override;

    // Sets the stop event and waits for the thread to end; returns its exit
    // code, or kNoThread without a thread (or when the thread asks to
    // terminate itself, which cannot wait for its own end). A thread made
    // suspended and never resumed ends without running its entry.
    unsigned long Terminate();
    // True once after each stop request: the check consumes it.
    bool IsDone();
    bool IsAlive() const;
    bool StartedOk() const;
    // A thread can be held back only before it has started running; a
    // running thread cannot be suspended, and the call answers false.
    bool Suspend();
    bool Resume();
    bool SetPriority(Priority priority);
    Priority GetPriority() const;
    void DisableTermination();

    // Ends the calling thread with `code`. Inside a Qor::Thread this unwinds
    // the thread's stack back to its start, running destructors.
    static void End(unsigned long code);
    static unsigned long GetCurrentId();
    // Schedules a thread of this process, known by its GetCurrentId, at a
    // priority: the thread's nice value, from 19 for PriorityIdle to -20 for
    // PriorityTimeCritical. A lower priority is always granted; a higher one
    // than the thread has only with the right to raise threads, and false
    // says the system refused.
    static bool ApplyPriority(unsigned long threadId, int priority);
    static unsigned long GetProcessId();
    // The executable's full path, at most 255 bytes and a NUL.
    static void GetProcessName(char* out);
    static bool IsProcessAlive(unsigned long processId);

    struct Shared;

private:
    WEvent stopEvent;
    Shared* shared = nullptr;
    bool terminateOnDestroy = true;
    Priority priority = PriorityNormal;
};

} // namespace Qor
