// The default jobs console and the process-wide choice of console.
#include "Qor/Tarvik/jobs/JobsConsole.h"
#include "Qor/Tarvik/base/Debugger.h"

#include <atomic>

namespace Qor {

JobsConsole::~JobsConsole() = default;

void JobsConsole::Open(Pane, int, int, int, int) {}

void JobsConsole::Write(Pane pane, const char* text)
{
    if (pane == Log)
        Debugger::Output(text);
}

void JobsConsole::Clear(Pane) {}

void JobsConsole::Close(Pane) {}

namespace {

JobsConsole& DefaultConsole()
{
    // A function-local static is built on the first call, so Get works even from other static
    // constructors, whatever order they run in.
    static JobsConsole console;
    return console;
}

// Null until Set installs a console; atomic, so Get on the worker thread needs no lock against
// Set.
std::atomic<JobsConsole*> installed{nullptr};

} // namespace

JobsConsole& JobsConsole::Get()
{
    // This acquire load pairs with the release store in Set, so a console built before Set is seen
    // fully built.
    JobsConsole* c = installed.load(std::memory_order_acquire);
    return c ? *c : DefaultConsole();
}

void JobsConsole::Set(JobsConsole* console)
{
    installed.store(console, std::memory_order_release);
}

} // namespace Qor
