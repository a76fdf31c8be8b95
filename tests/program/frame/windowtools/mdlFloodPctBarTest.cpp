// The progress bar: the full half copied over the empty one, the caption,
// and the calls that must draw nothing.
#include "frame/windowtools/mdlFloodPctBar.h"

#include "window/Form.h"
#include "window/PictureBox.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kEmpty = 0x00202020; // pixels of the left half
constexpr std::uint32_t kFull = 0x0000C000;  // pixels of the right half

class FloodBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        host::Image halves(400, 20, kEmpty);
        for (int y = 0; y < 20; ++y)
            for (int x = 200; x < 400; ++x)
                halves.at(x, y) = kFull;
        box.Move(0, 0, 200, 20);
        box.setPicture(window::Picture(halves)); // the box shows the empty half
        box.setVisible(false);
        frame::SetFloodBox(&box);
        frame::SetFloodPicture(window::Picture(halves));
        ASSERT_EQ(box.surface().width(), 200);
    }
    void TearDown() override
    {
        frame::FloodHide();
        frame::SetFloodBox(nullptr);
    }

    // Columns of row 0 (above the caption) showing the full look.
    int fullColumns()
    {
        int n = 0;
        for (int x = 0; x < 200; ++x)
            n += box.surface().image().at(x, 0) == kFull;
        return n;
    }
    int captionPixels()
    {
        int n = 0;
        for (std::uint32_t p : box.surface().image().pixels)
            n += p == 0x00FFFFFF;
        return n;
    }

    QApplication& app = testing_support::qtTestApplication(); // before any widget
    window::Form form{"frmMainNew"};
    window::PictureBox box{form, "tbFlood"};
};

TEST_F(FloodBar, ValueFillsItsShareWithTheFullLookAndPrintsTheCaption)
{
    EXPECT_EQ(frame::FloodShow(100, "Coloring Left..."), "Coloring Left...");
    EXPECT_TRUE(box.isVisibleTo(&form));
    EXPECT_EQ(fullColumns(), 0);

    frame::FloodUpdate(0); // nothing filled, the caption printed
    EXPECT_EQ(fullColumns(), 0);
    EXPECT_GT(captionPixels(), 20);

    frame::FloodUpdate(50);
    EXPECT_EQ(fullColumns(), 100);
    EXPECT_EQ(box.surface().image().at(99, 0), kFull);
    EXPECT_EQ(box.surface().image().at(100, 0), kEmpty);
    // The caption sits at x = 20, white, over both halves.
    bool whiteNearStart = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 30; ++x)
            whiteNearStart = whiteNearStart || box.surface().image().at(x, y) == 0x00FFFFFF;
    EXPECT_TRUE(whiteNearStart);

    const host::Image before = box.surface().image();
    frame::FloodUpdate(101); // above the maximum: nothing changes
    EXPECT_EQ(box.surface().image().pixels, before.pixels);

    frame::FloodHide();
    EXPECT_FALSE(box.isVisibleTo(&form));
    EXPECT_EQ(captionPixels(), 0);
}

TEST_F(FloodBar, ASecondShowStartsAgain)
{
    frame::FloodShow(10, "Recoloring Top...");
    frame::FloodUpdate(10);
    EXPECT_EQ(fullColumns(), 200);
    frame::FloodShow(4, "Exporting text");
    EXPECT_EQ(fullColumns(), 0);
    frame::FloodUpdate(1);
    EXPECT_EQ(fullColumns(), 50);
}

TEST_F(FloodBar, NothingIsDrawnWithoutADisplayOrWithoutAMaximum)
{
    frame::FloodHide(); // no display: nothing at all
    frame::FloodUpdate(5);
    EXPECT_EQ(captionPixels(), 0);

    frame::FloodShow(0, "Empty");
    frame::FloodUpdate(0);
    EXPECT_EQ(captionPixels(), 0);
    EXPECT_EQ(fullColumns(), 0);

    frame::FloodShow(100, "Ended");
    frame::FloodHide();
    frame::FloodUpdate(50); // after the display was hidden
    EXPECT_EQ(fullColumns(), 0);
    EXPECT_EQ(captionPixels(), 0);
}

} // namespace

namespace {

TEST_F(FloodBar, WithoutAPictureNothingIsDrawn)
{
    frame::SetFloodPicture({});
    frame::FloodShow(100, "Coloring Left...");
    const host::Image before = box.surface().image();
    frame::FloodUpdate(50);
    EXPECT_EQ(box.surface().image().pixels, before.pixels);
    EXPECT_EQ(captionPixels(), 0);
}

} // namespace
