// The panes' layout in twips.
#include "document/core/ViewLayout.h"

#include <gtest/gtest.h>

namespace {

using document::PaneBox;

std::array<PaneBox, document::kViewCount> sized()
{
    // 15 twips a pixel: front 200 x 100, top 300 x 50, left 300 x 60, right
    // and rear 300 x 60 and 200 x 100.
    std::array<PaneBox, document::kViewCount> panes{};
    panes[document::ViewFront] = {0, 0, 3000, 1500};
    panes[document::ViewTop] = {0, 0, 4500, 750};
    panes[document::ViewLeft] = {0, 0, 4500, 900};
    panes[document::ViewRight] = {0, 0, 4500, 900};
    panes[document::ViewRear] = {0, 0, 3000, 1500};
    return panes;
}

TEST(ViewLayout, PanesAroundTheFrontView)
{
    auto panes = sized();
    // The two numbers are the layout's left and top origin, while the gap between panes stays 120
    // twips: top's left 3240 = 120 + front's width 3000 + 120, and left's top 990 = 120 + top's
    // height 750 + 120.
    document::arrangeViews(panes, 120, 120);
    EXPECT_EQ((PaneBox{3240, 120, 4500, 750}), panes[document::ViewTop]);
    EXPECT_EQ((PaneBox{3240, 990, 4500, 900}), panes[document::ViewLeft]);
    EXPECT_EQ((PaneBox{120, 990, 3000, 1500}), panes[document::ViewFront]);
    EXPECT_EQ((PaneBox{3240, 2010, 4500, 900}), panes[document::ViewRight]);
    EXPECT_EQ((PaneBox{120, 2610, 3000, 1500}), panes[document::ViewRear]);
    // The selection frame grows the pane by 120 on each side: 120 - 120 = 0, 990 - 120 = 870, and
    // 3000 + 240 = 3240.
    EXPECT_EQ((PaneBox{0, 870, 3240, 1740}), document::selectionFrame(panes[document::ViewFront]));
}

TEST(ViewLayout, ScrolledLayoutKeepsItsShape)
{
    auto at = sized();
    document::arrangeViews(at, 120, 120);
    auto scrolled = sized();
    document::arrangeViews(scrolled, -300, -450);
    for (int i = 0; i < document::kViewCount; ++i) {
        // An origin of -300, -450 lies 420 and 570 twips before 120, 120, so every pane moves by
        // exactly that much.
        EXPECT_EQ(at[std::size_t(i)].left - 420, scrolled[std::size_t(i)].left) << i;
        EXPECT_EQ(at[std::size_t(i)].top - 570, scrolled[std::size_t(i)].top) << i;
    }
}

} // namespace
