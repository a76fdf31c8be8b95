// Saving and restoring the engine windows' positions and states.
#include "Qor/Tarvik/window/WindowPlacement.h"
#include "Qor/Tarvik/window/SdlLibrary.h"
#include "Qor/Tarvik/window/Window.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Qor {

namespace {

// Shared by every WindowPlacement method, with the mutex guarding both lists. `records` only grows
// on each save and empties only in Clear, so saving twice keeps two records per window and a
// restore applies both in order.
struct Lists {
    std::mutex lock;
    std::vector<Window*> windows;
    std::vector<WindowPlacement::Record> records;
};

Lists& Registry()
{
    static Lists lists;
    return lists;
}

// Linear search by handle; the caller must hold the lock. Gives null once the window is no longer
// tracked.
Window* Find(Lists& l, void* handle)
{
    for (Window* w : l.windows)
        if (w->GetHandle() == handle)
            return w;
    return nullptr;
}

} // namespace

// A window is listed at most once: adding a listed window, or removing an unlisted one, does
// nothing.
void WindowPlacement::Track(Window* window, bool alive)
{
    Lists& l = Registry();
    std::lock_guard<std::mutex> g(l.lock);
    auto at = std::find(l.windows.begin(), l.windows.end(), window);
    if (alive && at == l.windows.end())
        l.windows.push_back(window);
    else if (!alive && at != l.windows.end())
        l.windows.erase(at);
}

void WindowPlacement::SaveWindowPositions()
{
    // Without the loaded library there is nothing to read, and nothing is recorded.
    const sdl::Api* api = sdl::IfLoaded();
    if (!api)
        return;
    Lists& l = Registry();
    std::lock_guard<std::mutex> g(l.lock);
    for (Window* w : l.windows) {
        SDL_Window* s = static_cast<SDL_Window*>(w->GetHandle());
        // Hosted windows (those with a parent) and windows with no handle are skipped.
        if (!s || w->GetParent())
            continue;
        const Uint32 flags = api->SDL_GetWindowFlags(s);
        if (!(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_HIDDEN))
            continue;
        Record r{s, false, Rect(), Normal};
        // One state per record, checked in order: a window both full-screen and maximized is saved
        // as FullScreen.
        if (flags & SDL_WINDOW_FULLSCREEN)
            r.state = FullScreen;
        else if (flags & SDL_WINDOW_MINIMIZED)
            r.state = Minimized;
        else if (flags & SDL_WINDOW_MAXIMIZED)
            r.state = Maximized;
        int x = 0, y = 0, width = 0, height = 0;
        api->SDL_GetWindowPosition(s, &x, &y);
        api->SDL_GetWindowSize(s, &width, &height);
        r.rect = Rect(x, y, width, height);
        // A zero or negative size marks the rectangle as unread, so a restore will not apply it.
        r.rectRead = width > 0 && height > 0;
        l.records.push_back(r);
    }
}

void WindowPlacement::RestoreWindowPositions()
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!api)
        return;
    Lists& l = Registry();
    std::lock_guard<std::mutex> g(l.lock);
    for (const Record& r : l.records) {
        // Records are matched to live windows by handle, so a record whose window has stopped
        // being tracked is skipped.
        Window* w = Find(l, r.handle);
        if (!w)
            continue;
        SDL_Window* s = static_cast<SDL_Window*>(r.handle);
        // Leaves full screen first, so minimize, maximize or restore acts on a normal window.
        if (r.state != FullScreen && (api->SDL_GetWindowFlags(s) & SDL_WINDOW_FULLSCREEN))
            api->SDL_SetWindowFullscreen(s, 0);
        switch (r.state) {
        case FullScreen:
            api->SDL_SetWindowFullscreen(s, SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        case Minimized:
            api->SDL_MinimizeWindow(s);
            break;
        case Maximized:
            api->SDL_MaximizeWindow(s);
            break;
        case Normal:
            api->SDL_RestoreWindow(s);
            break;
        }
        // The saved rectangle is set only for Normal, after SDL_RestoreWindow.
        if (r.rectRead && r.state == Normal) {
            api->SDL_SetWindowPosition(s, r.rect.x, r.rect.y);
            api->SDL_SetWindowSize(s, r.rect.width, r.rect.height);
        }
    }
}

void WindowPlacement::Clear()
{
    Lists& l = Registry();
    std::lock_guard<std::mutex> g(l.lock);
    l.records.clear();
}

unsigned WindowPlacement::Count()
{
    Lists& l = Registry();
    std::lock_guard<std::mutex> g(l.lock);
    return unsigned(l.records.size());
}

const WindowPlacement::Record* WindowPlacement::At(unsigned index)
{
    Lists& l = Registry();
    std::lock_guard<std::mutex> g(l.lock);
    // The pointer stays valid only until the records next change.
    return index < l.records.size() ? &l.records[index] : nullptr;
}

} // namespace Qor
