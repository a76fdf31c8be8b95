// Qor::Color, a colour of four single-precision channels (red, green, blue,
// alpha; 1 is full intensity, nothing clamps them), as the configuration
// tree stores it, and Qor::HSVColor, its hue, saturation and value form.
// Both convert from each other in single precision; neither holds resources.
//
// An HSV colour has no alpha. Its hue is a fraction of a full turn, 0 up to
// but excluding 1, and -1 when the colour has no saturation; its value is
// the largest of the red, green and blue channels.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

struct HSVColor;

struct QOR_API Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}

    // Sets red, green and blue from the HSV colour and alpha to 1. A hue
    // that falls outside the six sectors (-1/6 or less, above 1) changes only
    // alpha; a colour without saturation ignores its hue.
    Color& Convert(const HSVColor& hsv);

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

struct QOR_API HSVColor {
    float h = 0;
    float s = 0;
    float v = 0;

    constexpr HSVColor() = default;
    constexpr HSVColor(float h, float s, float v) : h(h), s(s), v(v) {}

    // Sets the HSV colour from the colour's red, green and blue; a tie for
    // the largest channel is settled red first, then green.
    HSVColor& Convert(const Color& color);

    friend constexpr bool operator==(const HSVColor&, const HSVColor&) = default;
};

} // namespace Qor
