// The layout of the five panes in the document window, in twips: the front
// view at the given corner with the rear view under it, and the top, left and
// right views stacked in a column to their right, the left view's top level
// with the front view's. Panes are 120 twips apart; the selection frame
// reaches 120 twips beyond the selected pane on every side.
#pragma once

#include "document/core/ViewIndex.h"

#include <array>

namespace document {

constexpr int kPaneGap = 120;

struct PaneBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PaneBox&, const PaneBox&) = default;
};

// `ArrangeViews` after the front view was placed at (frontLeft, frontTop);
// `panes` holds each pane's size and comes back with each pane's place.
inline void arrangeViews(std::array<PaneBox, kViewCount>& panes, int frontLeft, int frontTop)
{
    PaneBox& front = panes[ViewFront];
    PaneBox& top = panes[ViewTop];
    PaneBox& left = panes[ViewLeft];
    PaneBox& right = panes[ViewRight];
    PaneBox& rear = panes[ViewRear];
    front.left = frontLeft;
    front.top = frontTop;
    top.left = front.left + front.width + kPaneGap;
    top.top = front.top;
    left.left = top.left;
    left.top = top.top + top.height + kPaneGap;
    front.top = left.top;
    right.left = top.left;
    right.top = left.top + left.height + kPaneGap;
    rear.left = front.left;
    rear.top = front.top + front.height + kPaneGap;
}

// The selection frame behind a pane.
inline PaneBox selectionFrame(const PaneBox& pane)
{
    return {pane.left - kPaneGap, pane.top - kPaneGap, pane.width + 2 * kPaneGap, pane.height + 2 * kPaneGap};
}

} // namespace document
