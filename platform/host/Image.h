// The plain 32-bit image of the pixel work: one uint32_t a pixel, bytes blue,
// green, red, unused in memory (0x00RRGGBB as a number), rows top to bottom
// without padding. Colour values of the system have red in the low byte
// (0x00BBGGRR); toColourValue() and fromColourValue() keep the two apart.
// A Rect is a rectangle of pixels: columns left to right - 1, rows top to
// bottom - 1; the window layer and the pixel core share it.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const std::uint32_t* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    std::uint32_t& at(int x, int y) { return row(y)[x]; }
    std::uint32_t at(int x, int y) const { return row(y)[x]; }
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
    static Rect of(const Image& image) { return {0, 0, image.width, image.height}; }
};

// Pixel (0x00RRGGBB) from a colour value (0x00BBGGRR) and back.
constexpr std::uint32_t fromColourValue(std::uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
constexpr std::uint32_t toColourValue(std::uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

} // namespace host
