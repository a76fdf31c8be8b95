// The engine window over the host window system's library: creation in the
// windowed and full-screen styles, the message pump, the hooks and the
// window procedure.
#include "Qor/Tarvik/Window.h"
#include "Qor/Tarvik/Debugger.h"
#include "Qor/Tarvik/ExceptionHandler.h"
#include "Qor/Tarvik/Format.h"
#include "Qor/Tarvik/Options.h"
#include "Qor/Tarvik/SdlLibrary.h"
#include "Qor/Tarvik/Time.h"
#include "Qor/Tarvik/WindowPlacement.h"

#include <cstring>

namespace Qor {

// Wraps one host window for the engine through the window system's library. Open must come first:
// it acquires video and sets opened, without which Create, PostMessage and HandleMessages do
// nothing; Close undoes it. The Create*Host methods make the window and pump events once.
// HandleMessages turns each polled event into a MessageRecord through ToMessage and passes it to
// Procedure, which always dispatches to the static self: the first Window constructed while none
// was set, not necessarily the one pumping. Hooks get first say, then Handle's switch, then
// DefaultHandling; posted messages travel as events of one registered type.
Window* Window::self = nullptr;

namespace {

// The client size CreateDefault asks for.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

SDL_Window* AsSdl(void* handle)
{
    return static_cast<SDL_Window*>(handle);
}

// The event type that carries posted messages, registered once.
Uint32 PostedType(const sdl::Api* api)
{
    // Registered on the first call only; later calls return the same type and ignore `api`.
    static Uint32 type = api->SDL_RegisterEvents(1);
    return type;
}

std::intptr_t Pack(int low, int high)
{
    // Keeps the low 16 bits of each value, `low` in the lower half: Pack(800, 600) gives
    // 0x02580320. A negative coordinate keeps only its low 16 bits, so its sign is lost.
    return std::intptr_t((std::uint32_t(low) & 0xFFFF) | ((std::uint32_t(high) & 0xFFFF) << 16));
}

} // namespace

Window::Window(void* parent) : parent(parent)
{
    // Only the first window while none is set becomes the target of every Procedure dispatch;
    // later windows receive nothing through it.
    if (!self)
        self = this;
}

Window::~Window()
{
    // Runs while self still names this window, so the WM_DESTROY that Close sends still reaches
    // this window's Handle.
    Close();
    if (self == this)
        self = nullptr;
    Alloc::Delete(hooks);
}

bool Window::Open(const char* text, const Options* options)
{
    // One callback per window, held until Close removes it.
    if (!criticalShutdown)
        criticalShutdown = ExceptionHandler::AddCriticalShutdown(
            [](void*) -> int {
                CriticalShutdown();
                return 0;
            },
            nullptr);
    if (!opened) {
        // The video acquire is paired with ReleaseVideo in Close through opened, so repeated Opens
        // acquire it once.
        if (!sdl::AcquireVideo()) {
            Error("Failed to register class");
            return false;
        }
        opened = true;
    }
    if (text)
        SetTitle(text);
    if (options) {
        // Can only clear visible; a later Open never sets it back.
        if (options->Get("HideWindow"))
            visible = false;
        bool fps = false;
        options->Get("ShowFPS", fps, false);
        // Counting restarts from now, so the first rate covers only frames after this Open.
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
    // Always created hidden; callers show it when visible and contextOnly allow.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (full)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* w = api->SDL_CreateWindow(title, x, y, width, height, flags);
    if (!w)
        return false;
    handle = w;
    // Registered for placement tracking here and unregistered in Destroy, so the two calls stay
    // paired with the handle.
    WindowPlacement::Track(this, true);
    return true;
}

bool Window::CreateWindowedHost(int x, int y, int width, int height, void*)
{
    if (parent) {
        // Another program's window cannot be read through the window
        // system's library, so it cannot host this one.
        Error("Failed to create window - invalid parent");
        return false;
    }
    // Any existing window is replaced, not reused.
    if (handle)
        Destroy();
    if (!Create(x, y, width, height, false)) {
        Error("Failed to create window");
        return false;
    }
    fullScreen = false;
    if (visible && !contextOnly)
        sdl::IfLoaded()->SDL_ShowWindow(AsSdl(handle));
    // One pump right away handles the events creation produced; false means WM_QUIT was already
    // waiting.
    return HandleMessages();
}

bool Window::CreateFullscreenHost(int width, int height, void*)
{
    if (handle)
        Destroy();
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
    SDL_Window* w = AsSdl(handle);
    // The library answers 0 on success.
    if (api->SDL_SetWindowFullscreen(w, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Error(full ? "Failed to change host state to fullscreen" : "Failed to change host state to windowed");
        return false;
    }
    api->SDL_SetWindowAlwaysOnTop(w, full ? SDL_TRUE : SDL_FALSE);
    if (visible && !contextOnly)
        api->SDL_ShowWindow(w);
    fullScreen = full;
    // wParam is 0 for full-screen and 1 for windowed.
    SendMessage(WM_MODE_CHANGED, full ? 0 : 1, 0);
    return true;
}

void Window::Destroy()
{
    if (!handle)
        return;
    WindowPlacement::Track(this, false);
    sdl::IfLoaded()->SDL_DestroyWindow(AsSdl(handle));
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
        // Sent before ReleaseVideo below: Handle answers WM_DESTROY with PostMessage(WM_QUIT),
        // which needs opened still true.
        SendMessage(WM_DESTROY);
    }
    if (opened) {
        sdl::ReleaseVideo();
        opened = false;
    }
    // With the handle gone this only clears visible.
    Show(false);
}

void Window::Show(bool value)
{
    // Stored even with no window, so a window created later is shown or not by it.
    visible = value;
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || contextOnly || !api)
        return;
    if (value)
        api->SDL_ShowWindow(AsSdl(handle));
    else
        api->SDL_HideWindow(AsSdl(handle));
}

void Window::SetContextOnly(bool value)
{
    contextOnly = value;
    // A context-only window is never shown, so visible stays false with it.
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
    // Keeps the current position and changes only the size.
    const Rect area = GetArea();
    return Move(Rect(area.x, area.y, size.width, size.height), repaint);
}

Rect Window::GetArea() const
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return Rect(-1, -1, -1, -1);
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
    // No parent can be read (see CreateWindowedHost).
    return Rect(0, 0, 0, 0);
}

Point Window::LocalToGlobal(const Point& point) const
{
    const sdl::Api* api = sdl::IfLoaded();
    if (!handle || !api)
        return point;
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
    if (const sdl::Api* api = sdl::IfLoaded(); handle && api)
        api->SDL_RaiseWindow(AsSdl(handle));
}

void Window::SetCapture(bool capture)
{
    if (const sdl::Api* api = sdl::IfLoaded(); handle && api)
        api->SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool Window::SetTitle(const char* text)
{
    // Texts over 256 characters, or null, are refused and the old title stays.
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
    // The rate is refreshed at most once per 250 ms; frames keep counting until then.
    if (elapsed <= 250)
        return;
    // The new measurement is averaged with the last rate: 30 frames over 500 ms is 60, and with
    // lastRate 50 gives 55, shown as "title  (55.0)".
    const float rate = (float(frames) * 1000.0f / float(elapsed) + lastRate) / 2.0f;
    if (rate != lastRate) {
        char text[300];
        FormatInto(text, sizeof text, "%s  (%0.1f)", title, double(rate));
        if (const sdl::Api* api = sdl::IfLoaded(); handle && api)
            api->SDL_SetWindowTitle(AsSdl(handle), text);
        lastRate = rate;
    }
    // Each measurement window starts fresh, whether or not the title changed.
    frames = 0;
    lastRateTime = now;
}

bool Window::ToMessage(const void* raw, MessageRecord& out) const
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    const sdl::Api* api = sdl::IfLoaded();
    // Unmapped events keep WM_HOST_EVENT plus their own type and carry the raw event, so hooks can
    // still read them.
    out = {handle, WM_HOST_EVENT + e.type, 0, 0, raw};
    // A posted event gives back the message and parameters PostMessage stored; there is no raw
    // event to hand on.
    if (e.type == PostedType(api)) {
        out.message = unsigned(e.user.code);
        out.wParam = reinterpret_cast<std::uintptr_t>(e.user.data1);
        out.lParam = reinterpret_cast<std::intptr_t>(e.user.data2);
        out.hostEvent = nullptr;
        return true;
    }
    switch (e.type) {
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
            // wParam is 1 when focus was gained and 0 when lost.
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
        // Only the first byte of the input text is passed on.
        out.wParam = static_cast<unsigned char>(e.text.text[0]);
        break;
    case SDL_MOUSEMOTION:
        out.message = WM_MOUSEMOVE;
        out.lParam = Pack(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Any button other than right and middle is reported as the left one.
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
        // The wheel's signed step is widened first, so -1 arrives as all bits set.
        out.wParam = std::uintptr_t(std::intptr_t(e.wheel.y));
        break;
    default:
        break;
    }
    // Every event yields a message, so this always returns true.
    return true;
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
    // Drains the queue; a WM_QUIT ends the pump with false, before it is dispatched.
    while (api->SDL_PollEvent(&e)) {
        ToMessage(&e, m);
        if (m.message == WM_QUIT)
            return false;
        Procedure(m);
    }
    // The marker is queued after the drain and one more event is taken, so at most one further
    // message, usually the marker, is handled per pass.
    PostMessage(WM_END_OF_MESSAGES);
    if (api->SDL_PollEvent(&e)) {
        ToMessage(&e, m);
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
    // Nothing can be posted before Open or after Close.
    if (!api || !opened)
        return false;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = PostedType(api);
    e.user.code = Sint32(message);
    e.user.data1 = reinterpret_cast<void*>(wParam);
    e.user.data2 = reinterpret_cast<void*>(lParam);
    // True only when the library answers 1, that is, queued.
    return api->SDL_PushEvent(&e) == 1;
}

std::intptr_t Window::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Dispatched at once without the queue, and to self like every message, not necessarily to
    // this window.
    return Procedure({handle, message, wParam, lParam, nullptr});
}

void Window::RegisterWindowHook(Hook hook, void* context)
{
    // The array is reallocated one entry larger on each registration; hooks are consulted in
    // registration order.
    auto* grown = static_cast<HookEntry*>(Alloc::NewOrThrow(sizeof(HookEntry) * (hookCount + 1)));
    if (hookCount)
        std::memcpy(grown, hooks, sizeof(HookEntry) * hookCount);
    grown[hookCount] = {hook, context};
    Alloc::Delete(hooks);
    hooks = grown;
    ++hookCount;
}

// Removes only the first entry with that context; the storage is not shrunk.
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
    // 0 when no window is self.
    return self ? self->Handle(message) : 0;
}

std::intptr_t Window::Handle(const MessageRecord& message)
{
    // The first hook returning true supplies the result; later hooks and the built-in handling are
    // skipped.
    for (unsigned i = 0; i < hookCount; ++i) {
        std::intptr_t result = 0;
        if (hooks[i].hook(hooks[i].context, message, result))
            return result;
    }
    switch (message.message) {
    case WM_PAINT:
        return 0; // the engine draws by itself
    case WM_DESTROY:
        // Only a window with no parent and not context-only ends the message loop.
        if (!parent && !contextOnly)
            PostMessage(WM_QUIT);
        return 0;
    case WM_ACTIVATEAPP:
        // Follows the focus events ToMessage maps to WM_ACTIVATEAPP.
        active = message.wParam != 0;
        return 0;
    default:
        return DefaultHandling(message);
    }
}

std::intptr_t Window::DefaultHandling(const MessageRecord& message)
{
    // A close destroys the window, then WM_DESTROY through Handle posts WM_QUIT for a top-level
    // window.
    if (message.message == WM_CLOSE && handle) {
        Destroy();
        SendMessage(WM_DESTROY);
    }
    return 0;
}

void Window::CriticalShutdown()
{
    const sdl::Api* api = sdl::IfLoaded();
    // Run by the exception handler's critical shutdown; only the self window's always-on-top state
    // is dropped.
    if (self && self->handle && api)
        api->SDL_SetWindowAlwaysOnTop(AsSdl(self->handle), SDL_FALSE);
}

void Window::Message(const char* text)
{
    // A null handle gives a box with no parent window.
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
    // True only when "Yes" was chosen; Escape, "No" or a failed box give false.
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
    // A negative value means not yet known; a failed query returns 0 and is tried again on the
    // next call, while a success is cached for good. Display 0 is the one asked.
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
