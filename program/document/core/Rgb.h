// One colour as three bytes, and the conversions between the system's colour
// value (red in the low byte, 0x00BBGGRR) and the pixel of host::Image
// (0x00RRGGBB). The pixel's fourth byte is never part of a colour.
#pragma once

#include <cstdint>

namespace document {

constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend constexpr bool operator==(Rgb, Rgb) = default;

    constexpr std::uint32_t pixel() const { return (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue; }
    constexpr std::uint32_t colourValue() const { return (std::uint32_t(blue) << 16) | (std::uint32_t(green) << 8) | red; }
    static constexpr Rgb fromPixel(std::uint32_t p) { return {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)}; }
    bool isBlack() const { return red == 0 && green == 0 && blue == 0; }
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Splits a colour value: blue = colour \ 65536, green = the next 256s, red the
// rest. Bits above the blue byte are dropped.
constexpr Rgb LongToRGB(std::uint32_t colour)
{
    return {std::uint8_t(colour & 0xFF), std::uint8_t((colour >> 8) & 0xFF), std::uint8_t((colour >> 16) & 0xFF)};
}

} // namespace document
