// The screen's unit of the window layer: one twip is 1/15 pixel (96 dots per
// inch), fixed, so that positions stored in twips never depend on the screen.
#pragma once

#include <cmath>

namespace window {

constexpr int kTwipsPerPixel = 15;

constexpr int twipsFromPixels(int pixels) { return pixels * kTwipsPerPixel; }

// Whole pixels from twips, as the designed positions convert: nearest whole
// number first, then an integer division.
inline int pixelsFromTwips(double twips)
{
    return static_cast<int>(std::lround(twips)) / kTwipsPerPixel;
}

} // namespace window
