// Conversion of the layers' single-precision positions to whole pixels: to
// the nearest whole number, halves to even, as every place of the document
// that turns a position into a pixel does.
#pragma once

#include <cmath>

namespace document {

inline int toWhole(double value)
{
    return int(std::nearbyint(value));
}

} // namespace document
