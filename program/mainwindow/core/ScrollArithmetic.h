// The arithmetic of scrolling the hosted document in the viewport: how far
// the views reach, the scroll bars' ranges and where a scroll position puts
// the views. The views' places are twips of the document window; the
// viewport is in pixels. One scroll unit moves the views by 2 pixels, and
// every rounding goes to the nearest whole number, halves to the even one.
#pragma once

#include <array>
#include <cstdint>

namespace mainwindow {

inline constexpr int kScrollMinimum = -8;
inline constexpr int kScrollLargeChange = 10;
// The views' place in twips when a bar does not move them.
inline constexpr int kViewsHome = 120;
// Room kept beyond the views at the far end of a bar's range, in pixels.
inline constexpr int kScrollMargin = 60;

struct TwipsBox {
    int left = 0, top = 0, width = 0, height = 0;
};

struct ViewsExtent {
    int right = 0;  // pixels: the largest right edge of a view, at least 0
    int bottom = 0; // the largest bottom edge
};

ViewsExtent viewsExtent(const std::array<TwipsBox, 5>& views, double twipsPerPixelX, double twipsPerPixelY);

// (extent + margin - viewport) / 2 rounded, kept within 16 bits, and never
// below the minimum so that a bar's range is never reversed.
int scrollMaximum(int extent, int viewportSize);

// A bar is shown when the views reach beyond the viewport in its direction.
inline bool scrollBarNeeded(int extent, int viewportSize) { return extent > viewportSize; }

struct ViewsMove {
    bool move = false;
    int x = 0, y = 0; // twips for the document's MoveViews
};

// Where the views go for the bars' values: -value twips per pixel, doubled,
// on the axes whose bar is shown, and the home place on the other; no move
// when neither is shown.
ViewsMove scrollViewsTo(bool horizontalShown, int horizontalValue, bool verticalShown, int verticalValue,
                        double twipsPerPixelX, double twipsPerPixelY);

} // namespace mainwindow
