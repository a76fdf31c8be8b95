// The engine window hosted inside another program's window, on a parent
// window the test makes itself through its own X connection: made with the
// parent's client size, following the parent's size, passing mouse and key
// input on to the parent, let go of when the parent goes, and refused for
// a window that does not exist.
// Runs where an X display can be opened (under Xvfb), else it is skipped.
// The test framework comes before the X11 headers, whose macros clash with it.
#include <gtest/gtest.h>

#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/window/SdlLibrary.h"
#include "Qor/Tarvik/window/Window.h"
#include "Qor/Tarvik/window/X11Library.h"

#include <SDL2/SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Given to Debugger::SetSink in SetUp so the library's debug output is dropped during these tests;
// TearDown puts back a null sink.
void QuietHostedSink(const char*, void*) {}

// Appends each message to the vector given as context; returning false leaves the message
// unhandled, so later hooks and the default handling still see it.
bool RecordHostedMessage(void* context, const Qor::Window::MessageRecord& message, std::intptr_t&)
{
    static_cast<std::vector<Qor::Window::MessageRecord>*>(context)->push_back(message);
    return false;
}

// Gives each test a visible 300x200 parent at 50,60 on the root window of its own X connection,
// and forces the window system onto its x11 driver, since hosting needs X window ids; both are
// undone in TearDown.
class HostedWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Either a missing X11 binding or a display that cannot be opened leaves display null and
        // skips the test.
        x = Qor::x11::Get();
        display = x ? x->XOpenDisplay(nullptr) : nullptr;
        if (!display)
            GTEST_SKIP() << "no X display";
        // The caller's driver setting is kept so TearDown can restore it, or remove it if there
        // was none.
        const char* before = std::getenv("SDL_VIDEODRIVER");
        savedDriver = before ? before : "";
        hadDriver = before != nullptr;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        Qor::Debugger::SetSink(QuietHostedSink, nullptr);
        const int screen = x->XDefaultScreen(display);
        parent = x->XCreateSimpleWindow(display, RootWindow(display, screen), 50, 60, 300, 200, 0,
                                        x->XBlackPixel(display, screen), x->XBlackPixel(display, screen));
        // These masks let the test's own connection receive the input passed on to the parent,
        // through ParentReceived.
        x->XSelectInput(display, parent, ButtonPressMask | KeyPressMask | StructureNotifyMask);
        x->XMapWindow(display, parent);
        // XSync makes the server create and map the parent before the engine window asks about it.
        x->XSync(display, False);
    }
    void TearDown() override
    {
        // A skipped SetUp changed nothing else, so there is nothing to undo.
        if (!display)
            return;
        // The parent-goes test destroys the parent itself and zeroes parent, so it is not
        // destroyed a second time here.
        if (parent)
            x->XDestroyWindow(display, parent);
        x->XCloseDisplay(display);
        Qor::Debugger::SetSink(nullptr, nullptr);
        if (hadDriver)
            setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    // The X window id goes through an integer cast into the pointer that Qor::Window takes as its
    // parent.
    void* ParentHandle() const { return reinterpret_cast<void*>(std::uintptr_t(parent)); }
    // Pumps the window until `done` holds, for at most two seconds.
    template <typename F>
    bool PumpUntil(Qor::Window& window, F done)
    {
        // 200 passes of 10 ms each give the two-second limit.
        for (int i = 0; i < 200; ++i) {
            window.HandleMessages();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The next event of `type` the parent received, by the test's connection.
    bool ParentReceived(int type, XEvent& out)
    {
        for (int i = 0; i < 200; ++i) {
            // Events of other types or windows are taken off the queue and dropped while looking.
            while (x->XPending(display)) {
                x->XNextEvent(display, &out);
                if (out.type == type && out.xany.window == parent)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ::Window ChildOf(Qor::Window& window)
    {
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs the version field filled in first; on failure the result is 0,
        // which the tests assert against.
        SDL_VERSION(&info.version);
        if (!Qor::sdl::Get()->SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.GetHandle()), &info))
            return 0;
        return info.info.x11.window;
    }

    const Qor::x11::Api* x = nullptr;
    Display* display = nullptr;
    ::Window parent = 0;
    std::string savedDriver;
    bool hadDriver = false;
};

bool Has(const std::vector<Qor::Window::MessageRecord>& seen, unsigned message)
{
    for (const auto& m : seen)
        if (m.message == message)
            return true;
    return false;
}

} // namespace

TEST_F(HostedWindowTest, TakesTheParentsClientAreaAndFollowsItsSize)
{
    // The engine window is built over the parent's id.
    Qor::Window hosted(ParentHandle());
    ASSERT_TRUE(hosted.Open("Hosted"));
    ASSERT_TRUE(hosted.CreateDefault());
    // The parent's position and size, 50,60 and 300x200, are read back as the parent area, while
    // the client area starts at 0,0; so LocalToGlobal adds the offset, (5,6) giving (55,66).
    EXPECT_EQ(hosted.GetParentArea(), Qor::Rect(50, 60, 300, 200));
    EXPECT_EQ(hosted.GetClientArea(), Qor::Rect(0, 0, 300, 200));
    EXPECT_EQ(hosted.GetArea(), Qor::Rect(50, 60, 300, 200));
    EXPECT_EQ(hosted.LocalToGlobal(Qor::Point(5, 6)), Qor::Point(55, 66));
    // Moving a hosted window is refused.
    EXPECT_FALSE(hosted.Move(Qor::Rect(0, 0, 10, 10)));

    // The new size reaches the engine window only through events, so the check pumps messages
    // until the client area matches or two seconds pass.
    x->XResizeWindow(display, parent, 420, 260);
    x->XSync(display, False);
    EXPECT_TRUE(PumpUntil(hosted, [&] { return hosted.GetClientArea() == Qor::Rect(0, 0, 420, 260); }))
        << hosted.GetClientArea().width << "x" << hosted.GetClientArea().height;
    EXPECT_EQ(hosted.GetParentArea(), Qor::Rect(50, 60, 420, 260));

    // Closing takes the child away and leaves the parent standing.
    const ::Window child = ChildOf(hosted);
    ASSERT_NE(child, 0u);
    hosted.Close();
    XWindowAttributes a{};
    // Checked is true only when the call raises no X error; asking about the closed child must
    // fail, while the parent must still answer.
    bool gone = !Qor::x11::Checked(display, [&] { x->XGetWindowAttributes(display, child, &a); });
    EXPECT_TRUE(gone);
    EXPECT_TRUE(Qor::x11::Checked(display, [&] { x->XGetWindowAttributes(display, parent, &a); }));
}

TEST_F(HostedWindowTest, MouseAndKeyInputGoesOnToTheParentAfterTheHooks)
{
    Qor::Window hosted(ParentHandle());
    std::vector<Qor::Window::MessageRecord> seen;
    hosted.RegisterWindowHook(RecordHostedMessage, &seen);
    ASSERT_TRUE(hosted.Open("Hosted"));
    ASSERT_TRUE(hosted.CreateDefault());
    const ::Window child = ChildOf(hosted);
    ASSERT_NE(child, 0u);

    // Synthetic button and key presses are sent straight to the child, at 20,30 for the button.
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.display = display;
    e.xbutton.window = child;
    e.xbutton.root = RootWindow(display, x->XDefaultScreen(display));
    e.xbutton.x = 20;
    e.xbutton.y = 30;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    x->XSendEvent(display, child, False, ButtonPressMask, &e);
    XEvent k{};
    k.xkey.type = KeyPress;
    k.xkey.display = display;
    k.xkey.window = child;
    k.xkey.root = e.xbutton.root;
    k.xkey.keycode = 38;
    k.xkey.same_screen = True;
    x->XSendEvent(display, child, False, KeyPressMask, &k);
    x->XSync(display, False);

    // The hook must see the mouse and key messages before they are passed on.
    ASSERT_TRUE(PumpUntil(hosted, [&] { return Has(seen, Qor::Window::WM_LBUTTONDOWN) && Has(seen, Qor::Window::WM_KEYDOWN); }));
    XEvent got{};
    ASSERT_TRUE(ParentReceived(ButtonPress, got));
    // The child fills the parent's client area from 0,0, so the coordinates the parent receives
    // match the ones sent.
    EXPECT_EQ(got.xbutton.x, 20);
    EXPECT_EQ(got.xbutton.y, 30);
    EXPECT_EQ(got.xbutton.button, unsigned(Button1));
    ASSERT_TRUE(ParentReceived(KeyPress, got));
    EXPECT_EQ(got.xkey.keycode, 38u);
    // The hook is cleared before seen, which is declared after hosted and so destroyed first, goes
    // away.
    hosted.ClearWindowHook(&seen);
}

TEST_F(HostedWindowTest, AWindowThatDoesNotExistIsRefused)
{
    // An id no client of this display holds.
    Qor::Window hosted(reinterpret_cast<void*>(std::uintptr_t(0x1fffff0)));
    ASSERT_TRUE(hosted.Open("Hosted"));
    // Open starts the window system and succeeds, but making the window over a missing parent
    // fails, leaving no handle and an empty parent area.
    EXPECT_FALSE(hosted.CreateDefault());
    EXPECT_EQ(hosted.GetHandle(), nullptr);
    EXPECT_EQ(hosted.GetParentArea(), Qor::Rect(0, 0, 0, 0));
}

// How the window stands when its parent goes: inside the parent (made there,
// or put back from full screen), or lifted out of it over the screen
// (switched there or made there).
enum class Standing { Windowed, BackFromFullScreen, SwitchedToFullScreen, MadeFullScreen };

// The parent-goes test, run once for each Standing through the fixture.
class HostedWindowParentGoesTest : public HostedWindowTest, public ::testing::WithParamInterface<Standing> {};

TEST_P(HostedWindowParentGoesTest, TheWindowGoesWithItAndTheLoopGoesOn)
{
    Qor::Window hosted(ParentHandle());
    std::vector<Qor::Window::MessageRecord> seen;
    hosted.RegisterWindowHook(RecordHostedMessage, &seen);
    ASSERT_TRUE(hosted.Open("Hosted"));
    if (GetParam() == Standing::MadeFullScreen) {
        // The 0,0 size here makes the full-screen window directly instead of switching a windowed
        // one.
        ASSERT_TRUE(hosted.CreateFullscreenHost(0, 0));
    } else {
        ASSERT_TRUE(hosted.CreateDefault());
        if (GetParam() != Standing::Windowed) {
            // Both full-screen standings switch first; BackFromFullScreen then switches back to
            // windowed.
            ASSERT_TRUE(hosted.SetHostState(true));
        }
        if (GetParam() == Standing::BackFromFullScreen) {
            ASSERT_TRUE(hosted.SetHostState(false));
        }
    }
    const ::Window child = ChildOf(hosted);
    ASSERT_NE(child, 0u);
    x->XDestroyWindow(display, parent);
    x->XSync(display, False);
    // Zeroed so TearDown does not destroy the parent again.
    parent = 0;
    // Frames go on, asking things of the dead window until the news comes,
    // without an X error ending the process.
    bool going = true;
    // Each pass sets a title and pumps messages against the destroyed parent, until the window
    // lets its handle go.
    EXPECT_TRUE(PumpUntil(hosted, [&] {
        hosted.SetTitle("Still here");
        // The && keeps a false result from any pass, and after the first false it skips the extra
        // call while PumpUntil keeps pumping.
        going = going && hosted.HandleMessages();
        return hosted.GetHandle() == nullptr;
    }));
    EXPECT_TRUE(going) << "a hosted window's end does not end the loop";
    EXPECT_TRUE(Has(seen, Qor::Window::WM_DESTROY));
    EXPECT_EQ(hosted.GetParentArea(), Qor::Rect(0, 0, 0, 0));
    // Without a window the client area reads as -1 in every field, as the area of a refused hosted
    // window does in WindowTest.
    EXPECT_EQ(hosted.GetClientArea(), Qor::Rect(-1, -1, -1, -1));
    // Nothing of it is left on the screen, and there is no window to switch.
    XWindowAttributes a{};
    EXPECT_FALSE(Qor::x11::Checked(display, [&] { x->XGetWindowAttributes(display, child, &a); }))
        << "the window stands, " << a.width << "x" << a.height << (a.map_state == IsViewable ? ", shown" : "");
    // With no window left, switching its state fails.
    EXPECT_FALSE(hosted.SetHostState(false));
    hosted.ClearWindowHook(&seen);
}

INSTANTIATE_TEST_SUITE_P(Standings, HostedWindowParentGoesTest,
                         ::testing::Values(Standing::Windowed, Standing::BackFromFullScreen, Standing::SwitchedToFullScreen,
                                           Standing::MadeFullScreen),
                         [](const ::testing::TestParamInfo<Standing>& info) {
                             // Gives each instance a readable name; default covers MadeFullScreen,
                             // the only value not listed.
                             switch (info.param) {
                             case Standing::Windowed:
                                 return "Windowed";
                             case Standing::BackFromFullScreen:
                                 return "BackFromFullScreen";
                             case Standing::SwitchedToFullScreen:
                                 return "SwitchedToFullScreen";
                             default:
                                 return "MadeFullScreen";
                             }
                         });

TEST_F(HostedWindowTest, FullScreenLiftsItOverTheScreenAndWindowedPutsItBack)
{
    Qor::Window hosted(ParentHandle());
    std::vector<Qor::Window::MessageRecord> seen;
    hosted.RegisterWindowHook(RecordHostedMessage, &seen);
    ASSERT_TRUE(hosted.Open("Hosted"));
    ASSERT_TRUE(hosted.CreateDefault());
    const int screen = x->XDefaultScreen(display);
    // Full screen is expected to cover the whole default screen of the display.
    const Qor::Rect whole(0, 0, x->XDisplayWidth(display, screen), x->XDisplayHeight(display, screen));

    ASSERT_TRUE(hosted.SetHostState(true));
    EXPECT_TRUE(hosted.GetHostState());
    EXPECT_EQ(hosted.GetArea(), whole);
    // The parent's size changes no longer reach it.
    x->XResizeWindow(display, parent, 320, 210);
    x->XSync(display, False);
    for (int i = 0; i < 10; ++i)
        hosted.HandleMessages();
    EXPECT_EQ(hosted.GetArea(), whole);

    ASSERT_TRUE(hosted.SetHostState(false));
    EXPECT_FALSE(hosted.GetHostState());
    // Back in windowed state the window takes the parent's new size at its unchanged position
    // 50,60.
    EXPECT_EQ(hosted.GetArea(), Qor::Rect(50, 60, 320, 210));
    const Qor::Window::MessageRecord* first = nullptr;
    int modes = 0;
    for (const auto& m : seen)
        if (m.message == Qor::Window::WM_MODE_CHANGED && ++modes == 1)
            first = &m;
    // One mode change for each switch; the first one is the switch into full screen.
    EXPECT_EQ(modes, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->wParam, 0u); // 0 for full screen
    hosted.Close();

    Qor::Window full(ParentHandle());
    ASSERT_TRUE(full.Open("Hosted"));
    // Made full screen with an explicit 640x480, the window takes that size at 0,0 instead of the
    // whole screen.
    ASSERT_TRUE(full.CreateFullscreenHost(640, 480));
    EXPECT_TRUE(full.GetHostState());
    EXPECT_EQ(full.GetArea(), Qor::Rect(0, 0, 640, 480));
    hosted.ClearWindowHook(&seen);
}
