// Qor::PackedColor, the 32-bit pixel colour that the bitmap code reads,
// writes and blends. The channels are stored blue, green, red, alpha, so read
// as one little-endian 32-bit number a colour is 0xAARRGGBB; pixel code
// relies on that (alpha 255 is value >= 0xFF000000), so the order is part of
// the type and of every 32-bit bitmap. Alpha 255 is fully opaque.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <bit>
#include <cstdint>

namespace Qor {

struct QOR_API PackedColor {
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
    std::uint8_t a = 0;

    constexpr PackedColor() = default;
    constexpr PackedColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : b(blue), g(green), r(red), a(alpha)
    {
    }

    // The colour as the 32-bit number 0xAARRGGBB, and back.
    constexpr std::uint32_t Value() const { return std::bit_cast<std::uint32_t>(*this); }
    static constexpr PackedColor FromValue(std::uint32_t value) { return std::bit_cast<PackedColor>(value); }

    friend constexpr bool operator==(const PackedColor&, const PackedColor&) = default;

    static const PackedColor black;
    static const PackedColor white;
    static const PackedColor red;
    static const PackedColor green;
    static const PackedColor blue;
    static const PackedColor yellow;
    static const PackedColor cyan;
    static const PackedColor magenta;
    static const PackedColor orange;
    static const PackedColor pink;
    static const PackedColor darkGray;
    static const PackedColor gray;
    static const PackedColor lightGray;
};

static_assert(sizeof(PackedColor) == 4);
static_assert(std::endian::native == std::endian::little, "a packed colour reads as 0xAARRGGBB");

// Fully opaque, fixed at compile time, so they are set before anyone can
// read them. Orange has green 200 and pink green 64 and blue 200.
inline constexpr PackedColor PackedColor::black{0, 0, 0};
inline constexpr PackedColor PackedColor::white{255, 255, 255};
inline constexpr PackedColor PackedColor::red{255, 0, 0};
inline constexpr PackedColor PackedColor::green{0, 255, 0};
inline constexpr PackedColor PackedColor::blue{0, 0, 255};
inline constexpr PackedColor PackedColor::yellow{255, 255, 0};
inline constexpr PackedColor PackedColor::cyan{0, 255, 255};
inline constexpr PackedColor PackedColor::magenta{255, 0, 255};
inline constexpr PackedColor PackedColor::orange{255, 200, 0};
inline constexpr PackedColor PackedColor::pink{255, 64, 200};
inline constexpr PackedColor PackedColor::darkGray{64, 64, 64};
inline constexpr PackedColor PackedColor::gray{128, 128, 128};
inline constexpr PackedColor PackedColor::lightGray{192, 192, 192};

} // namespace Qor
