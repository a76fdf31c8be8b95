// Conversion of the layers' single-precision positions to whole pixels: to
// the nearest whole number, halves to even, as every place of the document
// that turns a position into a pixel does. A logo's mirroring bits, kept in
// the same kind of number, are read through the same conversion.
//
// Positions come from files (projects, placement files) and from the arrow
// keys, which move a layer without limit, so a position may be any number.
// A whole pixel is kept within +-kMostWhole, far beyond any picture the
// reader takes: a position past it is as far off the picture as the limit,
// not a number is 0, and sums and differences of a few whole pixels never
// overflow an int.
#pragma once

#include <algorithm>
#include <cmath>

namespace document {

constexpr double kMostWhole = 268435456.0; // 2^28

// Whether a number read from a file can be a position: finite and within
// the whole pixels' range. Anything else counts as no number.
inline bool isPositionNumber(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMostWhole;
}

inline int toWhole(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::nearbyint(std::clamp(value, -kMostWhole, kMostWhole)));
}

} // namespace document
