// Qor::OS, how an engine program describes itself to the kernel: its
// module, command line, name, option list and the window it shows its
// output in. One object lives as long as the engine program; `Init` fills
// the options before anything reads them.
//
// Invariants:
// - the option list is created with the object, owned by it and freed with
//   it; the window is the caller's, only referred to;
// - an object is not copied.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/text/String.h"

namespace Qor {

class DynamicLibrary;
class Options;
class Window;

class QOR_API OS {
public:
    // `parent` is the native handle of another program's window to host the
    // engine window in, or null.
    OS(const char* appName, const char* cmdLine, void* instance = nullptr, void* parent = nullptr);
    virtual ~OS();
    OS(const OS&) = delete;
    OS& operator=(const OS&) = delete;

    // The built-in defaults, then the standard sources and the command line;
    // false when reading them threw.
    bool Init();
    // A new, empty library object; the caller owns it.
    // A new window hosted in the object's parent, if any; the caller owns it.
    Window* CreateNewWindow();
    virtual DynamicLibrary* CreateDynamicLibrary();

    void* GetInstance() const { return instance; }
    Window* GetWindow() const { return window; }
    void SetWindow(Window* value) { window = value; }
    const char* GetCmdLine() const;
    Options* GetOptions() const { return options; }
    void* GetParent() const { return parent; }
    void SetParent(void* value) { parent = value; }
    const char* GetAppName() const;
    static const char* GetName() { return "Windows"; }
    static const char* GetDefaultOptions();

    QOR_ALLOCATED_CLASS

private:
    void* instance;
    Window* window = nullptr;
    String cmdLine;
    Options* options;
    void* parent;
    String appName;
};

} // namespace Qor
