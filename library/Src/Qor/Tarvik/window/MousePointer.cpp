// The pointer's display count: hidden while it is below 0.
#include "Qor/Tarvik/window/SdlLibrary.h"
#include "Qor/Tarvik/window/Window.h"

#include <atomic>

namespace Qor {

namespace {

std::atomic<int> displayCount{0};

int Change(int by)
{
    const int count = displayCount.fetch_add(by) + by;
    // Only a loaded window system has a pointer to show or hide; the count
    // is kept either way.
    if (const sdl::Api* api = sdl::IfLoaded(); api && api->SDL_WasInit(SDL_INIT_VIDEO))
        api->SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

} // namespace

int MousePointer::Hide()
{
    return Change(-1);
}

int MousePointer::Show()
{
    return Change(1);
}

} // namespace Qor
