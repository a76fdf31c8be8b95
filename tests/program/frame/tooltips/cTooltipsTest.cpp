// Balloon tooltips: the title with its icon over a control's text, and the
// rules before and between Create calls.
#include "frame/tooltips/cTooltips.h"

#include "frame/tooltips/TooltipBalloon.h"
#include "window/Form.h"
#include "window/StandardControls.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace {

using frame::cTooltips;

class Tooltips : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        form.resize(300, 200);
        check.Move(10, 10, 120, 20);
        form.show();
    }
    QApplication& app = testing_support::qtTestApplication(); // before any widget
    window::Form form{"frmIntro"};
    window::CheckBox check{form, "chkAlways"};
};

TEST_F(Tooltips, ATipShowsItsTitleIconAndText)
{
    cTooltips tips;
    tips.Create(form, cTooltips::kBalloonStyle);
    tips.AddTool(check, 256, "Load this interface next time without asking");
    tips.setMaxTipWidth(120);
    tips.setTitle("Brantel Dapplex Quick Tip");
    tips.setIcon(1);
    tips.SetDelayTime(cTooltips::kDelayAutoPop, 30000);

    EXPECT_EQ(tips.ToolCount(), 1);
    EXPECT_EQ(tips.GetDelayTime(cTooltips::kDelayAutoPop), 30000);
    ASSERT_TRUE(tips.ShowTip(check));
    frame::TooltipBalloon* balloon = tips.balloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->title(), QStringLiteral("Brantel Dapplex Quick Tip"));
    EXPECT_EQ(balloon->icon(), 1);
    EXPECT_EQ(balloon->text(), QStringLiteral("Load this interface next time without asking"));
    // The text wraps at the maximum width, so it takes more than one line.
    EXPECT_GT(balloon->measure(balloon->text()).height(), balloon->fontMetrics().height());
    EXPECT_TRUE(tips.HitTest(check, 5, 5));

    tips.HideTips();
    EXPECT_FALSE(balloon->isVisible());
    tips.setEnabled(false);
    EXPECT_FALSE(tips.ShowTip(check));
}

TEST_F(Tooltips, NothingHappensBeforeCreateAndTitleAndIconKeepEachOther)
{
    cTooltips tips;
    tips.setTitle("early");
    tips.AddTool(check, 0, "text");
    EXPECT_EQ(tips.ToolCount(), 0);
    EXPECT_EQ(tips.Title(), "");
    EXPECT_FALSE(tips.Enabled());
    EXPECT_FALSE(tips.ShowTip(check));

    tips.Create(form, cTooltips::kBalloonStyle);
    EXPECT_TRUE(tips.Enabled());
    tips.setTitle("Title");
    tips.setIcon(2);
    EXPECT_EQ(tips.Title(), "Title");
    tips.setTitle("Other");
    EXPECT_EQ(tips.Icon(), 2);

    // A second Create throws away the first window, its tools and its title.
    tips.AddTool(check, 0, "text");
    tips.Create(form, cTooltips::kBalloonStyle);
    EXPECT_EQ(tips.ToolCount(), 0);
    EXPECT_EQ(tips.Title(), "");
    EXPECT_EQ(tips.Icon(), 0);

    // A control without a window of its own is no tool.
    window::Timer timer(form, "tmrContinue", 1);
    tips.AddTool(timer, 0, "never");
    EXPECT_EQ(tips.ToolCount(), 0);
}

} // namespace
