// The library's load and unload: the section init list, the kernel exit
// list and the entry routine. The exit list is a fixed table and a count,
// both zero before any initialiser runs, so registering needs nothing built.
#include "Qor/Tarvik/plugins/LibraryLoad.h"

#include <cstdlib>
#include <mutex>

// The linker brackets the section with these two markers; the library's own
// null entry keeps the section present when nothing else is placed in it.
extern "C" const Qor::InitFunction __start_qor_init[] __attribute__((visibility("hidden")));
extern "C" const Qor::InitFunction __stop_qor_init[] __attribute__((visibility("hidden")));
QOR_INIT_FUNCTION(marker, nullptr);

namespace Qor {

namespace {

std::mutex exitLock;
InitFunction exitList[ExitListCapacity] = {};
unsigned exitCount = 0;

// After the allocator (constant-initialised) and before the library's other
// dynamic initialisers; registers the exit-list runner so that it runs once
// their destructors are done. The attach and detach notifications themselves
// are sent by LibraryEntry.cpp, under the fatal-error handler.
__attribute__((constructor(101))) void OnLoad()
{
    RunInitList(__start_qor_init, __stop_qor_init);
    std::atexit(&RunExitList);
}

} // namespace

bool LibraryEntry(unsigned reason)
{
    return reason <= 3;
}

void RunInitList(const InitFunction* first, const InitFunction* last)
{
    for (const InitFunction* at = first; at && at < last; ++at)
        if (*at)
            (*at)();
}

bool AddExitFunction(InitFunction function)
{
    std::lock_guard<std::mutex> hold(exitLock);
    if (!function || exitCount >= ExitListCapacity)
        return false;
    exitList[exitCount++] = function;
    return true;
}

void RunExitList()
{
    for (;;) {
        InitFunction next;
        {
            std::lock_guard<std::mutex> hold(exitLock);
            if (exitCount == 0)
                return;
            next = exitList[--exitCount];
            exitList[exitCount] = nullptr;
        }
        // Not under the lock: an exit function may register another.
        next();
    }
}

unsigned ExitListCount()
{
    std::lock_guard<std::mutex> hold(exitLock);
    return exitCount;
}

} // namespace Qor
