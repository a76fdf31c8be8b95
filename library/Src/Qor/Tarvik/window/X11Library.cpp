// Loading the X11 client library, its one connection, and X calls with
// their protocol errors caught.
#include "Qor/Tarvik/window/X11Library.h"

#include <dlfcn.h>

namespace Qor {
namespace x11 {

namespace {

struct Loaded {
    Api api{};
    bool ok = false;
};

Loaded& State()
{
    static Loaded loaded = [] {
        Loaded l;
        // The system's copy of the library, by its versioned name.
        void* module = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return l;
        bool all = true;
#define QOR_X11_ENTRY(name)                                                                        \
    l.api.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));                         \
    all = all && l.api.name != nullptr;
#include "Qor/Tarvik/window/X11Entries.h"
#undef QOR_X11_ENTRY
        l.ok = all;
        return l;
    }();
    return loaded;
}

bool caught = false;

int Catch(Display*, XErrorEvent*)
{
    caught = true;
    return 0;
}

} // namespace

const Api* Get()
{
    Loaded& l = State();
    return l.ok ? &l.api : nullptr;
}

Display* Connection()
{
    static Display* display = [] {
        const Api* api = Get();
        return api ? api->XOpenDisplay(nullptr) : nullptr;
    }();
    return display;
}

bool Checked(Display* display, void (*calls)(void* context), void* context)
{
    const Api* api = Get();
    if (!api || !display)
        return false;
    // Earlier requests answer to whichever handler was in place.
    api->XSync(display, False);
    caught = false;
    auto* previous = api->XSetErrorHandler(Catch);
    calls(context);
    api->XSync(display, False);
    api->XSetErrorHandler(previous);
    return !caught;
}

} // namespace x11
} // namespace Qor
