// The rules by which layers sit on the views: moving a layer carries its
// clone along to the opposite view (in position, or mirrored to the opposite
// end), a press grabs the first layer in list order under the point, and a
// dropped layer is put back only when it lies wholly beyond the left or top
// edge or starts beyond the right or bottom edge.
//
// Extents are given by the caller: a logo's is its size, a text's is
// measured in its font by the window.
#pragma once

#include "document/core/LayerRecords.h"
#include "document/core/ViewIndex.h"
#include "document/core/WholeNumber.h"

#include <functional>
#include <vector>

namespace document {

struct Extent {
    float width = 0;
    float height = 0;
};

// Moves `layer` to (x, y) on view `view`, with its clone: at the same place
// for clone style 1, at paneWidth - x - layerWidth for style 2; the clone
// goes to the opposite view. Answers the panes to repaint, in order: the
// clone's (when it has a view), the layer's former view, then `view`; views
// outside 0 to 4 are left out.
template <typename Layer>
std::vector<int> moveLayerWithClone(Layer& layer, int view, float x, float y, int paneWidth, float layerWidth)
{
    std::vector<int> repaint;
    layer.X = x;
    layer.Y = y;
    Layer* clone = layer.LinkedLayer;
    if (clone) {
        if (layer.MirrorStyle == 1) {
            clone->X = x;
            clone->Y = y;
        } else if (layer.MirrorStyle == 2) {
            clone->X = float(paneWidth) - x - layerWidth;
            clone->Y = y;
        }
    }
    const int former = layer.DisplayView;
    layer.DisplayView = std::int16_t(view);
    if (clone) {
        clone->DisplayView = std::int16_t(GetOppositeView(view));
        if (clone->DisplayView != kNoView)
            repaint.push_back(clone->DisplayView);
    }
    if (isView(former))
        repaint.push_back(former);
    if (isView(view))
        repaint.push_back(view);
    return repaint;
}

// The first layer in list order on `view` whose box holds (x, y), edges
// included; null when none does.
template <typename Layer>
Layer* layerAt(const LayerList<Layer>& list, int view, float x, float y,
               const std::function<Extent(const Layer&)>& extentOf)
{
    for (Layer& layer : list) {
        if (layer.DisplayView != view)
            continue;
        const Extent e = extentOf(layer);
        if (x >= layer.X && x <= layer.X + e.width && y >= layer.Y && y <= layer.Y + e.height)
            return &layer;
    }
    return nullptr;
}

struct Point {
    float x = 0;
    float y = 0;
};

// Where a layer of extent `e` dropped with its corner at `at` comes to rest on
// a view of viewWidth x viewHeight pixels.
inline Point clampDrop(Point at, Extent e, int viewWidth, int viewHeight)
{
    if (at.x + e.width < 0)
        at.x = 0;
    if (at.y + e.height < 0)
        at.y = 0;
    if (at.x > float(viewWidth))
        at.x = float(viewWidth) - e.width;
    if (at.y > float(viewHeight))
        at.y = float(viewHeight) - e.height;
    return at;
}

// The grab offset of a press: the point minus the layer's corner, to the
// nearest whole pixel, halves to even.
inline int grabOffset(float point, float corner)
{
    return toWhole(point - corner);
}

} // namespace document
