// Qor::TaskManager, the cooperative frame loop of an engine program: each
// frame it updates every active task once, in ascending order of priority,
// limits the frame rate, can lock time to fixed steps, and loads the
// optional sound-server library named by an option.
//
// Invariants:
// - the update list is a ring through `head`, in ascending priority with
//   the frame-end task last; a new task goes before tasks of equal
//   priority;
// - all tasks holds every registered task in order of construction; the
//   changed list holds only registered tasks (a task leaving is taken out
//   of both), so nothing the manager reaches has been destroyed;
// - a task that removes or deletes itself while it is updated is not
//   touched again by that pass;
// - a task whose Update throws keeps its place on the list and the pass goes
//   on; the first throw of the pass then reaches the caller of Update (Main
//   stops and lets it on). A throwing Init fails as a false one and reaches
//   the caller too. The thread's own end passes at once, with the list put
//   back in its order;
// - the clock is injectable, so the frame loop can be driven by a test.
// One thread runs the loop and makes every call; nothing is locked.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/FastDynamicArray.h"
#include "Qor/Tarvik/memory/ListNode.h"
#include "Qor/Tarvik/tasks/Task.h"

#include <cstdint>

namespace Qor {

class DynamicLibrary;
class OS;

class QOR_API TaskManager {
public:
    // Where the frame loop reads the time and how it sleeps.
    struct Clock {
        std::int64_t (*counter)(void* context);
        void (*delay)(void* context, unsigned long ms);
        void* context;
        std::int64_t frequency; // counter ticks per second
    };

    TaskManager();
    ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    void Add(Task* task);
    void Remove(Task* task);
    void SetTaskChanged(Task* task);
    Task* GetTask(const char* name) const;
    // Updates the named task, which must exist.
    Task::UpdateCode UpdateTask(const char* name, float frameSeconds);

    bool Start(OS* os);
    // One frame; false once the loop is to end. Rethrows the first throw of
    // the frame's tasks once the pass is through.
    bool Update(float frameSeconds);
    // Calls the tasks' Done through to the end, then rethrows what a Done
    // threw: a Thread::End before any other throw.
    void Stop();
    // Start, the frame loop, Stop: 0, or -6 when the set-up failed.
    int Main(OS* os);

    static void Shutdown();
    static bool IsRunning();
    static bool IsShutDown();
    void ResetTime();

    OS* GetOS() const { return os; }
    int GetFrameRate() const { return frameRate; }
    float GetFrameStep() const { return frameStep; }
    unsigned GetUpdateCount() const { return updateCount; }
    // The tasks of the update list in their order, the frame-end task last.
    Task* FirstOnUpdateList() const;
    Task* NextOnUpdateList(const Task* task) const;

    // Replaces the clock; the default is the kernel's counter and delay.
    void SetClock(const Clock& value) { clock = value; }
    static Clock SystemClock();

    static constexpr const char* kSoundServerTask = "OrvaneTask";

    QOR_ALLOCATED_CLASS

private:
    bool SetUp();
    bool ProcessChanges();
    // Puts the update list back in its order after a pass.
    void EndPass(bool reachedEnd);
    void Insert(Task* task);
    void Unlink(Task* task);
    void PushBack(Task* task);
    Task* PopFront();
    void LoadSoundServer();
    double Now() const;

    OS* os = nullptr;
    double lastFrameStart = 0.0;
    Task* frameEnd = nullptr;
    FastDynamicArray<Task> all;
    FastDynamicArray<Task> changed;
    IListNode head;
    unsigned updateCount = 0;
    bool started = false;
    bool changesPending = false;
    int frameRate = 0;
    float frameStep = 0.0f;
    DynamicLibrary* soundServer = nullptr;
    Task* current = nullptr; // the task being updated, null once it left
    Clock clock;

    static bool running;
    static bool shutDown;
};

} // namespace Qor
