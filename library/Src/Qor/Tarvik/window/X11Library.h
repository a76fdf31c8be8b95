// The X11 client library, loaded on first use: the engine window needs it
// only for what the window system's library does not give, a window made
// inside a window of another program (by that window's id) and a black
// background for its windows, so it is opened with dlopen when an engine
// program makes such a window and never at the painting program's start.
//
// Invariants:
// - `Get` loads the library and resolves every entry once; it answers null,
//   and keeps answering null, when the library or an entry is missing;
// - `Connection` opens one display connection, on the display the
//   environment names, and keeps it for the process: windows made through
//   it live as long as it does;
// - `Checked` runs X calls with the protocol errors caught instead of
//   ending the process, and reports whether one came.
// Only the thread that makes windows uses it.
#pragma once

#include <X11/Xlib.h>

namespace Qor {
namespace x11 {

struct Api {
#define QOR_X11_ENTRY(name) decltype(&::name) name;
#include "Qor/Tarvik/window/X11Entries.h"
#undef QOR_X11_ENTRY
};

// The loaded entries, or null when the library cannot be loaded.
const Api* Get();
// The process's own connection, or null when none can be opened.
Display* Connection();
// Runs `calls(context)` against `display` with protocol errors caught;
// true when no error came (the requests are flushed and answered first).
bool Checked(Display* display, void (*calls)(void* context), void* context);

template <typename F>
bool Checked(Display* display, F&& f)
{
    return Checked(
        display, [](void* c) { (*static_cast<F*>(c))(); }, &f);
}

} // namespace x11
} // namespace Qor
