// The tone table and the saturation change. Results are truncated toward
// zero and then held to 0 .. 255, computed in double so that no factor can
// overflow the conversion.
#include "Qor/Mondrel/bitmaps/ImageProcessing.h"

#include <algorithm>
#include <cmath>

namespace Qor {

namespace {

std::uint8_t ToByte(double v)
{
    return std::uint8_t(std::clamp(std::trunc(v), 0.0, 255.0));
}

float HeldFactor(float factor)
{
    if (factor <= 0)
        return 0;
    return factor > 2 ? 2 : factor;
}

// Runs f over the blue, green and red bytes of every pixel of a 32-bit row
// set, or refuses the bitmap.
template <typename F>
bool EachPixel(Bitmap& bitmap, F f)
{
    if (bitmap.GetFormat() != Bitmap::Argb32)
        return false;
    if (!bitmap.IsValid())
        return true;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.GetPtr(Point(0, y));
        for (int x = 0; x < bitmap.Width(); ++x, p += 4)
            f(p);
    }
    return true;
}

} // namespace

void ImageProcessing::SetupIdentity()
{
    for (int v = 0; v < 256; ++v)
        table[v] = std::uint8_t(v);
}

void ImageProcessing::SetupBrightness(float factor)
{
    if (std::isnan(factor))
        return;
    const int offset = int((HeldFactor(factor) - 1) * 255);
    for (std::uint8_t& e : table)
        e = ToByte(double(e) + offset);
}

void ImageProcessing::SetupContrast(float factor)
{
    if (std::isnan(factor))
        return;
    const float f = HeldFactor(factor);
    for (std::uint8_t& e : table)
        e = ToByte(double((float(e) - 128) * f + 128));
}

bool ImageProcessing::Process(Bitmap& bitmap) const
{
    return EachPixel(bitmap, [this](std::uint8_t* p) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    });
}

bool ImageProcessing::AdjustColor(float saturation, Bitmap& bitmap) const
{
    if (bitmap.GetFormat() != Bitmap::Argb32)
        return false;
    if (std::isnan(saturation))
        return true;
    return EachPixel(bitmap, [saturation](std::uint8_t* p) {
        const int avg = (p[0] + p[1] + p[2]) / 3;
        for (int i = 0; i < 3; ++i)
            p[i] = ToByte(double(float(p[i] - avg) * saturation + float(avg)));
    });
}

} // namespace Qor
