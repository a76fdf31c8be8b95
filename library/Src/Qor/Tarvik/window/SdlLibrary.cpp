// Loading the window system's library and resolving its entries.
#include "Qor/Tarvik/window/SdlLibrary.h"

#include <dlfcn.h>

#include <atomic>

namespace Qor {
namespace sdl {

namespace {

std::atomic<bool> tried{false};

struct Loaded {
    Api api{};
    bool ok = false;
    int videoUsers = 0;
};

Loaded& State()
{
    static Loaded loaded = [] {
        tried.store(true);
        Loaded l;
        // The system's copy of the library, by its versioned name.
        void* module = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return l;
        bool all = true;
#define QOR_SDL_ENTRY(name)                                                                        \
    l.api.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));                         \
    all = all && l.api.name != nullptr;
#include "Qor/Tarvik/window/SdlEntries.h"
#undef QOR_SDL_ENTRY
        l.ok = all;
        return l;
    }();
    return loaded;
}

} // namespace

const Api* Get()
{
    Loaded& l = State();
    return l.ok ? &l.api : nullptr;
}

const Api* IfLoaded()
{
    return tried.load() ? Get() : nullptr;
}

bool AcquireVideo()
{
    const Api* api = Get();
    if (!api)
        return false;
    Loaded& l = State();
    if (l.videoUsers == 0) {
        // The pump takes every waiting event in one pass and then one more
        // that it posted itself; the poll's end-of-pass marker would stop a
        // later pass early.
        api->SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
        if (api->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
    }
    ++l.videoUsers;
    return true;
}

void ReleaseVideo()
{
    Loaded& l = State();
    if (!l.ok || l.videoUsers == 0)
        return;
    if (--l.videoUsers == 0)
        l.api.SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* LastError()
{
    const Api* api = Get();
    return api ? api->SDL_GetError() : "";
}

} // namespace sdl
} // namespace Qor
