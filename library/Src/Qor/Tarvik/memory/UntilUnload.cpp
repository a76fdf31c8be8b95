// Whether the library's unload routine has run, for the holders of
// process-wide objects.
#include "Qor/Tarvik/memory/UntilUnload.h"

#include <atomic>

namespace Qor {

namespace {

constinit std::atomic<bool> unloadNoted{false};

} // namespace

void NoteLibraryUnload()
{
    unloadNoted.store(true);
}

bool LibraryUnloadNoted()
{
    return unloadNoted.load();
}

} // namespace Qor
