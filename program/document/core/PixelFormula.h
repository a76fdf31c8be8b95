// The colouring formula: each channel of the result is shading / 255 x colour,
// rounded to the nearest integer with halves to even. As shading x colour is a
// whole number and 255 is odd, the quotient never ends in exactly one half, so
// the rounding is floor((s x c + 127) / 255); the row functions compute that
// in 16-bit lanes as (t + (t >> 8)) >> 8 with t = s x c + 128, which equals it
// for every pair of bytes.
//
// The row functions leave the fourth byte of each destination pixel as it was.
#pragma once

#include <cstdint>

namespace document {

constexpr std::uint8_t multiplyChannel(std::uint32_t shading, std::uint32_t colour)
{
    const std::uint32_t t = shading * colour + 128;
    return std::uint8_t((t + (t >> 8)) >> 8);
}

constexpr std::uint32_t multiplyPixel(std::uint32_t shading, std::uint32_t colour)
{
    return (std::uint32_t(multiplyChannel((shading >> 16) & 0xFF, (colour >> 16) & 0xFF)) << 16)
        | (std::uint32_t(multiplyChannel((shading >> 8) & 0xFF, (colour >> 8) & 0xFF)) << 8)
        | multiplyChannel(shading & 0xFF, colour & 0xFF);
}

// dst[i] = shading[i] x colour[i], channel by channel, for i below count.
void multiplyRow(std::uint32_t* dst, const std::uint32_t* shading, const std::uint32_t* colour, int count);

// The colour of the last mask colour met along a walk, so that the colour
// map is asked again only where the mask colour changes. `valid` is false at
// the start of a walk.
struct MaskRun {
    std::uint32_t mask = 0;
    std::uint32_t colour = 0;
    bool valid = false;
};
using MaskColourLookup = std::uint32_t (*)(const void* context, std::uint32_t maskPixel);

// dst[i] = shading[i] x (the colour that `lookup` gives mask[i]), with the
// lookup repeated only where the mask colour changes.
void multiplyRowThroughMask(std::uint32_t* dst, const std::uint32_t* shading, const std::uint32_t* mask, int count,
                            MaskRun& run, MaskColourLookup lookup, const void* context);

// dst[i] = shading[i] x colour where the mask pixel's colour is maskColour;
// other pixels are left unchanged. Colours are pixels (0x00RRGGBB).
void recolourRowWhere(std::uint32_t* dst, const std::uint32_t* shading, const std::uint32_t* mask, int count,
                      std::uint32_t colour, std::uint32_t maskColour);

} // namespace document
