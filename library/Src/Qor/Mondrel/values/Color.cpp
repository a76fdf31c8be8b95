// The two conversions between Qor::Color and Qor::HSVColor, in single
// precision throughout, so that stored colours come back as they were.
#include "Qor/Mondrel/values/Color.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace Qor {

Color& Color::Convert(const HSVColor& hsv)
{
    a = 1;
    if (hsv.s == 0) {
        r = g = b = hsv.v;
        return *this;
    }
    const float p = hsv.h == 1 ? 0.0f : hsv.h * 6;
    // The sector is p truncated toward zero, so only p in (-1, 6) lands in
    // sectors 0 to 5; testing p first keeps a far-out or undefined hue from
    // reaching the integer conversion.
    if (!(p > -1 && p < 6))
        return *this;
    const int sector = int(p);
    const float f = p - float(sector);
    const float v = hsv.v;
    const float lo = v * (1 - hsv.s);
    const float down = v * (1 - hsv.s * f);
    const float up = v * (1 - hsv.s * (1 - f));
    switch (sector) {
    case 0: r = v; g = up; b = lo; break;
    case 1: r = down; g = v; b = lo; break;
    case 2: r = lo; g = v; b = up; break;
    case 3: r = lo; g = down; b = v; break;
    case 4: r = up; g = lo; b = v; break;
    default: r = v; g = lo; b = down; break;
    }
    return *this;
}

HSVColor& HSVColor::Convert(const Color& color)
{
    const float max = std::max({color.r, color.g, color.b});
    const float min = std::min({color.r, color.g, color.b});
    const float delta = max - min;
    v = max;
    s = max != 0 ? delta / max : 0.0f;
    if (s == 0) {
        h = -1;
        return *this;
    }
    float h6;
    if (max == color.r)
        h6 = (color.g - color.b) / delta;
    else if (max == color.g)
        h6 = (color.b - color.r) / delta + 2;
    else
        h6 = (color.r - color.g) / delta + 4;
    float degrees = h6 * 60;
    if (degrees < 0)
        degrees += 360;
    // 1/360 as the single-precision number the stored hues were made with.
    h = degrees * std::bit_cast<float>(std::uint32_t(0x3B360B61));
    return *this;
}

} // namespace Qor
