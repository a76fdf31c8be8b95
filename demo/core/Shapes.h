// Flat drawing on the plain 32-bit image: rectangles, rounded rectangles,
// ellipses, polygons, gradients, bevels, copies and scaling. Every operation
// clips to the image, so callers may draw partly outside it. Pixels are
// 0x00RRGGBB (host::Image); colours here are always in that form.
#pragma once

#include "host/Image.h"

#include <cstdint>
#include <vector>

namespace demo {

constexpr std::uint32_t rgb(int r, int g, int b)
{
    return (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) | std::uint32_t(b & 0xFF);
}
constexpr int redOf(std::uint32_t c) { return int((c >> 16) & 0xFF); }
constexpr int greenOf(std::uint32_t c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(std::uint32_t c) { return int(c & 0xFF); }

// The colour a fraction t (0..1) of the way from a to b.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t);
// The colour scaled in brightness (factor 1 keeps it).
std::uint32_t shade(std::uint32_t c, double factor);

struct Point {
    double x = 0;
    double y = 0;
};

void fillRect(host::Image& image, int x, int y, int w, int h, std::uint32_t colour);
void fillRoundRect(host::Image& image, int x, int y, int w, int h, int radius, std::uint32_t colour);
void fillEllipse(host::Image& image, double cx, double cy, double rx, double ry, std::uint32_t colour);
void fillPolygon(host::Image& image, const std::vector<Point>& points, std::uint32_t colour);
void outlineRect(host::Image& image, int x, int y, int w, int h, int thickness, std::uint32_t colour);
void drawLine(host::Image& image, double x0, double y0, double x1, double y1, double width, std::uint32_t colour);

// Top-to-bottom and left-to-right blends over a rectangle.
void verticalGradient(host::Image& image, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom);
void horizontalGradient(host::Image& image, int x, int y, int w, int h, std::uint32_t left, std::uint32_t right);

// A raised (or, with `sunken`, pressed) frame of `thickness` pixels drawn
// over the rectangle's border in lighter and darker forms of `face`.
void bevel(host::Image& image, int x, int y, int w, int h, int thickness, std::uint32_t face, bool sunken);

// Copies `source` with its top-left corner at (x, y).
void blit(host::Image& target, const host::Image& source, int x, int y);
// Copies the band of `source` starting at (sx, sy), w by h, to (x, y).
void blitPart(host::Image& target, const host::Image& source, int sx, int sy, int w, int h, int x, int y);

// The image turned by 180 degrees (mirrored both ways).
host::Image turned(const host::Image& source);
// The image mirrored left to right.
host::Image mirrored(const host::Image& source);
// The image made smaller (or larger) by averaging the source pixels that
// each target pixel covers; `nearest` takes the centre pixel instead, which
// keeps flat colours flat.
host::Image resized(const host::Image& source, int w, int h, bool nearest = false);

} // namespace demo
