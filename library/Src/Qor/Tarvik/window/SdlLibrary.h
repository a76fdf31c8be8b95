// The host window system's library, loaded on first use: the engine window
// stands on SDL 2, which the library loads with dlopen only when an engine
// program opens a window, so nothing else that uses the library (the
// painting program) needs it installed or pays for it at start-up.
//
// Invariants:
// - `Get` loads the library and resolves every entry once; it answers null,
//   and keeps answering null, when the library or an entry is missing;
// - the video subsystem is held by a count: `AcquireVideo` and
//   `ReleaseVideo` pair up, the last release shuts it down.
// Only the thread that makes windows uses it.
#pragma once

#include <SDL2/SDL.h>

// Declared here as the system header declares it, so that the table does
// not bring the X11 headers to every user of this one.
struct SDL_SysWMinfo;
extern "C" SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

namespace Qor {
namespace sdl {

struct Api {
#define QOR_SDL_ENTRY(name) decltype(&::name) name;
#include "Qor/Tarvik/window/SdlEntries.h"
#undef QOR_SDL_ENTRY
};

// The loaded entries, or null when the library cannot be loaded.
const Api* Get();
// The entries when the library has been loaded already; never loads it.
const Api* IfLoaded();
// Starts the video subsystem (loading the library first); false on failure.
bool AcquireVideo();
void ReleaseVideo();
// The library's last error text, "" when it is not loaded.
const char* LastError();

} // namespace sdl
} // namespace Qor
