// The checks made before the program's windows exist: a desktop program
// needs a display, and the window layer, started without one or with one it
// cannot open, ends the process with an abort and a core. Start-up names
// the missing display in one line instead and ends as a failed start-up
// does (status 1).
#pragma once

namespace frame {

// Whether the environment names a display: an X11 display (DISPLAY), a
// Wayland one (WAYLAND_DISPLAY), or a platform of the window layer chosen
// outright (QT_QPA_PLATFORM, as "offscreen"). An empty value names none.
bool displayNamed();

// Says on standard error, in one line, that a display is needed and that
// scripts/run starts a virtual one.
void sayDisplayNeeded();

// Between these two calls, made around the making of the application, a
// display that cannot be opened ends the program with a line that names
// the display and says that scripts/run starts a virtual one, and status 1;
// the window layer's own messages before it still go out.
void watchDisplayOpening();
void displayOpened();

} // namespace frame
