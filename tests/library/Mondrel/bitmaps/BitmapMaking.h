// Colours and bitmaps the bitmap tests start from.
#pragma once

#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include <cstdint>

namespace bitmaptest {

inline Qor::PackedColor Rgba(int r, int g, int b, int a)
{
    return Qor::PackedColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a));
}

// A 32-bit bitmap of the size, every pixel 0.
inline Qor::Bitmap Blank(int w, int h)
{
    Qor::Bitmap b(Qor::Size(w, h), Qor::Bitmap::Argb32, nullptr);
    b.Clear(0);
    return b;
}

} // namespace bitmaptest
