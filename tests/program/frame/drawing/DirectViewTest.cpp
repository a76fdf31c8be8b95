// The drawing-surface control: its surfaces and colour packing, the order of
// its events, keyed blits on its surfaces, and the rebuild after lost
// surfaces.
#include "frame/drawing/DirectView.h"

#include "host/Bmp.h"
#include "window/Dialogs.h"
#include "window/Display.h"
#include "window/Form.h"

#include "QtTestApplication.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace {

using frame::DirectView;
using window::Surface;

class DirectViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The control needs a Qt application. The scripted dialog service replaces the installed
        // one so that messages are recorded instead of shown, and the previous service is kept for
        // TearDown.
        testing_support::qtTestApplication();
        scripted = new window::ScriptedDialogService;
        previousDialogs = window::installDialogs(std::unique_ptr<window::DialogService>(scripted));
    }
    void TearDown() override
    {
        // Tests that force a display pixel format undo it here, so the next test sees the real
        // display again.
        window::overrideDisplayPixelFormat(std::nullopt);
        window::installDialogs(std::move(previousDialogs));
    }

    // Records the control's events in the order they come.
    void record(DirectView& view)
    {
        QObject::connect(&view, &DirectView::Resize, [this](Surface&, int w, int h) {
            events.push_back("Resize " + std::to_string(w) + "x" + std::to_string(h));
        });
        QObject::connect(&view, &DirectView::Paint, [this](Surface&) { events.push_back("Paint"); });
        QObject::connect(&view, &DirectView::SurfaceLost, [this](Surface&) { events.push_back("SurfaceLost"); });
        QObject::connect(&view, &DirectView::MouseDown, [this](int b, int s, float x, float y) {
            events.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(s) + " " +
                             std::to_string(int(x)) + "," + std::to_string(int(y)));
        });
        QObject::connect(&view, &DirectView::MouseUp, [this](int b, int, float, float) {
            events.push_back("MouseUp " + std::to_string(b));
        });
        QObject::connect(&view, &DirectView::Click, [this] { events.push_back("Click"); });
        QObject::connect(&view, &DirectView::KeyDown, [this](int k, int) { events.push_back("KeyDown " + std::to_string(k)); });
        QObject::connect(&view, &DirectView::KeyPress, [this](int a) { events.push_back("KeyPress " + std::to_string(a)); });
        QObject::connect(&view, &DirectView::KeyUp, [this](int k, int) { events.push_back("KeyUp " + std::to_string(k)); });
    }

    // Sends a press and then a release at the same point, with the left button held in the press
    // and none in the release, which yields MouseDown, MouseUp and Click.
    void click(QWidget& widget, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &release);
    }

    // A key event carries text only when it types a character; empty text stands for keys like
    // Delete.
    void typeKey(QWidget& widget, Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(&widget, &release);
    }

    window::ScriptedDialogService* scripted = nullptr;
    std::unique_ptr<window::DialogService> previousDialogs;
    std::vector<std::string> events;
};

TEST_F(DirectViewTest, RepaintComposesBackAndThePaintEventOntoTheScreen)
{
    window::Form form("frmDocument");
    DirectView view(form, "DV");
    record(view);
    // Moving sets the size and raises exactly one Resize event with it.
    view.Move(0, 0, 40, 20);
    ASSERT_EQ(events, std::vector<std::string>{"Resize 40x20"});
    int w = 0, h = 0;
    view.GetSize(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);

    view.SetBackColor(255, 128, 0);
    // The values 255, 128, 0 pack as 0x00FF8000 on the 32-bit display.
    EXPECT_EQ(view.backColourPixel(), 0x00FF8000u); // the 32-bit display: 0x00RRGGBB
    // Cls fills Back with the back colour, which is checked at its last pixel.
    view.Cls();
    DirectView::SurfaceRef back, main;
    view.GetBackSurface(back);
    view.GetMainSurface(main);
    EXPECT_EQ(back->image().at(39, 19), 0x00FF8000u);

    // The host keys a logo onto Main in its Paint event.
    DirectView::SurfaceRef logo;
    view.CreateSurface(logo, 2, 1);
    ASSERT_TRUE(logo);
    logo->image().at(0, 0) = 0x00FF00FF;
    logo->image().at(1, 0) = 0x000000FF;
    logo->setSourceColourKey(0x00FF00FF);
    // With a source colour key, the logo pixels equal to 0x00FF00FF are skipped, so at (10,5) Main
    // keeps what was there before.
    QObject::connect(&view, &DirectView::Paint, [&](Surface& m) { m.blitFast(10, 5, *logo, logo->rect(), true); });

    events.clear();
    // Repaint first copies Back onto Main and then raises Paint, so the host draws over the
    // background while Back itself stays unchanged.
    view.Repaint();
    EXPECT_EQ(events, std::vector<std::string>{"Paint"});
    EXPECT_EQ(main->image().at(10, 5), 0x00FF8000u); // keyed pixel shows Back
    EXPECT_EQ(main->image().at(11, 5), 0x000000FFu);
    EXPECT_EQ(back->image().at(11, 5), 0x00FF8000u); // Back itself is untouched

    // What the control shows is Main.
    form.resize(60, 40);
    form.show();
    // The form is sized and shown so the grab has real pixels. The top-left pixel shows Back's
    // colour, (11,5) shows the logo's second pixel, and the top byte is masked off.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(11, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF8000u);
}

TEST_F(DirectViewTest, ColourPackingFollowsTheDisplayFormat)
{
    struct Case {
        std::uint32_t mask;
        std::uint32_t scale, shift;
    };
    // Each channel mask yields a divisor, scale, and a multiplier, shift. A 5-bit channel at bit
    // 11 gives 256/32=8 and 2^11=2048, a 6-bit channel at bit 5 gives 4 and 32, a 5-bit channel at
    // bit 0 gives 8 and 1, and an 8-bit channel at bit 16 gives 1 and 65536.
    for (const Case& c : {Case{0xF800, 8, 2048}, Case{0x07E0, 4, 32}, Case{0x001F, 8, 1}, Case{0x00FF0000, 1, 65536}}) {
        const frame::ChannelPacking p = frame::channelPackingOf(c.mask);
        EXPECT_EQ(p.scale, c.scale) << std::hex << c.mask;
        EXPECT_EQ(p.shift, c.shift) << std::hex << c.mask;
    }

    window::overrideDisplayPixelFormat(window::PixelFormat{16, 0xF800, 0x07E0, 0x001F});
    window::Form form("frmDocument");
    DirectView view(form, "DV");
    view.SetBackColor(255, 255, 255);
    EXPECT_EQ(view.backColourPixel(), 0xFFFFu);
    // In the 16-bit 5-6-5 format, white sets every bit, giving 0xFFFF. The colour 8,4,8 gives
    // 8/8*2048 + 4/4*32 + 8/8*1 = 0x0821.
    view.SetBackColor(8, 4, 8);
    EXPECT_EQ(view.backColourPixel(), 0x0821u);
}

TEST_F(DirectViewTest, LostSurfacesAreRebuiltResizeThenSurfaceLost)
{
    window::Form form("frmDocument");
    DirectView view(form, "DV");
    view.Move(0, 0, 30, 10);
    view.SetBackColor(0, 0, 255);
    view.SetFont({"Arial", 12, true});
    DirectView::SurfaceRef logo;
    view.CreateSurface(logo, 4, 4);
    record(view);

    // Repaint finds the lost surfaces after Paint. It rebuilds them at the current size, which
    // raises Resize, and then raises SurfaceLost for the host.
    view.markSurfacesLost();
    view.Repaint();
    EXPECT_EQ(events, (std::vector<std::string>{"Paint", "Resize 30x10", "SurfaceLost"}));
    // The rebuild resets the font to the default FontSpec, while the back colour is kept.
    EXPECT_EQ(view.font(), window::FontSpec{}); // Tahoma 8 again
    EXPECT_EQ(view.font().name, "Tahoma");
    EXPECT_EQ(view.backColourPixel(), 0x000000FFu); // the back colour stays
    // Only the control's own surfaces are rebuilt; surfaces the host made stay lost.
    EXPECT_TRUE(logo->isLost()); // the host's own surfaces must be made again

    DirectView::SurfaceRef main;
    view.GetMainSurface(main);
    EXPECT_FALSE(main->isLost());
    EXPECT_EQ(main->font().name, "Tahoma");

    events.clear();
    view.Repaint(); // the new surfaces work
    EXPECT_EQ(events, std::vector<std::string>{"Paint"});
}

TEST_F(DirectViewTest, CreateSurfaceTakesTheBitmapsOwnSize)
{
    testing_support::TempFolder folder;
    host::Image bitmap(300, 200, 0x00336699);
    ASSERT_TRUE(host::writeBmp24(folder / "left.bmp", bitmap));

    window::Form form("frmDocument");
    DirectView view(form, "DV");
    DirectView::SurfaceRef surface;
    // When a bitmap is given, its own size replaces the 10x10 asked for, and the path is matched
    // on disk ignoring case.
    view.CreateSurface(surface, 10, 10, folder / "LEFT.BMP"); // any case on disk
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->width(), 300);
    EXPECT_EQ(surface->height(), 200);
    EXPECT_EQ(surface->image().at(299, 199), 0x00336699u);

    DirectView::SurfaceRef before = surface;
    // A bitmap that cannot be found leaves the reference as it was rather than emptying it.
    view.CreateSurface(surface, 10, 10, folder / "missing.bmp");
    EXPECT_EQ(surface, before); // left as it was
}

TEST_F(DirectViewTest, MouseAndKeysArriveInPixelsAndInOrder)
{
    window::Form form("frmDocument");
    DirectView view(form, "DV");
    view.Move(0, 0, 50, 50);
    record(view);
    click(view, {12, 7});
    // Button 1 is the left button, the shift state is 0, and the coordinates arrive in pixels.
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 1 0 12,7", "MouseUp 1", "Click"}));

    events.clear();
    typeKey(view, Qt::Key_Delete, {});
    typeKey(view, Qt::Key_A, QStringLiteral("a"));
    // Delete gives key code 46 and no KeyPress, since it types no character. A gives KeyDown 65,
    // then KeyPress with character code 97, then KeyUp 65.
    EXPECT_EQ(events, (std::vector<std::string>{"KeyDown 46", "KeyUp 46", "KeyDown 65", "KeyPress 97", "KeyUp 65"}));
}

TEST_F(DirectViewTest, BelowSixteenBitsTheControlIsNotReadyButKeysStillArrive)
{
    // Below 16 bits per pixel, the constructor shows one critical message and leaves the control
    // not ready.
    window::overrideDisplayPixelFormat(window::PixelFormat{8, 0, 0, 0});
    window::Form form("frmSplash");
    DirectView view(form, "DV");
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->shown[0].text, "Color Setting must be 'High Color(16 bit)' or higher");
    EXPECT_EQ(scripted->shown[0].icon, window::MessageIcon::Critical);
    EXPECT_FALSE(view.isReady());

    record(view);
    view.Move(0, 0, 20, 20);
    view.SetBackColor(255, 255, 255);
    view.Cls();
    view.Repaint();
    DirectView::SurfaceRef surface;
    view.CreateSurface(surface, 5, 5);
    click(view, {3, 3});
    typeKey(view, Qt::Key_Space, QStringLiteral(" "));
    // While the control is not ready, drawing calls and CreateSurface do nothing and no mouse
    // events are raised, yet key events still arrive in full.
    EXPECT_EQ(view.backColourPixel(), 0u);
    EXPECT_FALSE(surface);
    EXPECT_EQ(events, (std::vector<std::string>{"KeyDown 32", "KeyPress 32", "KeyUp 32"}));
    EXPECT_EQ(scripted->shown.size(), 1u); // the message came once
}

} // namespace
