// The engine window over the host window system: made, shown and pumped
// with hooks seeing posted messages, the title limit, full screen toggled,
// closing, and window positions saved and restored. Runs on the window
// system's offscreen driver unless SDL_VIDEODRIVER names another (x11
// under Xvfb).
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/tasks/OS.h"
#include "Qor/Tarvik/window/SdlLibrary.h"
#include "Qor/Tarvik/window/Window.h"
#include "Qor/Tarvik/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Qor;

namespace {

// Hook context: the messages the hook recorded, and whether it handles WM_PAINT.
struct Seen {
    std::vector<Window::MessageRecord> messages;
    bool handlePaint = false;
    bool Has(unsigned message) const
    {
        for (const auto& m : messages)
            if (m.message == message)
                return true;
        return false;
    }
    const Window::MessageRecord* Find(unsigned message) const
    {
        for (const auto& m : messages)
            if (m.message == message)
                return &m;
        return nullptr;
    }
};

bool RecordWindowMessage(void* context, const Window::MessageRecord& message, std::intptr_t& result)
{
    auto* seen = static_cast<Seen*>(context);
    seen->messages.push_back(message);
    // A handled paint gives 42 as SendMessage's result, and returning true keeps later hooks from
    // seeing the message.
    if (seen->handlePaint && message.message == Window::WM_PAINT) {
        result = 42;
        return true;
    }
    return false;
}

void QuietWindowSink(const char*, void*) {}

// One window per test, opened in SetUp and closed in TearDown, with debug output dropped.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 0 overwrite flag keeps a driver the caller chose, such as x11 under Xvfb.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Debugger::SetSink(QuietWindowSink, nullptr);
        ASSERT_TRUE(window.Open("Engine")) << "the window system could not start";
    }
    void TearDown() override
    {
        window.Close();
        Debugger::SetSink(nullptr, nullptr);
    }
    Window window;
};

} // namespace

TEST_F(WindowTest, MadeShownAndPumpedWithHooksSeeingPostedMessages)
{
    // Opening makes this window the one Window::self points to.
    EXPECT_EQ(Window::self, &window);
    ASSERT_TRUE(window.CreateWindowedHost(10, 20, 320, 200));
    EXPECT_NE(window.GetHandle(), nullptr);
    EXPECT_TRUE(window.GetVisible());
    EXPECT_FALSE(window.GetHostState());
    EXPECT_EQ(window.GetClientArea(), Rect(0, 0, 320, 200));
    EXPECT_GT(window.GetHostBitsPerPixel(), 0);

    Seen first, second;
    window.RegisterWindowHook(RecordWindowMessage, &first);
    window.RegisterWindowHook(RecordWindowMessage, &second);
    // A posted message waits in the queue until HandleMessages delivers it to every hook in
    // registration order, with its handle, wParam 7 and lParam -9 kept.
    ASSERT_TRUE(window.PostMessage(Window::WM_USER + 5, 7, -9));
    EXPECT_TRUE(window.HandleMessages());
    const Window::MessageRecord* m = first.Find(Window::WM_USER + 5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->wParam, 7u);
    EXPECT_EQ(m->lParam, -9);
    EXPECT_EQ(m->handle, window.GetHandle());
    // A pass ends by giving the hooks WM_END_OF_MESSAGES.
    EXPECT_TRUE(first.Has(Window::WM_END_OF_MESSAGES));
    EXPECT_TRUE(second.Has(Window::WM_USER + 5));

    // The first hook that handles a message ends its handling.
    first.handlePaint = true;
    second.messages.clear();
    // The first hook now handles WM_PAINT, so SendMessage returns its 42 and the second hook never
    // sees it.
    EXPECT_EQ(window.SendMessage(Window::WM_PAINT), 42);
    EXPECT_FALSE(second.Has(Window::WM_PAINT));
    window.ClearWindowHook(&first);
    first.messages.clear();
    // With the first hook cleared, the second does not handle the paint, so the result is 0.
    EXPECT_EQ(window.SendMessage(Window::WM_PAINT), 0);
    EXPECT_TRUE(first.messages.empty());
    EXPECT_TRUE(second.Has(Window::WM_PAINT));

    // wParam 1 for WM_ACTIVATEAPP makes the window active.
    window.SendMessage(Window::WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(window.IsActive());
    window.ClearWindowHook(&second);
}

TEST_F(WindowTest, TitlesUpTo256CharactersAreTaken)
{
    const std::string longest(256, 't');
    EXPECT_TRUE(window.SetTitle(longest.c_str()));
    EXPECT_EQ(window.GetTitle(), longest);
    const std::string tooLong(257, 'u');
    // A 257-character title is refused and the 256-character one stays.
    EXPECT_FALSE(window.SetTitle(tooLong.c_str()));
    EXPECT_EQ(window.GetTitle(), longest);
}

TEST_F(WindowTest, FullScreenIsToggledAndReported)
{
    ASSERT_TRUE(window.CreateWindowedHost(0, 0, 200, 100));
    Seen seen;
    window.RegisterWindowHook(RecordWindowMessage, &seen);
    ASSERT_TRUE(window.SetHostState(true));
    EXPECT_TRUE(window.GetHostState());
    const Window::MessageRecord* m = seen.Find(Window::WM_MODE_CHANGED);
    ASSERT_NE(m, nullptr);
    // The mode-change message carries 0 when entering full screen and 1 when leaving it.
    EXPECT_EQ(m->wParam, 0u);
    seen.messages.clear();
    ASSERT_TRUE(window.SetHostState(false));
    EXPECT_FALSE(window.GetHostState());
    m = seen.Find(Window::WM_MODE_CHANGED);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->wParam, 1u);
    window.ClearWindowHook(&seen);

    // A window that was never made cannot switch state.
    Window none;
    EXPECT_FALSE(none.SetHostState(true));
}

TEST_F(WindowTest, ClosingATopLevelWindowEndsTheLoopAndAContextOneDoesNot)
{
    ASSERT_TRUE(window.CreateWindowedHost(0, 0, 100, 100));
    // Closing destroys the window, whose end posts the quit message; the
    // same pass takes it.
    window.PostMessage(Window::WM_CLOSE);
    // The close posts the quit message, which the same pass takes, so HandleMessages returns false
    // and the handle is gone.
    EXPECT_FALSE(window.HandleMessages());
    EXPECT_EQ(window.GetHandle(), nullptr);
    // The quit was taken, so the next pass goes on.
    EXPECT_TRUE(window.HandleMessages());

    ASSERT_TRUE(window.CreateWindowedHost(0, 0, 100, 100));
    // A context-only window is hidden, and closing it leaves both passes running.
    window.SetContextOnly(true);
    EXPECT_FALSE(window.GetVisible());
    window.PostMessage(Window::WM_CLOSE);
    EXPECT_TRUE(window.HandleMessages());
    EXPECT_TRUE(window.HandleMessages());
}

// Where the parent cannot be read (the offscreen driver hosts nothing, and
// on X11 this is no window id), hosting is refused; a hosted window is
// never moved. Hosting itself: HostedWindowTest.cpp.
TEST_F(WindowTest, AHostedWindowIsRefusedAndNeverMoved)
{
    // The address of a local int is no window the driver can read, so hosting over it fails.
    int foreign = 0;
    Window hosted(&foreign);
    ASSERT_TRUE(hosted.Open("Hosted"));
    EXPECT_FALSE(hosted.CreateWindowedHost(0, 0, 10, 10));
    EXPECT_FALSE(hosted.Move(Rect(0, 0, 10, 10)));
    EXPECT_EQ(hosted.GetParentArea(), Rect(0, 0, 0, 0));
    // A hosted window that was never made has an empty parent area and an area of -1 in every
    // field.
    EXPECT_EQ(hosted.GetArea(), Rect(-1, -1, -1, -1));
}

TEST_F(WindowTest, OptionsHideTheWindowAndShowTheFrameRate)
{
    Options options;
    // Options are parsed from a raw command-line string before the window is opened with them.
    options.ProcessRaw("-HideWindow -ShowFPS=true");
    ASSERT_TRUE(window.Open("Engine", &options));
    EXPECT_FALSE(window.GetVisible());
    EXPECT_TRUE(window.IsShowingFrameRate());
}

TEST_F(WindowTest, PositionsAreSavedAndRestored)
{
    // Placement records are global, so they are cleared before and after the test.
    WindowPlacement::Clear();
    ASSERT_TRUE(window.CreateWindowedHost(30, 40, 300, 200));
    window.HandleMessages();
    const Rect before = window.GetArea();
    WindowPlacement::SaveWindowPositions();
    ASSERT_EQ(WindowPlacement::Count(), 1u);
    // The single record belongs to this window and holds a rectangle that was read.
    EXPECT_EQ(WindowPlacement::At(0)->handle, window.GetHandle());
    EXPECT_TRUE(WindowPlacement::At(0)->rectRead);

    ASSERT_TRUE(window.Move(Rect(100, 120, 250, 150)));
    window.HandleMessages();
    EXPECT_EQ(window.GetClientArea(), Rect(0, 0, 250, 150));
    WindowPlacement::SaveWindowPositions(); // a second set is kept as well
    EXPECT_EQ(WindowPlacement::Count(), 2u);
    ASSERT_TRUE(window.Move(Rect(5, 5, 50, 50)));
    window.HandleMessages();

    // Every record applies in order: the last one saved wins.
    WindowPlacement::RestoreWindowPositions();
    window.HandleMessages();
    EXPECT_EQ(window.GetClientArea(), Rect(0, 0, 250, 150));
    // Starting again with one record of the 250x150 window, a later move to 80x60 is undone by
    // Restore, which also puts back the recorded position.
    WindowPlacement::Clear();
    WindowPlacement::SaveWindowPositions();
    ASSERT_TRUE(window.Move(Rect(before.x + 7, before.y + 9, 80, 60)));
    window.HandleMessages();
    WindowPlacement::RestoreWindowPositions();
    window.HandleMessages();
    EXPECT_EQ(window.GetClientArea(), Rect(0, 0, 250, 150));
    EXPECT_EQ(window.GetArea().x, WindowPlacement::At(0)->rect.x);
    EXPECT_EQ(window.GetArea().y, WindowPlacement::At(0)->rect.y);
    WindowPlacement::Clear();
}

TEST(WindowProcedure, WithoutAWindowEveryMessageGetsTheDefault)
{
    // This test opens no window, so Window::self is null and Procedure gives its default result.
    ASSERT_EQ(Window::self, nullptr);
    EXPECT_EQ(Window::Procedure({nullptr, Window::WM_PAINT, 0, 0, nullptr}), 0);
}

TEST_F(WindowTest, EventsOfTheWindowSystemReachTheHooksAsMessages)
{
    ASSERT_TRUE(window.CreateWindowedHost(0, 0, 120, 90));
    // sdl::IfLoaded is expected to return the API, since the fixture has already opened the window
    // system.
    const sdl::Api* api = sdl::IfLoaded();
    ASSERT_NE(api, nullptr);
    Seen seen;
    window.RegisterWindowHook(RecordWindowMessage, &seen);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 12;
    click.button.y = 34;
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // SDL_PushEvent returns 1 when an event is queued; the three events then pass through a single
    // HandleMessages.
    ASSERT_EQ(api->SDL_PushEvent(&key), 1);
    ASSERT_EQ(api->SDL_PushEvent(&click), 1);
    ASSERT_EQ(api->SDL_PushEvent(&focus), 1);
    EXPECT_TRUE(window.HandleMessages());
    const Window::MessageRecord* m = seen.Find(Window::WM_KEYDOWN);
    ASSERT_NE(m, nullptr);
    // The key message carries the key symbol 'a' as wParam and keeps a pointer to the original
    // host event.
    EXPECT_EQ(m->wParam, std::uintptr_t('a'));
    EXPECT_NE(m->hostEvent, nullptr);
    m = seen.Find(Window::WM_RBUTTONDOWN);
    ASSERT_NE(m, nullptr);
    // The click's position is packed with x in the low 16 bits and y above them: 12 | (34 << 16)
    // is 2228236.
    EXPECT_EQ(m->lParam, 12 | (34 << 16));
    // The focus-gained event makes the window active.
    EXPECT_TRUE(window.IsActive());
    window.ClearWindowHook(&seen);
}
