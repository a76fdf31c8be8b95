// The engine window over the host window system's library: creation in the
// windowed and full-screen styles, the message pump, the hooks and the
// window procedure. Where the window system's library gives nothing (a
// window inside another program's window, a black background) the X11
// client library does it, on the X11 driver only.
#include "Qor/Tarvik/window/Window.h"
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/window/SdlLibrary.h"
#include "Qor/Tarvik/window/WindowPlacement.h"
#include "Qor/Tarvik/window/X11Library.h"

#include <SDL2/SDL_syswm.h>

#include <cstring>

namespace Qor {

Window* Window::self = nullptr;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

SDL_Window* AsSdl(void* handle)
{
    return static_cast<SDL_Window*>(handle);
}

// The event type that carries posted messages, registered once.
Uint32 PostedType(const sdl::Api* api)
{
    static Uint32 type = api->SDL_RegisterEvents(1);
    return type;
}

static_assert(sizeof(XEvent) <= 192, "Window::lastInput holds one X event");

// The input the window posts on to its parent when it is hosted.
constexpr long kInputMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

bool OnX11(const sdl::Api* api)
{
    const char* driver = api ? api->SDL_GetCurrentVideoDriver() : nullptr;
    return driver && std::strcmp(driver, "x11") == 0;
}

// The window system's own X connection and window for `w`.
bool X11Of(const sdl::Api* api, SDL_Window* w, Display*& display, ::Window& xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!api->SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

// The class background: the X server fills exposed parts black until the
// engine draws.
void PaintBlack(const sdl::Api* api, SDL_Window* w)
{
    const x11::Api* x = OnX11(api) ? x11::Get() : nullptr;
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!x || !X11Of(api, w, display, xwindow))
        return;
    x->XSetWindowBackground(display, xwindow, x->XBlackPixel(display, x->XDefaultScreen(display)));
    x->XClearWindow(display, xwindow);
    x->XFlush(display);
}

// The window rectangle of an X window in screen coordinates, border
// included; false when it cannot be read.
bool ScreenArea(::Window w, Rect& out)
{
    const x11::Api* x = x11::Get();
    Display* d = x11::Connection();
    XWindowAttributes a{};
    int sx = 0, sy = 0;
    ::Window unused = 0;
    const bool ok = x11::Checked(d, [&] {
        if (x->XGetWindowAttributes(d, w, &a))
            x->XTranslateCoordinates(d, w, a.root, -a.border_width, -a.border_width, &sx, &sy, &unused);
    });
    if (!ok || a.root == 0)
        return false;
    out = Rect(sx, sy, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
    return true;
}

// While a window is hosted, the parent (and the child with it) can go at
// any time, by the other program's hand; the requests the window system's
// library still makes for the child then fail. Those failures are expected
// and ignored, everything else goes to the handler that was in place.
// The handler is in place from the first hosted window made to the last
// one let go of.
int (*outerHandler)(Display*, XErrorEvent*) = nullptr;
struct HostedIds {
    ::Window parent, child;
};
constexpr unsigned kMostHosted = 16;
HostedIds hostedIds[kMostHosted];
unsigned hostedCount = 0;
// Set while the window system's library takes a hosted window's events.
// It asks the server about the windows the events name, and a child gone
// since its event was queued leaves it an answer it does not check: its
// next request names a window id that was never made, which fails too.
bool pumpingHosted = false;

int HostedErrors(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && pumpingHosted)
        return 0;
    if (error->error_code == BadWindow)
        for (unsigned i = 0; i < hostedCount; ++i)
            if (error->resourceid == hostedIds[i].child || error->resourceid == hostedIds[i].parent)
                return 0;
    return outerHandler ? outerHandler(display, error) : 0;
}

void AddHosted(const x11::Api* xl, ::Window parent, ::Window child)
{
    if (hostedCount == 0)
        outerHandler = xl->XSetErrorHandler(HostedErrors);
    // Past the table's end a window's failures go to the outer handler.
    if (hostedCount < kMostHosted)
        hostedIds[hostedCount++] = {parent, child};
}

void RemoveHosted(const x11::Api* xl, ::Window child)
{
    for (unsigned i = 0; i < hostedCount; ++i) {
        if (hostedIds[i].child == child) {
            hostedIds[i] = hostedIds[--hostedCount];
            if (hostedCount == 0) {
                xl->XSetErrorHandler(outerHandler);
                outerHandler = nullptr;
            }
            return;
        }
    }
}

// Whether `x` tells that the host took a hosted window's child `child`
// away, its parent `parent` destroyed. The server destroys a window's
// inferiors before the window itself, so while the child lies inside the
// parent its own destruction comes first and the parent's finds no child
// left. The parent's destruction with the child still standing is a child
// lifted out to the screen's root in full screen, which the server leaves
// standing, mapped over the whole screen: the host went all the same.
bool HostGone(const XEvent& x, ::Window child, ::Window parent)
{
    return child && x.type == DestroyNotify &&
           (x.xdestroywindow.window == child || x.xdestroywindow.window == parent);
}

// The next event of the window system's library, with the failures of the
// requests it makes for a hosted window meanwhile ignored.
bool PollEvent(const sdl::Api* api, SDL_Event& e, bool hosted)
{
    pumpingHosted = hosted;
    const bool taken = api->SDL_PollEvent(&e) == 1;
    pumpingHosted = false;
    return taken;
}

std::intptr_t Pack(int low, int high)
{
    return std::intptr_t((std::uint32_t(low) & 0xFFFF) | ((std::uint32_t(high) & 0xFFFF) << 16));
}

} // namespace

Window::Window(void* parent) : parent(parent)
{
    if (!self)
        self = this;
}

Window::~Window()
{
    Close();
    if (self == this)
        self = nullptr;
    Alloc::Delete(hooks);
}

bool Window::Open(const char* text, const Options* options)
{
    if (!criticalShutdown)
        criticalShutdown = ExceptionHandler::AddCriticalShutdown(
            [](void*) -> int {
                CriticalShutdown();
                return 0;
            },
            nullptr);
    if (!opened) {
        if (!sdl::AcquireVideo()) {
            Error("Failed to register class");
            return false;
        }
        opened = true;
    }
    if (text)
        SetTitle(text);
    if (options) {
        if (options->Get("HideWindow"))
            visible = false;
        bool fps = false;
        options->Get("ShowFPS", fps, false);
        if (fps) {
            showFrameRate = true;
            frames = 0;
            lastRate = 0.0f;
            lastRateTime = Time::Ms64();
        }
    }
    return true;
}

bool Window::CreateDefault()
{
    return CreateWindowedHost(SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kDefaultWidth, kDefaultHeight, parent);
}

bool Window::Create(int x, int y, int width, int height, bool full)
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!api || !opened)
        return false;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (full)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* w = api->SDL_CreateWindow(title, x, y, width, height, flags);
    if (!w)
        return false;
    handle = w;
    PaintBlack(api, w);
    WindowPlacement::Track(this, true);
    return true;
}

bool Window::CreateHosted(int x, int y)
{
    const sdl::Api* api = sdl::IfLoaded();
    const x11::Api* xl = OnX11(api) ? x11::Get() : nullptr;
    Display* d = xl ? x11::Connection() : nullptr;
    const auto parentId = ::Window(reinterpret_cast<std::uintptr_t>(parent));
    XWindowAttributes a{};
    Status read = 0;
    if (!opened || !d || !x11::Checked(d, [&] { read = xl->XGetWindowAttributes(d, parentId, &a); }) || !read) {
        Error("Failed to create window - invalid parent");
        return false;
    }
    // The position is the child's place in the parent's client area; the
    // system's default position is its corner.
    if (x == int(SDL_WINDOWPOS_UNDEFINED))
        x = 0;
    if (y == int(SDL_WINDOWPOS_UNDEFINED))
        y = 0;
    const unsigned long black = xl->XBlackPixel(d, xl->XDefaultScreen(d));
    ::Window made = 0;
    if (!x11::Checked(d, [&] {
            made = xl->XCreateSimpleWindow(d, parentId, x, y, unsigned(a.width), unsigned(a.height), 0, black, black);
            if (visible && !contextOnly)
                xl->XMapWindow(d, made);
        }) ||
        !made) {
        Error("Failed to create window");
        return false;
    }
    // The host may take the parent away while the window system's library
    // still sets the child up: its failed requests are ignored from here.
    AddHosted(xl, parentId, made);
    SDL_Window* w = api->SDL_CreateWindowFrom(reinterpret_cast<void*>(std::uintptr_t(made)));
    Display* sdlDisplay = nullptr;
    ::Window sdlWindow = 0;
    if (!w || !X11Of(api, w, sdlDisplay, sdlWindow)) {
        if (w)
            api->SDL_DestroyWindow(w);
        RemoveHosted(xl, made);
        xl->XDestroyWindow(d, made);
        xl->XFlush(d);
        Error("Failed to create window");
        return false;
    }
    // The window system's connection must hear the child's events, and the
    // parent's size changes, which the child follows. Its raw events carry
    // the input that goes on to the parent.
    xl->XSelectInput(sdlDisplay, made,
                     kInputMask | ExposureMask | StructureNotifyMask | FocusChangeMask | EnterWindowMask |
                         LeaveWindowMask | PropertyChangeMask | KeymapStateMask);
    xl->XSelectInput(sdlDisplay, parentId, StructureNotifyMask);
    xl->XFlush(sdlDisplay);
    api->SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    api->SDL_SetWindowTitle(w, title);
    handle = w;
    child = made;
    return true;
}

bool Window::LiftHosted(bool full, int width, int height)
{
    // A hosted window in full screen is a pop-up over everything: taken
    // out of the parent to the screen's root, kept from the window manager
    // (so nothing is put above it), with the screen's size unless a size is
    // given; windowed again it goes back into the parent with its client
    // size.
    const x11::Api* xl = x11::Get();
    Display* d = x11::Connection();
    const auto parentId = ::Window(reinterpret_cast<std::uintptr_t>(parent));
    const auto w = ::Window(child);
    XWindowAttributes a{}, p{};
    return x11::Checked(d, [&] {
        if (!xl->XGetWindowAttributes(d, w, &a))
            return;
        XSetWindowAttributes change{};
        change.override_redirect = full ? True : False;
        if (visible && !contextOnly)
            xl->XUnmapWindow(d, w);
        xl->XChangeWindowAttributes(d, w, CWOverrideRedirect, &change);
        if (full) {
            const int screen = xl->XDefaultScreen(d);
            xl->XReparentWindow(d, w, a.root, 0, 0);
            xl->XResizeWindow(d, w, unsigned(width > 0 ? width : xl->XDisplayWidth(d, screen)),
                              unsigned(height > 0 ? height : xl->XDisplayHeight(d, screen)));
        } else {
            xl->XReparentWindow(d, w, parentId, 0, 0);
            if (xl->XGetWindowAttributes(d, parentId, &p))
                xl->XResizeWindow(d, w, unsigned(p.width), unsigned(p.height));
        }
        if (visible && !contextOnly) {
            xl->XMapWindow(d, w);
            xl->XRaiseWindow(d, w);
            // Out of the parent it no longer gets the keys by lying
            // inside the window that has them.
            if (full)
                xl->XSetInputFocus(d, w, RevertToParent, CurrentTime);
        }
    });
}

void Window::Orphaned()
{
    // The child is gone already: the window system's library lets go of
    // it, and whatever it still asks of the dead window is ignored.
    const sdl::Api* api = sdl::IfLoaded();
    Display* sdlDisplay = nullptr;
    ::Window unused = 0;
    if (X11Of(api, AsSdl(handle), sdlDisplay, unused))
        x11::Checked(sdlDisplay, [&] { api->SDL_DestroyWindow(AsSdl(handle)); });
    else
        api->SDL_DestroyWindow(AsSdl(handle));
    ForgetChild();
    handle = nullptr;
}

void Window::ForgetChild()
{
    RemoveHosted(x11::Get(), ::Window(child));
    child = 0;
    inputWaiting = false;
}

bool Window::CreateWindowedHost(int x, int y, int width, int height, void*)
{
    if (handle)
        Destroy();
    if (parent) {
        if (!CreateHosted(x, y))
            return false;
        fullScreen = false;
        return HandleMessages();
    }
    if (!Create(x, y, width, height, false)) {
        Error("Failed to create window");
        return false;
    }
    fullScreen = false;
    if (visible && !contextOnly)
        sdl::IfLoaded()->SDL_ShowWindow(AsSdl(handle));
    return HandleMessages();
}

bool Window::CreateFullscreenHost(int width, int height, void*)
{
    if (handle)
        Destroy();
    if (parent) {
        // Made in the parent, then lifted out of it over the whole screen.
        const bool wasVisible = visible;
        visible = false;
        const bool made = CreateHosted(0, 0);
        visible = wasVisible;
        if (!made || !LiftHosted(true, width, height)) {
            if (made)
                Destroy();
            Error("Failed to create fullscreen window");
            return false;
        }
        fullScreen = true;
        return HandleMessages();
    }
    if (!Create(0, 0, width, height, true)) {
        Error("Failed to create fullscreen window");
        return false;
    }
    fullScreen = true;
    return HandleMessages();
}

bool Window::SetHostState(bool full)
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return false;
    if (child) {
        if (!LiftHosted(full, 0, 0)) {
            Error(full ? "Failed to change host state to fullscreen" : "Failed to change host state to windowed");
            return false;
        }
        fullScreen = full;
        SendMessage(WM_MODE_CHANGED, full ? 0 : 1, 0);
        return true;
    }
    SDL_Window* w = AsSdl(handle);
    if (api->SDL_SetWindowFullscreen(w, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Error(full ? "Failed to change host state to fullscreen" : "Failed to change host state to windowed");
        return false;
    }
    api->SDL_SetWindowAlwaysOnTop(w, full ? SDL_TRUE : SDL_FALSE);
    if (visible && !contextOnly)
        api->SDL_ShowWindow(w);
    fullScreen = full;
    SendMessage(WM_MODE_CHANGED, full ? 0 : 1, 0);
    return true;
}

void Window::Destroy()
{
    if (!handle)
        return;
    const sdl::Api* api = sdl::IfLoaded();
    if (child) {
        Display* sdlDisplay = nullptr;
        ::Window unused = 0;
        const x11::Api* xl = x11::Get();
        if (X11Of(api, AsSdl(handle), sdlDisplay, unused)) {
            x11::Checked(sdlDisplay, [&] {
                xl->XSelectInput(sdlDisplay, ::Window(reinterpret_cast<std::uintptr_t>(parent)), 0);
            });
        }
        // The window system leaves a window it did not make standing.
        api->SDL_DestroyWindow(AsSdl(handle));
        Display* d = x11::Connection();
        x11::Checked(d, [&] { xl->XDestroyWindow(d, ::Window(child)); });
        ForgetChild();
        handle = nullptr;
        return;
    }
    WindowPlacement::Track(this, false);
    api->SDL_DestroyWindow(AsSdl(handle));
    handle = nullptr;
}

void Window::Close()
{
    if (criticalShutdown) {
        ExceptionHandler::RemoveCriticalShutdown(criticalShutdown);
        criticalShutdown = 0;
    }
    if (handle) {
        Destroy();
        SendMessage(WM_DESTROY);
    }
    if (opened) {
        sdl::ReleaseVideo();
        opened = false;
    }
    Show(false);
}

void Window::Show(bool value)
{
    visible = value;
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || contextOnly || !api)
        return;
    if (child) {
        const x11::Api* xl = x11::Get();
        Display* d = x11::Connection();
        if (value)
            xl->XMapWindow(d, ::Window(child));
        else
            xl->XUnmapWindow(d, ::Window(child));
        xl->XFlush(d);
        return;
    }
    if (value)
        api->SDL_ShowWindow(AsSdl(handle));
    else
        api->SDL_HideWindow(AsSdl(handle));
}

void Window::SetContextOnly(bool value)
{
    contextOnly = value;
    if (value)
        visible = false;
}

Size Window::CalculateWindowArea(const Size& client, bool defaultStyle) const
{
    const sdl::Api* api = sdl::IfLoaded();
    int top = 0, left = 0, bottom = 0, right = 0;
    // The frame is known only once a window with it exists; a full-screen
    // window, or the default style asked of one, has none to add here.
    if (handle && api && !(fullScreen && !defaultStyle))
        api->SDL_GetWindowBordersSize(AsSdl(handle), &top, &left, &bottom, &right);
    return Size(client.width + left + right, client.height + top + bottom);
}

bool Window::Move(const Rect& rect, bool)
{
    const sdl::Api* api = sdl::IfLoaded();
    if (parent || !handle || !api)
        return false;
    SDL_Window* w = AsSdl(handle);
    // The window system places and sizes the client area; the rectangle's
    // size is the client size, as the outer size is computed from it.
    api->SDL_SetWindowPosition(w, rect.x, rect.y);
    api->SDL_SetWindowSize(w, rect.width, rect.height);
    return true;
}

bool Window::Resize(const Size& size, bool repaint)
{
    const Rect area = GetArea();
    return Move(Rect(area.x, area.y, size.width, size.height), repaint);
}

Rect Window::GetArea() const
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return Rect(-1, -1, -1, -1);
    if (child) {
        Rect area;
        return ScreenArea(::Window(child), area) ? area : Rect(-1, -1, -1, -1);
    }
    int x = 0, y = 0, w = 0, h = 0;
    api->SDL_GetWindowPosition(AsSdl(handle), &x, &y);
    api->SDL_GetWindowSize(AsSdl(handle), &w, &h);
    return Rect(x, y, w, h);
}

Rect Window::GetClientArea() const
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return Rect(-1, -1, -1, -1);
    int w = 0, h = 0;
    api->SDL_GetWindowSize(AsSdl(handle), &w, &h);
    return Rect(0, 0, w, h);
}

Rect Window::GetParentArea() const
{
    Rect area;
    if (!parent || !x11::Get() || !ScreenArea(::Window(reinterpret_cast<std::uintptr_t>(parent)), area))
        return Rect(0, 0, 0, 0);
    return area;
}

Point Window::LocalToGlobal(const Point& point) const
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return point;
    if (child) {
        Rect area;
        return ScreenArea(::Window(child), area) ? Point(point.x + area.x, point.y + area.y) : point;
    }
    int x = 0, y = 0;
    api->SDL_GetWindowPosition(AsSdl(handle), &x, &y);
    return Point(point.x + x, point.y + y);
}

bool Window::IsIconic() const
{
    const sdl::Api* api = sdl::IfLoaded();
    return handle && api && (api->SDL_GetWindowFlags(AsSdl(handle)) & SDL_WINDOW_MINIMIZED);
}

bool Window::HasFocus() const
{
    const sdl::Api* api = sdl::IfLoaded();
    return handle && api && api->SDL_GetKeyboardFocus() == AsSdl(handle);
}

void Window::SetFocus()
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return;
    if (child) {
        // A child window takes the keyboard from the server, not from the
        // window manager.
        Display* d = x11::Connection();
        x11::Checked(d, [&] { x11::Get()->XSetInputFocus(d, ::Window(child), RevertToParent, CurrentTime); });
        return;
    }
    api->SDL_RaiseWindow(AsSdl(handle));
}

void Window::SetCapture(bool capture)
{
    if (const sdl::Api* api = sdl::IfLoaded(); handle && api)
        api->SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool Window::SetTitle(const char* text)
{
    if (!text || std::strlen(text) > 256)
        return false;
    std::memcpy(title, text, std::strlen(text) + 1);
    if (const sdl::Api* api = sdl::IfLoaded(); handle && api)
        api->SDL_SetWindowTitle(AsSdl(handle), title);
    return true;
}

void Window::UpdateFrameRate()
{
    ++frames;
    const std::uint64_t now = Time::Ms64();
    const std::uint64_t elapsed = now - lastRateTime;
    if (elapsed <= 250)
        return;
    const float rate = (float(frames) * 1000.0f / float(elapsed) + lastRate) / 2.0f;
    if (rate != lastRate) {
        char text[300];
        FormatInto(text, sizeof text, "%s  (%0.1f)", title, double(rate));
        if (const sdl::Api* api = sdl::IfLoaded(); handle && api)
            api->SDL_SetWindowTitle(AsSdl(handle), text);
        lastRate = rate;
    }
    frames = 0;
    lastRateTime = now;
}

bool Window::ToMessage(const void* raw, MessageRecord& out) const
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    const sdl::Api* api = sdl::IfLoaded();
    out = {handle, WM_HOST_EVENT + e.type, 0, 0, raw};
    if (e.type == PostedType(api)) {
        out.message = unsigned(e.user.code);
        out.wParam = reinterpret_cast<std::uintptr_t>(e.user.data1);
        out.lParam = reinterpret_cast<std::intptr_t>(e.user.data2);
        out.hostEvent = nullptr;
        return true;
    }
    switch (e.type) {
    case SDL_SYSWMEVENT: {
        // Raw events matter to a hosted window only: the parent's new size,
        // which the child follows.
        if (!child || e.syswm.msg->subsystem != SDL_SYSWM_X11)
            break;
        const XEvent& x = e.syswm.msg->msg.x11.event;
        if (x.type == ConfigureNotify && x.xconfigure.window == ::Window(reinterpret_cast<std::uintptr_t>(parent))) {
            out.message = WM_SIZE;
            out.lParam = Pack(x.xconfigure.width, x.xconfigure.height);
        } else if (HostGone(x, ::Window(child), ::Window(reinterpret_cast<std::uintptr_t>(parent)))) {
            out.message = WM_DESTROY;
        }
        break;
    }
    case SDL_QUIT:
        // The system asks the program to close: as the close command.
        out.message = WM_CLOSE;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            out.message = WM_PAINT;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.message = WM_CLOSE;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.message = WM_SIZE;
            out.lParam = Pack(e.window.data1, e.window.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.message = WM_ACTIVATEAPP;
            out.wParam = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.message = e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP;
        out.wParam = std::uintptr_t(e.key.keysym.sym);
        break;
    case SDL_TEXTINPUT:
        out.message = WM_CHAR;
        out.wParam = static_cast<unsigned char>(e.text.text[0]);
        break;
    case SDL_MOUSEMOTION:
        out.message = WM_MOUSEMOVE;
        out.lParam = Pack(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_RIGHT)
            out.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            out.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        else
            out.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        out.lParam = Pack(e.button.x, e.button.y);
        break;
    }
    case SDL_MOUSEWHEEL:
        out.message = WM_MOUSEWHEEL;
        out.wParam = std::uintptr_t(std::intptr_t(e.wheel.y));
        break;
    default:
        break;
    }
    return true;
}

void Window::TakeHostEvent(const void* raw)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    if (!child || e.type != SDL_SYSWMEVENT || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (HostGone(x, ::Window(child), ::Window(reinterpret_cast<std::uintptr_t>(parent)))) {
        // Taken away with the parent, the child is gone already; a lifted
        // one is ours to take down.
        if (x.xdestroywindow.window == ::Window(child))
            Orphaned();
        else
            Destroy();
        return;
    }
    if (x.xany.window != ::Window(child))
        return;
    switch (x.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
        std::memcpy(lastInput, &x, sizeof x);
        inputWaiting = true;
        break;
    default:
        break;
    }
}

void Window::PassInputToParent()
{
    // One input event makes at most one message that goes on (a key's
    // character message finds it gone).
    if (!inputWaiting)
        return;
    inputWaiting = false;
    const x11::Api* xl = x11::Get();
    Display* d = x11::Connection();
    XEvent x;
    std::memcpy(&x, lastInput, sizeof x);
    const auto parentId = ::Window(reinterpret_cast<std::uintptr_t>(parent));
    // In the parent's coordinates, as if the parent had taken it.
    int px = 0, py = 0;
    ::Window unused = 0;
    long mask = 0;
    x11::Checked(d, [&] {
        xl->XTranslateCoordinates(d, ::Window(child), parentId, 0, 0, &px, &py, &unused);
    });
    switch (x.type) {
    case KeyPress:
    case KeyRelease:
        mask = x.type == KeyPress ? KeyPressMask : KeyReleaseMask;
        x.xkey.window = parentId;
        x.xkey.subwindow = ::Window(child);
        x.xkey.x += px;
        x.xkey.y += py;
        break;
    case ButtonPress:
    case ButtonRelease:
        mask = x.type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        x.xbutton.window = parentId;
        x.xbutton.subwindow = ::Window(child);
        x.xbutton.x += px;
        x.xbutton.y += py;
        break;
    default:
        mask = PointerMotionMask;
        x.xmotion.window = parentId;
        x.xmotion.subwindow = ::Window(child);
        x.xmotion.x += px;
        x.xmotion.y += py;
        break;
    }
    x.xany.display = d;
    x11::Checked(d, [&] { xl->XSendEvent(d, parentId, False, mask, &x); });
}

bool Window::HandleMessages()
{
    if (showFrameRate)
        UpdateFrameRate();
    const sdl::Api* api = sdl::IfLoaded();
    if (!api || !opened)
        return true;
    SDL_Event e;
    MessageRecord m;
    while (PollEvent(api, e, child != 0)) {
        ToMessage(&e, m);
        TakeHostEvent(&e);
        if (m.message == WM_QUIT)
            return false;
        Procedure(m);
    }
    PostMessage(WM_END_OF_MESSAGES);
    if (PollEvent(api, e, child != 0)) {
        ToMessage(&e, m);
        TakeHostEvent(&e);
        if (m.message == WM_QUIT) {
            // Keep it for the next pass, which ends the loop.
            api->SDL_PushEvent(&e);
            return true;
        }
        Procedure(m);
    }
    return true;
}

bool Window::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!api || !opened)
        return false;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = PostedType(api);
    e.user.code = Sint32(message);
    e.user.data1 = reinterpret_cast<void*>(wParam);
    e.user.data2 = reinterpret_cast<void*>(lParam);
    return api->SDL_PushEvent(&e) == 1;
}

std::intptr_t Window::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Procedure({handle, message, wParam, lParam, nullptr});
}

void Window::RegisterWindowHook(Hook hook, void* context)
{
    auto* grown = static_cast<HookEntry*>(Alloc::NewOrThrow(sizeof(HookEntry) * (hookCount + 1)));
    if (hookCount)
        std::memcpy(grown, hooks, sizeof(HookEntry) * hookCount);
    grown[hookCount] = {hook, context};
    Alloc::Delete(hooks);
    hooks = grown;
    ++hookCount;
}

void Window::ClearWindowHook(void* context)
{
    for (unsigned i = 0; i < hookCount; ++i) {
        if (hooks[i].context == context) {
            std::memmove(hooks + i, hooks + i + 1, sizeof(HookEntry) * (hookCount - i - 1));
            --hookCount;
            return;
        }
    }
}

std::intptr_t Window::Procedure(const MessageRecord& message)
{
    return self ? self->Handle(message) : 0;
}

std::intptr_t Window::Handle(const MessageRecord& message)
{
    const bool input = (message.message >= WM_MOUSEMOVE && message.message < WM_MOUSEMOVE + 10) ||
                       (message.message >= WM_KEYDOWN && message.message <= 264);
    for (unsigned i = 0; i < hookCount; ++i) {
        std::intptr_t result = 0;
        if (hooks[i].hook(hooks[i].context, message, result)) {
            // Input a hook took does not go on to the parent.
            if (input)
                inputWaiting = false;
            return result;
        }
    }
    switch (message.message) {
    case WM_PAINT:
        return 0; // the engine draws by itself
    case WM_DESTROY:
        if (!parent && !contextOnly)
            PostMessage(WM_QUIT);
        return 0;
    case WM_SIZE:
        if (child && fullScreen)
            return 0; // lifted out of the parent, it keeps the screen's size
        if (child) {
            // Follow the new size; the window's own size change, which
            // comes back as this message, is then no change.
            const int w = int(message.lParam & 0xFFFF), h = int((message.lParam >> 16) & 0xFFFF);
            const Rect client = GetClientArea();
            if (w > 0 && h > 0 && (client.width != w || client.height != h)) {
                const x11::Api* xl = x11::Get();
                Display* d = x11::Connection();
                xl->XResizeWindow(d, ::Window(child), unsigned(w), unsigned(h));
                xl->XFlush(d);
            }
            return 0;
        }
        return DefaultHandling(message);
    case WM_ACTIVATEAPP:
        active = message.wParam != 0;
        return 0;
    default:
        if (child && message.hostEvent && input) {
            PassInputToParent();
            return 0;
        }
        return DefaultHandling(message);
    }
}

std::intptr_t Window::DefaultHandling(const MessageRecord& message)
{
    if (message.message == WM_CLOSE && handle) {
        Destroy();
        SendMessage(WM_DESTROY);
    }
    return 0;
}

void Window::CriticalShutdown()
{
    const sdl::Api* api = sdl::IfLoaded();
    if (self && self->handle && api)
        api->SDL_SetWindowAlwaysOnTop(AsSdl(self->handle), SDL_FALSE);
}

void Window::Message(const char* text)
{
    if (const sdl::Api* api = sdl::Get())
        api->SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "QOR", text ? text : "", AsSdl(handle));
}

bool Window::MessageConfirm(const char* text)
{
    const sdl::Api* api = sdl::Get();
    if (!api)
        return false;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, AsSdl(handle), "QOR", text ? text : "", 2, buttons,
                                     nullptr};
    int chosen = 0;
    return api->SDL_ShowMessageBox(&data, &chosen) == 0 && chosen == 1;
}

void Window::Error(const char* text)
{
    char line[1024];
    // The step that failed, then the window system's own account of it.
    FormatInto(line, sizeof line, "%s\n", text ? text : "");
    Debugger::Output(line);
    FormatInto(line, sizeof line, "GetLastError(%d) returned: %s\n", 0, sdl::LastError());
    Debugger::Output(line);
}

int Window::GetHostBitsPerPixel()
{
    if (bitsPerPixel < 0) {
        const sdl::Api* api = sdl::IfLoaded();
        SDL_DisplayMode mode;
        if (!api || api->SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        bitsPerPixel = int(SDL_BITSPERPIXEL(mode.format));
    }
    return bitsPerPixel;
}

} // namespace Qor
