// The splash window offscreen: its picture and version, closing on its
// timer and on a click, the typed words that open credit pages, and the
// credit-page markup drawn into a view surface (pixels checked).
#include "frame/splash/CreditPageMarkup.h"
#include "frame/core/credits/CreditPages.h"
#include "frame/state/ProgramState.h"
#include "frame/splash/frmSplash.h"
#include "program/frame/FrameProgramTest.h"

#include "TempFolder.h"
#include "host/Bmp.h"
#include "host/ProgramFolder.h"
#include "window/StandardControls.h"
#include "window/Surface.h"

#include <gtest/gtest.h>

#include "QtTestApplication.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

class Splash : public frame_testing::FrameProgramTest {
protected:
    void SetUp() override
    {
        FrameProgramTest::SetUp();
        std::filesystem::create_directories(program / "Interfaces");
        host::Image picture(200, 120);
        std::ofstream(program / "Interfaces/splash.bmp", std::ios::binary) << host::encodeBmp24(picture);
    }
    void type(QWidget* widget, const std::string& text)
    {
        for (char c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(widget, &press);
        }
    }
};

TEST_F(Splash, ShowsItsPictureAndClosesOnItsTimer)
{
    frame::frmSplash splash;
    splash.Load();
    EXPECT_EQ(splash.size(), QSize(200, 120));
    EXPECT_EQ(splash.lblVersion().caption(), "Brantel Dapplex 1.6");
    EXPECT_EQ(splash.tmrUnload().interval(), 3000);
    EXPECT_TRUE(splash.tmrUnload().isActive());
    EXPECT_FALSE(splash.tmrCredits().isActive());
    splash.show();
    splash.tmrUnload().setIntervalMs(10);
    for (int i = 0; i < 50 && splash.isLoaded(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(2000);
    }
    EXPECT_FALSE(splash.isLoaded());

    frame::InterfaceDesignMode = true;
    frame::frmSplash design;
    design.Load();
    EXPECT_EQ(design.lblVersion().caption(), "Brantel Dapplex 1.6 build 33");
    design.Unload();
}

TEST_F(Splash, ClosesOnAClick)
{
    frame::frmSplash splash;
    splash.Show();
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, splash.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, splash.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &release);
    EXPECT_FALSE(splash.isLoaded());
}

TEST_F(Splash, TypedWordsOpenCreditPages)
{
    EXPECT_EQ(frame::creditPages()[0].word, "credits");
    frame::frmSplash splash;
    splash.Show();
    type(&splash, "xcredit");
    EXPECT_TRUE(splash.pageText().empty());
    type(&splash, "s");
    EXPECT_EQ(splash.pageText(), frame::creditPages()[0].text);
    EXPECT_FALSE(splash.tmrUnload().isActive());
    EXPECT_TRUE(splash.tmrCredits().isActive());
    // The typed text starts again after a word; capitals count too.
    type(&splash, "ySHUNTER");
    EXPECT_EQ(splash.pageText(), frame::creditPages()[1].text);

    // The picture slides up, then the page starts below the view's bottom.
    while (splash.DV().isHidden())
        splash.CreditsTick();
    EXPECT_EQ(splash.offset(), 120.0f);
    splash.CreditsTick();
    EXPECT_EQ(splash.offset(), 117.0f);

    // Keys typed into the running view count once each.
    type(&splash.DV(), "palette");
    EXPECT_EQ(splash.pageText(), frame::creditPages()[19].text);
    EXPECT_EQ(splash.offset(), 117.0f); // a new page goes on from where the last one was
    splash.Unload();
}

// Columns holding a pixel of `pixel`; -1, -1 for none.
std::pair<int, int> extentOf(const window::Surface& surface, std::uint32_t pixel, int& count)
{
    int first = -1, last = -1;
    count = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.row(y)[x] == pixel) {
                ++count;
                if (first < 0 || x < first)
                    first = x;
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(Splash, CreditPageMarkupIsDrawnIntoTheView)
{
    constexpr std::uint32_t kRedPixel = 0xFF0000, kGreenPixel = 0x00FF00, kYellowPixel = 0xFFFF00;
    int count = 0;
    {
        // "BC" fills the view, "FC" colours the text, lines are centred.
        window::Surface view(300, 100, 0);
        EXPECT_FALSE(frame::PaintCreditsView(view, "BC255^FC65280^MMMM", 0));
        EXPECT_EQ(view.row(0)[0], kRedPixel);
        EXPECT_EQ(view.row(99)[299], kRedPixel);
        const auto [first, last] = extentOf(view, kGreenPixel, count);
        EXPECT_GT(count, 0);
        EXPECT_NEAR((first + last) / 2.0, 150, 12);
    }
    {
        // Yellow before any "FC"; "AA" puts every later line at x = 20.
        window::Surface view(300, 100, 0);
        frame::PaintCreditsView(view, "AA^MMMM", 0);
        const auto [first, last] = extentOf(view, kYellowPixel, count);
        EXPECT_GE(first, 20);
        EXPECT_LE(first, 24);
    }
    {
        // "FS" sizes the text, "FB" makes it bold.
        window::Surface small(300, 100, 0), large(300, 100, 0), bold(300, 100, 0);
        frame::PaintCreditsView(small, "FS8^MMMM", 0);
        frame::PaintCreditsView(large, "FS24^MMMM", 0);
        frame::PaintCreditsView(bold, "FS24^FBTrue^MMMM", 0);
        int smallInk = 0, largeInk = 0, boldInk = 0;
        extentOf(small, kYellowPixel, smallInk);
        const auto [largeFirst, largeLast] = extentOf(large, kYellowPixel, largeInk);
        extentOf(bold, kYellowPixel, boldInk);
        EXPECT_GT(largeInk, 4 * smallInk);
        EXPECT_GT(boldInk, largeInk);
        EXPECT_GT(largeLast - largeFirst, 50);
    }
    {
        // A page far above the view has scrolled past: the splash closes.
        window::Surface view(300, 100, 0);
        EXPECT_TRUE(frame::PaintCreditsView(view, "one^two", -500));
        EXPECT_FALSE(frame::PaintCreditsView(view, "one^two", -10));
    }
}

} // namespace
