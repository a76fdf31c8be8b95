// The kernel's pixel geometry: a position, a size, and a rectangle given by
// its first pixel and its size. Both edges belong to a rectangle: the right
// edge is x + width - 1 and the bottom edge y + height - 1, so a rectangle
// whose width or height is below 1 covers nothing. Plain values, copied
// field by field; the window host and the kernel services share them.
#pragma once

#include <cstdint>

namespace Qor {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(std::int32_t x, std::int32_t y) : x(x), y(y) {}
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    constexpr Size() = default;
    constexpr Size(std::int32_t width, std::int32_t height) : width(width), height(height) {}
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : x(x), y(y), width(width), height(height)
    {
    }
    // Edges in 64 bits, so that no rectangle's edge overflows.
    constexpr std::int64_t Right() const { return std::int64_t(x) + width - 1; }
    constexpr std::int64_t Bottom() const { return std::int64_t(y) + height - 1; }
    constexpr bool IsEmpty() const { return width < 1 || height < 1; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Qor
