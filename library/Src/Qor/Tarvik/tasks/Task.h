// Qor::Task, one member of the engine's cooperative frame loop: while it is
// active the task manager updates it once per frame, in ascending order of
// priority, with the time the frame took.
//
// Invariants:
// - a task registers itself with the process's task manager
//   (`Task::taskManager`, which must be set first) when it is constructed
//   and unregisters itself when it is destroyed, so the manager never holds
//   a task that no longer exists;
// - the links of the node base place the task on the manager's update list
//   and are used by the manager only;
// - a task is registered by identity and never copied.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"
#include "Qor/Tarvik/text/PString.h"

namespace Qor {

class OS;
class TaskManager;

class QOR_API Task : public IListNode {
public:
    enum UpdateCode {
        Continue = 0,   // stay on the update list
        LeaveList = 1,  // leave the update list
        EndLoop = 2,    // end the frame loop
    };

    Task(const char* name, float priority, bool active = true);
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual const char* GetName() const { return name.Text(); }
    // Answers success; the default marks the task initialised.
    virtual bool Init(OS* os);
    virtual void Done() {}
    virtual UpdateCode Update(float frameSeconds);

    const PString& GetPooledName() const { return name; }
    float GetPriority() const { return priority; }
    bool operator<(const Task& other) const { return priority < other.priority; }
    bool operator==(const Task& other) const { return priority == other.priority; }

    // Take the task off, or put it back on, the update list at the next frame.
    void Suspend();
    void Resume();

    bool IsUpdating() const { return updating; }
    bool IsOnUpdateList() const { return onUpdateList; }
    bool IsInitialized() const { return initialized; }
    void SetOnUpdateList(bool value) { onUpdateList = value; }
    void SetInitialized(bool value) { initialized = value; }

    // The one task manager of the process.
    static TaskManager* taskManager;

    QOR_ALLOCATED_CLASS

private:
    PString name;
    float priority;
    bool updating;
    bool onUpdateList = false;
    bool initialized = false;
};

// A part of the engine that can give memory back when asked.
class QOR_API MemorySubSystem {
public:
    virtual ~MemorySubSystem() = default;
    // Frees up to `wanted` bytes; answers how many were freed.
    virtual unsigned long FreeMemory(unsigned long wanted);
};

} // namespace Qor
