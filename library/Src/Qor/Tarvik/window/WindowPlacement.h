// Qor::WindowPlacement, the saved positions of the program's visible
// top-level windows, to be put back later. The windows the host system
// lets the library see are its own, so the list covers the engine windows
// of this process, in the order they were made.
//
// Invariants:
// - records keep the order in which they were saved; saving twice keeps
//   both sets, and only `Clear` (at unload) empties the list;
// - a record names a window by its handle; restoring skips a window that
//   no longer exists.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Rect.h"

namespace Qor {

class Window;

class QOR_API WindowPlacement {
public:
    enum State { Normal = 0, Minimized = 1, Maximized = 2, FullScreen = 3 };

    struct Record {
        void* handle;
        bool rectRead;
        Rect rect;
        State state;
    };

    static void SaveWindowPositions();
    static void RestoreWindowPositions();
    static void Clear();
    static unsigned Count();
    static const Record* At(unsigned index);

    // Windows report their creation and destruction here.
    static void Track(Window* window, bool alive);
};

} // namespace Qor
