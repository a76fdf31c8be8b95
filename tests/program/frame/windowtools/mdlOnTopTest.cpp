// Topmost state with its show flag, the caption bar switch and the monitor
// measurement.
#include "frame/windowtools/mdlMultiMonSizeDetect.h"
#include "frame/windowtools/mdlOnTop.h"
#include "frame/windowtools/mdlTitleBar.h"

#include "window/Display.h"
#include "window/WindowState.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// The third argument of SetOnTop decides visibility: false keeps a window that was never shown
// hidden and hides a shown one, true shows it. The second argument alone sets the topmost flag.
TEST(mdlOnTop, TopmostStateKeepsPlaceAndFollowsTheShowFlag)
{
    testing_support::qtTestApplication();
    QWidget window;
    // A fixed geometry lets the later size check show that switching the topmost state keeps the
    // 200 x 100 size.
    window.setGeometry(40, 50, 200, 100);

    frame::SetOnTop(window, true, false); // before the first show: stays hidden
    EXPECT_TRUE(window::isTopmost(window));
    EXPECT_FALSE(window.isVisible());

    frame::SetOnTop(window, true, true);
    EXPECT_TRUE(window.isVisible());
    frame::SetOnTop(window, false, true);
    EXPECT_FALSE(window::isTopmost(window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(200, 100));

    frame::SetOnTop(window, true, false); // hides while changing the state
    EXPECT_FALSE(window.isVisible());
}

TEST(mdlTitleBar, CaptionBarComesAndGoesOnAShownWindow)
{
    testing_support::qtTestApplication();
    QWidget window;
    window.resize(200, 100);
    window.show();
    frame::ShowTitleBar(window, false);
    EXPECT_FALSE(window::hasCaptionBar(window));
    EXPECT_TRUE(window.isVisible());
    frame::ShowTitleBar(window, true);
    EXPECT_TRUE(window::hasCaptionBar(window));
    EXPECT_EQ(window.size(), QSize(200, 100));
}

TEST(mdlMultiMonSizeDetect, MeasuresTheMonitorOfTheWindow)
{
    testing_support::qtTestApplication();
    QWidget chooser;
    // The monitor size is overridden so that the measurement does not depend on the machine
    // running the test.
    window::overrideMonitorSize(QSize(1024, 768));
    frame::EnumDisplayMonitors(&chooser);
    EXPECT_EQ(frame::MonitorWidth(), 1024);
    EXPECT_EQ(frame::MonitorHeight(), 768);
    // An empty size stands for no monitor found, and the width stays 1024, the value from the
    // previous measurement.
    window::overrideMonitorSize(QSize()); // no monitor: the size stays
    frame::EnumDisplayMonitors(&chooser);
    EXPECT_EQ(frame::MonitorWidth(), 1024);
    // nullopt removes the override, so later tests see the real monitor again.
    window::overrideMonitorSize(std::nullopt);
}

} // namespace
