// Qor::Window, the engine program's output window, top-level or full
// screen, pumped once per frame. It stands on the host window system's
// library, loaded on first use (see SdlLibrary.h); every event the pump
// takes is turned into a message record {handle, number, two parameters}
// and offered to the registered hooks, in registration order, before the
// window's own handling.
//
// A hosted window lives inside a window of another program: its parent
// handle is that window's id on the X11 window system (the only one that
// can host here). It is made as a child window of the parent, with the
// size of the parent's client area, follows the parent's size, and posts
// the mouse and keyboard input it receives on to the parent.
//
// Invariants:
// - the first window constructed is `Window::self`, the one whose messages
//   the window procedure serves, until it is destroyed;
// - the title is at most 256 characters;
// - a window is not copied: its hooks belong to the one object;
// - a window and its hooks are used on the thread that made it.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Rect.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdint>

namespace Qor {

class Options;

class QOR_API Window {
public:
    // The message numbers of the window procedure.
    enum : unsigned {
        WM_DESTROY = 2,
        WM_SIZE = 5,
        WM_PAINT = 15,
        WM_CLOSE = 16,
        WM_QUIT = 18,
        WM_ACTIVATEAPP = 28,
        WM_KEYDOWN = 256,
        WM_KEYUP = 257,
        WM_CHAR = 258,
        WM_MOUSEMOVE = 512,
        WM_LBUTTONDOWN = 513,
        WM_LBUTTONUP = 514,
        WM_RBUTTONDOWN = 516,
        WM_RBUTTONUP = 517,
        WM_MBUTTONDOWN = 519,
        WM_MBUTTONUP = 520,
        WM_MOUSEWHEEL = 522,
        WM_USER = 1024,
        WM_END_OF_MESSAGES = 1025,
        WM_MODE_CHANGED = 1026,
        // Events of the window system with no message of their own:
        // this base plus the system's event type.
        WM_HOST_EVENT = 0x8000,
    };

    struct MessageRecord {
        void* handle;
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        // The window system's own event, or null for a posted message.
        const void* hostEvent;
    };

    // Answers true when it handled the message; `result` is then the answer.
    using Hook = bool (*)(void* context, const MessageRecord& message, std::intptr_t& result);

    explicit Window(void* parent = nullptr);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool Open(const char* title, const Options* options = nullptr);
    bool CreateDefault();
    bool CreateWindowedHost(int x, int y, int width, int height, void* parameter = nullptr);
    bool CreateFullscreenHost(int width, int height, void* parameter = nullptr);
    bool SetHostState(bool fullScreen);
    void Close();
    void Show(bool visible);
    void SetContextOnly(bool value);
    bool Move(const Rect& rect, bool repaint = true);
    bool Resize(const Size& size, bool repaint = true);
    Size CalculateWindowArea(const Size& client, bool defaultStyle = false) const;
    Rect GetArea() const;
    Rect GetClientArea() const;
    Rect GetParentArea() const;
    Point LocalToGlobal(const Point& point) const;
    bool IsIconic() const;
    bool HasFocus() const;
    void SetFocus();
    void SetCapture(bool capture);
    bool SetTitle(const char* text);
    // One pass of the message pump; false once the quit message came.
    bool HandleMessages();
    void RegisterWindowHook(Hook hook, void* context);
    void ClearWindowHook(void* context);
    // Queues a message for the next pass of the pump.
    bool PostMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Handles a message at once: the hooks, then the window's own handling.
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    void Message(const char* text);
    bool MessageConfirm(const char* text);
    void Error(const char* text);
    int GetHostBitsPerPixel();

    void* GetHandle() const { return handle; }
    void SetHandle(void* value) { handle = value; }
    const char* GetTitle() const { return title; }
    bool IsActive() const { return active; }
    void* GetParent() const { return parent; }
    bool GetVisible() const { return visible; }
    bool GetHostState() const { return fullScreen; }
    bool IsContextOnly() const { return contextOnly; }
    bool IsShowingFrameRate() const { return showFrameRate; }
    static const char* GetInternalName() { return "QOR"; }

    // The window procedure: offers the message to `self`'s hooks, then
    // handles it; without `self` every message gets the default handling.
    static std::intptr_t Procedure(const MessageRecord& message);
    // Takes `self` out of the topmost band, so that a fatal-error report
    // can be seen; for the fatal-error handler to call.
    static void CriticalShutdown();

    static Window* self;

    QOR_ALLOCATED_CLASS

private:
    struct HookEntry {
        Hook hook;
        void* context;
    };

    bool Create(int x, int y, int width, int height, bool full);
    bool CreateHosted(int x, int y);
    void TakeHostEvent(const void* event);
    bool LiftHosted(bool full, int width, int height);
    void Orphaned();
    void ForgetChild();
    void PassInputToParent();
    bool ToMessage(const void* event, MessageRecord& out) const;
    std::intptr_t Handle(const MessageRecord& message);
    std::intptr_t DefaultHandling(const MessageRecord& message);
    void Destroy();
    void UpdateFrameRate();

    void* handle = nullptr;
    char title[257] = "QOR";
    bool active = false;
    HookEntry* hooks = nullptr;
    unsigned hookCount = 0;
    void* parent;
    bool showFrameRate = false;
    bool visible = true;
    bool fullScreen = false;
    bool contextOnly = false;
    bool opened = false;
    // The critical-shutdown routine's entry with the fatal-error handler,
    // held from Open to Close; 0 when none is registered.
    std::uintptr_t criticalShutdown = 0;
    unsigned frames = 0;
    float lastRate = 0.0f;
    std::uint64_t lastRateTime = 0;
    int bitsPerPixel = -1;
    // A hosted window: the child window made inside the parent (0 when
    // none), and the last input event the window system took for it, kept
    // until its message has been handled so that it can go on to the parent.
    std::uintptr_t child = 0;
    bool inputWaiting = false;
    alignas(8) unsigned char lastInput[192] = {};
};

// Hides and shows the pointer by a display count, as the host's cursor
// display count works: the pointer shows while the count is 0 or more.
class QOR_API MousePointer {
public:
    static int Hide();
    static int Show();
};

} // namespace Qor
