// Tone operations of Qor::Bitmap: gray scale (with an optional checkerboard
// of halved alpha) and the one-colour stipple, on every format through the
// span functions; colorize and the transparency factor, on the 32-bit
// formats only, walking their pixels directly.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include "Qor/Mondrel/values/BlendTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Qor {

// Reads each clipped row into packed colours with toPacked and writes it back with from32, so the
// same code serves every format; grey is the truncated mean, e.g. (10, 20, 31) gives 61 / 3 = 20.
void Bitmap::GrayScale(const Rect& r, bool stipple, const Rect& clip)
{
    const Rect k = Drawable(clip);
    // The clip and r are intersected in 64 bits, and an empty result returns before the row buffer
    // is allocated.
    const std::int64_t x0 = std::max<std::int64_t>(r.x, k.x), y0 = std::max<std::int64_t>(r.y, k.y);
    const std::int64_t x1 = std::min(r.Right(), k.Right()), y1 = std::min(r.Bottom(), k.Bottom());
    if (k.IsEmpty() || r.IsEmpty() || x1 < x0 || y1 < y0)
        return;
    const int n = int(x1 - x0 + 1);
    std::vector<PackedColor> row(static_cast<std::size_t>(n));
    for (std::int64_t y = y0; y <= y1; ++y) {
        std::uint8_t* const p = GetPtr(Point(int(x0), int(y)));
        toPacked(row.data(), p, n);
        for (int i = 0; i < n; ++i) {
            PackedColor& c = row[std::size_t(i)];
            const std::uint8_t gray = std::uint8_t((c.r + c.g + c.b) / 3);
            c.r = c.g = c.b = gray;
            // The checker follows the bitmap's own x + y, not the rectangle's corner, so
            // neighbouring calls line up; alpha 201 becomes 100.
            if (stipple && ((x0 + i + y) & 1))
                c.a = std::uint8_t(c.a >> 1);
        }
        from32(p, row.data(), n);
    }
}

void Bitmap::Stipple(const Rect& r, PackedColor colour, const Rect& clip)
{
    const Rect k = Drawable(clip);
    const std::int64_t x0 = std::max<std::int64_t>(r.x, k.x), y0 = std::max<std::int64_t>(r.y, k.y);
    const std::int64_t x1 = std::min(r.Right(), k.Right()), y1 = std::min(r.Bottom(), k.Bottom());
    // A clipped width of 1 draws nothing.
    if (k.IsEmpty() || r.IsEmpty() || x1 - x0 + 1 < 2 || y1 < y0)
        return;
    const int w = int(x1 - x0 + 1);
    for (std::int64_t y = y0; y <= y1; ++y) {
        // Each row fills every second pixel, with a stride of two pixels, from the first whose x +
        // y is even; for w = 5 that is 3 pixels on even rows and 2 on odd ones.
        const bool even = ((x0 + y) & 1) == 0;
        const int count = even ? (w + 1) / 2 : w / 2;
        fill(GetPtr(Point(int(even ? x0 : x0 + 1), int(y))), colour, count, int(bytesPerPixel) * 2);
    }
}

void Bitmap::Colorize(PackedColor colour)
{
    if ((format != Argb32 && format != Argb32B) || Drawable(*this).IsEmpty())
        return;
    PackedColor tint = colour;
    // Below full alpha, each colour channel is passed through BlendTable with the alpha; an opaque
    // colour is used as it is.
    if (colour.a != 255) {
        tint.r = BlendTable::Get(colour.a, colour.r);
        tint.g = BlendTable::Get(colour.a, colour.g);
        tint.b = BlendTable::Get(colour.a, colour.b);
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = GetPtr(Point(0, y));
        for (int x = 0; x < width; ++x, p += 4) {
            PackedColor c;
            std::memcpy(&c, p, 4);
            // Pixels whose whole value is 0 stay as they are.
            if (c.Value() == 0)
                continue;
            // The new alpha is the old pixel's b channel.
            const PackedColor out(tint.r, tint.g, tint.b, c.b);
            std::memcpy(p, &out, 4);
        }
    }
}

bool Bitmap::SetTransparency(float factor)
{
    if (format != Argb32 && format != Argb32B)
        return false;
    // Not a number counts as no opacity at all.
    const float f = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    // s is truncated, and each non-zero alpha is scaled by s / 256, so factor 1 still turns 255
    // into 254.
    const unsigned s = unsigned(f * 255);
    // A non-32-bit format returns false, but an empty drawable area still returns true.
    if (Drawable(*this).IsEmpty())
        return true;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = GetPtr(Point(0, y)) + 3;
        for (int x = 0; x < width; ++x, p += 4)
            if (*p)
                *p = std::uint8_t(*p * s / 256);
    }
    return true;
}

} // namespace Qor
