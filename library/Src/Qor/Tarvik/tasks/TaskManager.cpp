// The frame loop: task registration, the update list, the frame pass, the
// frame-rate limit and locked time steps, and the sound-server library.
#include "Qor/Tarvik/tasks/TaskManager.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/plugins/DynamicLibrary.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/tasks/OS.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace Qor {

bool TaskManager::running = false;
bool TaskManager::shutDown = false;

namespace {

// The task that closes every frame's pass.
class FrameEndTask : public Task {
public:
    FrameEndTask() : Task("Frame End", FLT_MAX, true) {}
};

std::int64_t SystemCounter(void*)
{
    return Time::GetCounter();
}

void SystemDelay(void*, unsigned long ms)
{
    Time::Delay(ms);
}

// Takes every occurrence of `task` out of `list`.
void RemoveAll(FastDynamicArray<Task>& list, Task* task)
{
    for (;;) {
        PointerBlockList::Iterator at = list.Find(task);
        if (at.AtEnd())
            return;
        PointerBlockList::Iterator next;
        list.Remove(next, at);
    }
}

} // namespace

TaskManager::Clock TaskManager::SystemClock()
{
    return Clock{SystemCounter, SystemDelay, nullptr, Time::GetCounterFrequency()};
}

TaskManager::TaskManager() : clock(SystemClock())
{
    head.next = head.previous = &head;
}

TaskManager::~TaskManager()
{
    // Stop runs through a Done that throws; that throw has no caller to
    // reach from here (out of a destructor it would end the process).
    try {
        Stop();
    } catch (...) {
        RethrowThreadEnd();
    }
    all.FreeAll();
    changed.FreeAll();
}

bool TaskManager::IsRunning()
{
    return running;
}

bool TaskManager::IsShutDown()
{
    return shutDown;
}

void TaskManager::Shutdown()
{
    shutDown = true;
}

double TaskManager::Now() const
{
    return double(clock.counter(clock.context)) / double(clock.frequency);
}

void TaskManager::ResetTime()
{
    lastFrameStart = Now();
}

void TaskManager::Add(Task* task)
{
    all.Add(task);
    changed.Add(task);
    changesPending = true;
}

void TaskManager::Remove(Task* task)
{
    RemoveAll(all, task);
    RemoveAll(changed, task);
    if (task == current) {
        // Being updated: it is off the list already; the pass forgets it.
        current = nullptr;
        task->SetOnUpdateList(false);
        return;
    }
    if (task->IsOnUpdateList()) {
        Unlink(task);
        task->SetOnUpdateList(false);
    }
}

void TaskManager::SetTaskChanged(Task* task)
{
    if (!started)
        return;
    changed.Add(task);
    changesPending = true;
}

Task* TaskManager::GetTask(const char* name) const
{
    const PString wanted(name);
    for (Task* t : all)
        if (t->GetPooledName().GetNode() == wanted.GetNode())
            return t;
    return nullptr;
}

Task::UpdateCode TaskManager::UpdateTask(const char* name, float frameSeconds)
{
    return GetTask(name)->Update(frameSeconds);
}

Task* TaskManager::FirstOnUpdateList() const
{
    return head.next == &head ? nullptr : static_cast<Task*>(head.next);
}

Task* TaskManager::NextOnUpdateList(const Task* task) const
{
    return task->next == &head ? nullptr : static_cast<Task*>(task->next);
}

void TaskManager::Insert(Task* task)
{
    IListNode* at = head.next;
    while (at != &head && static_cast<Task*>(at)->GetPriority() < task->GetPriority())
        at = at->next;
    task->next = at;
    task->previous = at->previous;
    at->previous->next = task;
    at->previous = task;
    ++updateCount;
}

void TaskManager::Unlink(Task* task)
{
    task->previous->next = task->next;
    task->next->previous = task->previous;
    task->next = task->previous = nullptr;
    --updateCount;
}

void TaskManager::PushBack(Task* task)
{
    task->next = &head;
    task->previous = head.previous;
    head.previous->next = task;
    head.previous = task;
    ++updateCount;
}

Task* TaskManager::PopFront()
{
    if (head.next == &head)
        return nullptr;
    Task* t = static_cast<Task*>(head.next);
    Unlink(t);
    return t;
}

bool TaskManager::Start(OS* host)
{
    if (running)
        return true;
    os = host;
    shutDown = false;
    running = SetUp();
    return running;
}

bool TaskManager::SetUp()
{
    started = true;
    frameEnd = new FrameEndTask;
    Insert(frameEnd);
    frameEnd->SetOnUpdateList(true);
    LoadSoundServer();
    Options* options = os ? os->GetOptions() : nullptr;
    if (options) {
        if (!options->Get("vSync"))
            options->Get("FrameRate", frameRate, 0);
        float lock = 0.0f;
        // Zero, a negative value or no value would give no usable step.
        if (options->Get("lockFPS") && options->Get("lockFPS", lock, 0.0f) && lock > 0.0f && std::isfinite(lock)) {
            const float step = 1.0f / lock;
            Time::SetFrameLockTime(step);
            frameStep = step;
        }
    }
    return true;
}

void TaskManager::LoadSoundServer()
{
    Options* options = os ? os->GetOptions() : nullptr;
    if (!options || GetTask(kSoundServerTask))
        return;
    String value;
    if (!options->Get("Orvane", value))
        return;
    const char* text = value;
    if (!text || !host::asciiEqualNoCase(text, "On"))
        return;
    soundServer = os->CreateDynamicLibrary();
    // Only a plain name, only from the program's own folder; whether it
    // loaded is not looked at: the library registers its task itself.
    soundServer->Open(host::programFolder().c_str(), "Orvane.so");
}

bool TaskManager::ProcessChanges()
{
    while (!changed.IsEmpty()) {
        PointerBlockList::Iterator at = changed.Begin();
        Task* t = FastDynamicArray<Task>::At(at);
        PointerBlockList::Iterator next;
        changed.Remove(next, at);
        if (!t->IsInitialized() && !t->Init(os))
            return false;
        if (t->IsUpdating() && !t->IsOnUpdateList()) {
            Insert(t);
            t->SetOnUpdateList(true);
        } else if (!t->IsUpdating() && t->IsOnUpdateList()) {
            Unlink(t);
            t->SetOnUpdateList(false);
        }
    }
    changesPending = false;
    return true;
}

bool TaskManager::Update(float frameSeconds)
{
    if (!running || shutDown) {
        shutDown = true;
        return false;
    }
    // An Init that throws fails as one that answers false, and its throw
    // reaches the caller.
    if (changesPending) {
        bool processed = false;
        try {
            processed = ProcessChanges();
        } catch (...) {
            shutDown = true;
            throw;
        }
        if (!processed)
            shutDown = true;
    }
    std::exception_ptr thrown;
    {
        // The list is put back in its order on every way out, the thread's
        // own end inside a task included.
        struct EndOfPass {
            TaskManager& manager;
            bool reachedEnd = false;
            ~EndOfPass() { manager.EndPass(reachedEnd); }
        } pass{*this};
        while (!shutDown) {
            Task* t = PopFront();
            if (!t || t == frameEnd) {
                pass.reachedEnd = true;
                break;
            }
            current = t;
            Task::UpdateCode code;
            try {
                code = t->Update(frameSeconds);
            } catch (...) {
                // The task keeps its place, as one that answered Continue
                // (the resource system's task goes on finishing loads in the
                // next frame); the pass goes on, and the first throw reaches
                // the caller once it is through.
                if (current) {
                    current = nullptr;
                    PushBack(t);
                }
                KeepFirstThrow(thrown);
                continue;
            }
            if (!current)
                continue; // the task removed or deleted itself
            current = nullptr;
            if (code == Task::EndLoop) {
                shutDown = true;
                PushBack(t);
            } else if (code == Task::LeaveList) {
                t->SetOnUpdateList(false);
            } else {
                PushBack(t);
            }
        }
    }
    if (thrown)
        std::rethrow_exception(thrown);
    return !shutDown;
}

void TaskManager::EndPass(bool reachedEnd)
{
    if (reachedEnd) {
        PushBack(frameEnd);
        return;
    }
    // The pass ended early: move the tasks it did not reach, and the
    // frame-end task, behind the ones it updated, so the list stays in its
    // order.
    while (Task* t = PopFront()) {
        PushBack(t);
        if (t == frameEnd)
            break;
    }
}

void TaskManager::Stop()
{
    if (!running)
        return;
    // A Done that throws ends only its own call: the stop runs through, and
    // the first throw reaches the caller once the manager has stopped. A
    // Thread::End inside a Done waits for the stop too, and goes first; only
    // the unwinding of a cancel, which must not be held, passes at once.
    std::exception_ptr ending, thrown;
    const auto done = [&ending, &thrown](Task* t) {
        try {
            t->Done();
        } catch (const ThreadExit&) {
            if (!ending)
                ending = std::current_exception();
        } catch (...) {
            KeepFirstThrow(thrown);
        }
    };
    if (Task* sound = GetTask(kSoundServerTask))
        done(sound);
    if (soundServer) {
        soundServer->Close();
        delete soundServer;
        soundServer = nullptr;
    }
    while (Task* t = PopFront())
        t->SetOnUpdateList(false);
    changed.FreeAll();
    changesPending = false;
    std::vector<Task*> tasks;
    for (Task* t : all)
        tasks.push_back(t);
    all.FreeAll();
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        done(*it);
    delete frameEnd;
    frameEnd = nullptr;
    started = false;
    running = false;
    if (ending)
        std::rethrow_exception(ending);
    if (thrown)
        std::rethrow_exception(thrown);
}

int TaskManager::Main(OS* host)
{
    if (!Start(host)) {
        Stop();
        return -6;
    }
    double now = Now();
    lastFrameStart = now;
    const bool limited = frameRate > 0;
    const double target = limited ? 1.0 / (double(frameRate) * double(1.08f)) : 0.0;
    while (!shutDown) {
        float frameSeconds;
        if (frameStep > 0.0f) {
            frameSeconds = frameStep;
            Time::IncFrame();
        } else {
            frameSeconds = float(now - lastFrameStart);
            lastFrameStart = now;
        }
        // A throw out of the frame ends the loop, stopped as at its end. It
        // is what goes on: a Done's throw in that stop came later, and must
        // never take the place of the thread's own end (a cancelled thread's
        // unwinding that is not rethrown ends the process).
        try {
            Update(frameSeconds);
        } catch (...) {
            try {
                Stop();
            } catch (...) {
                RethrowThreadEnd();
            }
            throw;
        }
        if (limited) {
            const double wait = (target - (Now() - lastFrameStart)) * 1000.0;
            if (wait > 0.0)
                clock.delay(clock.context, static_cast<unsigned long>(wait));
        }
        now = Now();
    }
    Stop();
    return 0;
}

} // namespace Qor
