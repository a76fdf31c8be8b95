// Scroll ranges and view places of the hosted document.
#include "mainwindow/core/ScrollArithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mainwindow {

ViewsExtent viewsExtent(const std::array<TwipsBox, 5>& views, double twipsPerPixelX, double twipsPerPixelY)
{
    // Starting at 0 keeps the extent at least 0 even when every view lies left of or above the
    // origin.
    double right = 0, bottom = 0;
    for (const TwipsBox& v : views) {
        // Edges are turned from twips into pixels: left 1500 and width 1500 at 15 twips per pixel
        // give 200.
        right = std::max(right, double(v.left + v.width) / twipsPerPixelX);
        bottom = std::max(bottom, double(v.top + v.height) / twipsPerPixelY);
    }
    return {int(std::nearbyint(right)), int(std::nearbyint(bottom))};
}

int scrollMaximum(int extent, int viewportSize)
{
    // An extent of 1000 in a 600 viewport gives (1000 + 60 - 600) / 2 = 230. The clamp keeps the
    // result from -8 to 32767.
    const double maximum = std::nearbyint((double(extent) + kScrollMargin - viewportSize) / 2.0);
    return int(std::clamp(maximum, double(kScrollMinimum), double(std::numeric_limits<std::int16_t>::max())));
}

ViewsMove scrollViewsTo(bool horizontalShown, int horizontalValue, bool verticalShown, int verticalValue,
                        double twipsPerPixelX, double twipsPerPixelY)
{
    if (!horizontalShown && !verticalShown)
        return {};
    // A bar value of 10 at 15 twips per pixel gives -150 twips, then doubled to -300, since one
    // scroll unit is two pixels.
    const int x = int(std::nearbyint(-horizontalValue * twipsPerPixelX));
    const int y = int(std::nearbyint(-verticalValue * twipsPerPixelY));
    return {true, horizontalShown ? 2 * x : kViewsHome, verticalShown ? 2 * y : kViewsHome};
}

} // namespace mainwindow
