// Sends the library's load and unload notifications to LibraryEntry. The
// static objects are built by the static initialisers before it runs and
// destroyed after it; the entry does no work, but runs under the fatal-error
// handler's Main so that a fault at load or unload is reported like any
// other.
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/memory/UntilUnload.h"
#include "Qor/Tarvik/plugins/LibraryLoad.h"

namespace Qor {

namespace {

enum Notification { ProcessDetach = 0, ProcessAttach = 1, ThreadAttach = 2, ThreadDetach = 3 };

int EntryRoutine(void* argument)
{
    return LibraryEntry(unsigned(reinterpret_cast<std::uintptr_t>(argument))) ? 1 : 0;
}

__attribute__((constructor)) void LibraryLoad()
{
    ExceptionHandler::Main(EntryRoutine, reinterpret_cast<void*>(std::uintptr_t(ProcessAttach)));
}

__attribute__((destructor)) void LibraryUnload()
{
    // At dlclose the library's static objects are destroyed after this
    // routine, at the process's exit before it (UntilUnload).
    NoteLibraryUnload();
    ExceptionHandler::Main(EntryRoutine, reinterpret_cast<void*>(std::uintptr_t(ProcessDetach)));
    ExceptionHandler::UninstallSignalHandlers();
}

} // namespace

} // namespace Qor
