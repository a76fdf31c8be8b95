// Moving layers with their clones, grabbing, and the drop rules.
#include "document/core/LayerPlacement.h"

#include <gtest/gtest.h>

namespace {

using document::clsFontLayers;
using document::Extent;
using document::Point;

TEST(LayerPlacement, OppositeViews)
{
    const std::vector<std::pair<int, int>> cases{{0, 4}, {4, 0}, {2, 3}, {3, 2}, {1, -1}, {-1, -1}, {5, -1}};
    for (const auto& [view, opposite] : cases)
        EXPECT_EQ(opposite, document::GetOppositeView(view)) << view;
}

TEST(LayerPlacement, ClonesFollowInBothStyles)
{
    clsFontLayers list;
    auto* layer = list.Add("", "T");
    auto* clone = list.Add("", "T");
    layer->LinkedLayer = clone;
    clone->LinkedLayer = layer;

    layer->MirrorStyle = clone->MirrorStyle = 2;
    // Left view 400 px wide, layer 50 px wide at X 30: the clone sits at 320.
    auto repaint = document::moveLayerWithClone(*layer, document::ViewLeft, 30, 12, 400, 50);
    EXPECT_EQ(320, clone->X);
    EXPECT_EQ(12, clone->Y);
    EXPECT_EQ(document::ViewRight, clone->DisplayView);
    EXPECT_EQ((std::vector<int>{4, 0, 0}), repaint);

    // Grabbing the clone moves the layer the same way.
    document::moveLayerWithClone(*clone, document::ViewRight, 100, 5, 400, 50);
    EXPECT_EQ(250, layer->X);
    EXPECT_EQ(document::ViewLeft, layer->DisplayView);

    layer->MirrorStyle = clone->MirrorStyle = 1;
    repaint = document::moveLayerWithClone(*layer, document::ViewTop, 7, 8, 300, 50);
    EXPECT_EQ(7, clone->X);
    EXPECT_EQ(8, clone->Y);
    EXPECT_EQ(document::kNoView, clone->DisplayView) << "the top view has no opposite";
    EXPECT_EQ((std::vector<int>{0, 1}), repaint);

    // A layer without a view repaints only the view it goes to.
    auto* loose = list.Add("", "L");
    loose->DisplayView = -1;
    EXPECT_EQ((std::vector<int>{2}), document::moveLayerWithClone(*loose, document::ViewFront, 1, 1, 10, 1));
}

TEST(LayerPlacement, PressGrabsTheFirstLayerInListOrder)
{
    clsFontLayers list;
    auto* under = list.Add("", "under");
    auto* over = list.Add("", "over");
    auto* elsewhere = list.Add("", "elsewhere");
    under->X = 10, under->Y = 10;
    over->X = 20, over->Y = 15;
    elsewhere->DisplayView = 3;
    const std::function<Extent(const document::clsFontProperties&)> extent = [](const auto&) { return Extent{80, 20}; };
    EXPECT_EQ(under, document::layerAt(list, 0, 25, 20, extent));
    EXPECT_EQ(under, document::layerAt(list, 0, 90, 30, extent)) << "edges included";
    EXPECT_EQ(over, document::layerAt(list, 0, 95, 30, extent));
    EXPECT_EQ(nullptr, document::layerAt(list, 0, 5, 5, extent));
    EXPECT_EQ(elsewhere, document::layerAt(list, 3, 0, 0, extent));
    EXPECT_EQ(2, document::grabOffset(12.5f, 10));
    EXPECT_EQ(4, document::grabOffset(13.5f, 10));
}

TEST(LayerPlacement, DropRules)
{
    struct Case {
        Point at;
        Point expected;
    };
    // An 80 x 20 layer on a 300 x 100 view.
    const std::vector<Case> cases{
        {{-95, 25}, {0, 25}},     // wholly beyond the left edge
        {{-79, 25}, {-79, 25}},   // one column still inside
        {{301, 25}, {220, 25}},   // starts beyond the right edge
        {{300, 25}, {300, 25}},   // starts on the edge: stays
        {{10, -21}, {10, 0}},
        {{10, 101}, {10, 80}},
    };
    for (const Case& c : cases) {
        const Point p = document::clampDrop(c.at, {80, 20}, 300, 100);
        EXPECT_EQ(c.expected.x, p.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(c.expected.y, p.y) << c.at.x << "," << c.at.y;
    }
}

} // namespace
