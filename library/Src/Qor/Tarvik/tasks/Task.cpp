// A task's registration with the task manager and its default answers.
#include "Qor/Tarvik/tasks/Task.h"
#include "Qor/Tarvik/tasks/TaskManager.h"

namespace Qor {

// Stays null until set; a task made or destroyed while it is null is neither added to nor removed
// from any manager.
TaskManager* Task::taskManager = nullptr;

Task::Task(const char* name, float priority, bool active) : name(name), priority(priority), updating(active)
{
    if (taskManager)
        taskManager->Add(this);
}

Task::~Task()
{
    if (taskManager)
        taskManager->Remove(this);
}

bool Task::Init(OS*)
{
    // ProcessChanges calls Init only while this flag is false, so the default runs once.
    initialized = true;
    return true;
}

Task::UpdateCode Task::Update(float)
{
    return Continue;
}

void Task::Suspend()
{
    // The update list changes only at the manager's next ProcessChanges.
    updating = false;
    if (taskManager)
        taskManager->SetTaskChanged(this);
}

void Task::Resume()
{
    updating = true;
    if (taskManager)
        taskManager->SetTaskChanged(this);
}

unsigned long MemorySubSystem::FreeMemory(unsigned long)
{
    // By default nothing is freed.
    return 0;
}

} // namespace Qor
