// The views' extent, the bars' ranges and the views' place for a scroll
// position.
#include "mainwindow/core/ScrollArithmetic.h"

#include <gtest/gtest.h>

namespace {

using namespace mainwindow;

TEST(ScrollArithmetic, ExtentIsTheFarthestEdgeRoundedHalvesToEven)
{
    // Boxes hold left, top, width and height in twips; boxes left zero add nothing, and the extent
    // takes the largest left + width and top + height.
    std::array<TwipsBox, 5> views{};
    views[0] = {0, 0, 65, 45};  // 6.5 and 4.5 pixels at 10 twips a pixel
    views[3] = {10, 0, 65, 20}; // 7.5 and 2.0: the farthest right edge
    // Box 3 reaches 10 + 65 = 75 twips, 7.5 pixels at 10 twips a pixel, rounded to the even 8.
    EXPECT_EQ(viewsExtent(views, 10, 10).right, 8) << "7.5 goes to the even 8";
    EXPECT_EQ(viewsExtent(views, 10, 10).bottom, 4) << "4.5 goes to the even 4";
    EXPECT_EQ(viewsExtent(views, 15, 15).right, 5) << "75 / 15";
    // With every box zero the extent is 0.
    EXPECT_EQ(viewsExtent(std::array<TwipsBox, 5>{}, 15, 15).right, 0);
}

TEST(ScrollArithmetic, MaximaAreHalvedRoundedAndKeptIn16Bits)
{
    // The maximum grows by half the extent's growth, halves going to the even integer: 1001 gives
    // 280.5, so 280, and 1003 gives 281.5, so 282.
    EXPECT_EQ(scrollMaximum(1000, 500), 280);
    EXPECT_EQ(scrollMaximum(1001, 500), 280) << "280.5 goes to the even 280";
    EXPECT_EQ(scrollMaximum(1003, 500), 282) << "281.5 goes to 282";
    // A maximum past 32767, the largest signed 16-bit value, is held there.
    EXPECT_EQ(scrollMaximum(200000, 500), 32767);
    EXPECT_EQ(scrollMaximum(100, 500), kScrollMinimum) << "a range never runs backwards";
    // A bar is needed only when the extent is strictly larger than the room shown.
    EXPECT_TRUE(scrollBarNeeded(501, 500));
    EXPECT_FALSE(scrollBarNeeded(500, 500));
}

TEST(ScrollArithmetic, ViewsFollowTheShownBarsOnly)
{
    // Each scroll step moves the views two pixels the opposite way: position -8 puts them 16
    // pixels, 240 twips at 15 a pixel, past the edge, and position 3 vertically gives -3 × 2 × 15
    // = -90.
    const ViewsMove atMinimum = scrollViewsTo(true, -8, true, -8, 15, 15);
    EXPECT_TRUE(atMinimum.move);
    EXPECT_EQ(atMinimum.x, 240) << "16 pixels from the edge";
    EXPECT_EQ(atMinimum.y, 240);
    const ViewsMove horizontalOnly = scrollViewsTo(true, 50, false, 30, 15, 15);
    EXPECT_EQ(horizontalOnly.x, -1500) << "2 m pixels before the edge";
    // An axis whose bar is hidden is left at kViewsHome; with both bars hidden nothing moves.
    EXPECT_EQ(horizontalOnly.y, kViewsHome);
    const ViewsMove verticalOnly = scrollViewsTo(false, 50, true, 3, 15, 15);
    EXPECT_EQ(verticalOnly.x, kViewsHome);
    EXPECT_EQ(verticalOnly.y, -90);
    EXPECT_FALSE(scrollViewsTo(false, 5, false, 5, 15, 15).move);
}

} // namespace
