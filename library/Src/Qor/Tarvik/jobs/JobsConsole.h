// Qor::JobsConsole, where the jobs scheduler shows its log and its two
// lists when the option "JobsConsole" is on: three panes of a text console.
// The scheduler only talks to this interface; a host installs the console
// it has with `Set`. Until then the default writes the log pane's lines to
// the debugger output and leaves the list panes out.
//
// The panes are written from the worker thread and from the threads that
// add jobs, so an installed console must take its own lock.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API JobsConsole {
public:
    enum Pane { Log = 0, Queue = 1, Finished = 2 };

    virtual ~JobsConsole();
    // Sets up a pane of `width` by `height` characters at (column, row).
    virtual void Open(Pane pane, int column, int row, int width, int height);
    // Appends text to a pane; the list panes are cleared before each redraw.
    virtual void Write(Pane pane, const char* text);
    virtual void Clear(Pane pane);
    virtual void Close(Pane pane);

    // The console in use (never null). `Set` with null restores the default;
    // the caller keeps ownership of what it installs.
    static JobsConsole& Get();
    static void Set(JobsConsole* console);
};

} // namespace Qor
