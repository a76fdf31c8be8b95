// Flat drawing on the plain 32-bit image. Shapes are filled by testing pixel
// centres, so edges are hard: the logos and masks drawn with them never get
// blended fringe colours, which would break a colour key or a flat region.
#include "demo/core/Shapes.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

int clampByte(double v)
{
    // Rounds to the nearest integer, then clamps; for example, 255.6 gives 255 and -0.4 gives 0.
    return int(std::clamp(std::lround(v), 0L, 255L));
}

// Clips a rectangle to the image; false when nothing is left.
bool clip(const host::Image& image, int& x, int& y, int& w, int& h)
{
    // The far edges are taken before x and y move, so the right edge survives. For example, x = -3
    // and w = 10 give x1 = 7, then x = 0 and w = 7. A negative w or h returns false.
    int x1 = std::min(image.width, x + w);
    int y1 = std::min(image.height, y + h);
    x = std::max(0, x);
    y = std::max(0, y);
    w = x1 - x;
    h = y1 - y;
    return w > 0 && h > 0;
}

} // namespace

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t)
{
    // Clamping t makes out-of-range fractions return a or b. Each channel is interpolated and
    // rounded, so mid-way between 0 and 255 gives 128.
    t = std::clamp(t, 0.0, 1.0);
    return rgb(clampByte(redOf(a) + (redOf(b) - redOf(a)) * t), clampByte(greenOf(a) + (greenOf(b) - greenOf(a)) * t),
               clampByte(blueOf(a) + (blueOf(b) - blueOf(a)) * t));
}

std::uint32_t shade(std::uint32_t c, double factor)
{
    // A factor above 1 brightens the colour, and each channel is capped at 255.
    return rgb(clampByte(redOf(c) * factor), clampByte(greenOf(c) * factor), clampByte(blueOf(c) * factor));
}

void fillRect(host::Image& image, int x, int y, int w, int h, std::uint32_t colour)
{
    if (!clip(image, x, y, w, h))
        return;
    for (int row = y; row < y + h; ++row)
        std::fill_n(image.row(row) + x, w, colour);
}

void fillRoundRect(host::Image& image, int x, int y, int w, int h, int radius, std::uint32_t colour)
{
    // The radius is limited to half the shorter side and is never negative, so a corner never
    // reaches past the middle.
    radius = std::max(0, std::min({radius, w / 2, h / 2}));
    for (int row = 0; row < h; ++row) {
        int inset = 0;
        double dy = 0;
        if (row < radius)
            dy = radius - row - 0.5;
        else if (row >= h - radius)
            dy = row - (h - radius) + 0.5;
        if (dy > 0)
            inset = int(std::ceil(radius - std::sqrt(std::max(0.0, double(radius) * radius - dy * dy)) - 0.5));
        fillRect(image, x + inset, y + row, w - 2 * inset, 1, colour);
    }
}

void fillEllipse(host::Image& image, double cx, double cy, double rx, double ry, std::uint32_t colour)
{
    if (rx <= 0 || ry <= 0)
        return;
    // Rows are scanned only within the ellipse's box clamped to the image. A row whose centre lies
    // outside the ellipse is skipped.
    int y0 = std::max(0, int(std::floor(cy - ry)));
    int y1 = std::min(image.height - 1, int(std::ceil(cy + ry)));
    for (int y = y0; y <= y1; ++y) {
        double v = (y + 0.5 - cy) / ry;
        if (v * v > 1)
            continue;
        double half = rx * std::sqrt(1 - v * v);
        // The same centre rule as the relief applies: a pixel is filled when its centre lies
        // within the chord.
        int xa = int(std::ceil(cx - half - 0.5));
        int xb = int(std::floor(cx + half - 0.5));
        if (xb >= xa)
            fillRect(image, xa, y, xb - xa + 1, 1, colour);
    }
}

void fillPolygon(host::Image& image, const std::vector<Point>& points, std::uint32_t colour)
{
    if (points.size() < 3)
        return;
    double top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    int y0 = std::max(0, int(std::floor(top)));
    int y1 = std::min(image.height - 1, int(std::ceil(bottom)));
    std::vector<double> crossings;
    for (int y = y0; y <= y1; ++y) {
        double sy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            // The half-open test counts a shared vertex once and skips horizontal edges, so the
            // division never meets b.y == a.y.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // The sorted crossings are paired into spans (1st–2nd, 3rd–4th), which is an even–odd
        // fill. Self-crossing outlines leave holes where they overlap.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            int xa = int(std::ceil(crossings[i] - 0.5));
            int xb = int(std::floor(crossings[i + 1] - 0.5));
            if (xb >= xa)
                fillRect(image, xa, y, xb - xa + 1, 1, colour);
        }
    }
}

void outlineRect(host::Image& image, int x, int y, int w, int h, int thickness, std::uint32_t colour)
{
    // The four bands overlap at the corners. A thickness of at least half the size fills the whole
    // rectangle.
    fillRect(image, x, y, w, thickness, colour);
    fillRect(image, x, y + h - thickness, w, thickness, colour);
    fillRect(image, x, y, thickness, h, colour);
    fillRect(image, x + w - thickness, y, thickness, h, colour);
}

void drawLine(host::Image& image, double x0, double y0, double x1, double y1, double width, std::uint32_t colour)
{
    double dx = x1 - x0, dy = y1 - y0;
    double length = std::hypot(dx, dy);
    if (length == 0) {
        fillEllipse(image, x0, y0, width / 2, width / 2, colour);
        return;
    }
    // (nx, ny) is perpendicular to the line and half the width long. The resulting quadrilateral
    // has square ends with no caps.
    double nx = -dy / length * width / 2, ny = dx / length * width / 2;
    fillPolygon(image, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, colour);
}

void verticalGradient(host::Image& image, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom)
{
    for (int row = 0; row < h; ++row)
        fillRect(image, x, y + row, w, 1, mix(top, bottom, h > 1 ? double(row) / (h - 1) : 0));
}

void horizontalGradient(host::Image& image, int x, int y, int w, int h, std::uint32_t left, std::uint32_t right)
{
    for (int col = 0; col < w; ++col)
        fillRect(image, x + col, y, 1, h, mix(left, right, w > 1 ? double(col) / (w - 1) : 0));
}

void bevel(host::Image& image, int x, int y, int w, int h, int thickness, std::uint32_t face, bool sunken)
{
    std::uint32_t light = mix(face, rgb(255, 255, 255), 0.55);
    std::uint32_t dark = shade(face, 0.45);
    if (sunken)
        std::swap(light, dark);
    // Ring i is inset by i. The dark bottom and right strips are drawn after the light ones, so
    // they take the bottom-left and top-right corner pixels.
    for (int i = 0; i < thickness; ++i) {
        fillRect(image, x + i, y + i, w - 2 * i, 1, light);
        fillRect(image, x + i, y + i, 1, h - 2 * i, light);
        fillRect(image, x + i, y + h - 1 - i, w - 2 * i, 1, dark);
        fillRect(image, x + w - 1 - i, y + i, 1, h - 2 * i, dark);
    }
}

void blitPart(host::Image& target, const host::Image& source, int sx, int sy, int w, int h, int x, int y)
{
    for (int row = 0; row < h; ++row) {
        int ty = y + row, syRow = sy + row;
        // Each pixel is bounds-checked against both images, so parts lying outside either one are
        // skipped. Pixels are copied, not blended.
        if (ty < 0 || ty >= target.height || syRow < 0 || syRow >= source.height)
            continue;
        for (int col = 0; col < w; ++col) {
            int tx = x + col, sxCol = sx + col;
            if (tx >= 0 && tx < target.width && sxCol >= 0 && sxCol < source.width)
                target.at(tx, ty) = source.at(sxCol, syRow);
        }
    }
}

void blit(host::Image& target, const host::Image& source, int x, int y)
{
    blitPart(target, source, 0, 0, source.width, source.height, x, y);
}

host::Image turned(const host::Image& source)
{
    host::Image out(source.width, source.height);
    // Reversing the whole pixel sequence reverses both the row order and each row, which is a half
    // turn.
    std::reverse_copy(source.pixels.begin(), source.pixels.end(), out.pixels.begin());
    return out;
}

host::Image mirrored(const host::Image& source)
{
    host::Image out(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        std::reverse_copy(source.row(y), source.row(y) + source.width, out.row(y));
    return out;
}

host::Image resized(const host::Image& source, int w, int h, bool nearest)
{
    host::Image out(w, h);
    // An empty source or a non-positive size returns the w × h image without sampling.
    if (source.empty() || w <= 0 || h <= 0)
        return out;
    double fx = double(source.width) / w, fy = double(source.height) / h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (nearest) {
                // The target pixel's centre is mapped into the source. For example, a source 10
                // wide scaled to 4 gives fx = 2.5, so x = 1 samples column int(3.75) = 3.
                int sx = std::min(source.width - 1, int((x + 0.5) * fx));
                int sy = std::min(source.height - 1, int((y + 0.5) * fy));
                out.at(x, y) = source.at(sx, sy);
                continue;
            }
            // The box spans floor(x * fx) to ceil((x + 1) * fx), clamped and at least one pixel
            // wide. Partly covered pixels count fully: fx = 2.5 with x = 1 averages columns 2..4.
            int sx0 = int(x * fx), sx1 = std::max(sx0 + 1, std::min(source.width, int(std::ceil((x + 1) * fx))));
            int sy0 = int(y * fy), sy1 = std::max(sy0 + 1, std::min(source.height, int(std::ceil((y + 1) * fy))));
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++n) {
                    std::uint32_t c = source.at(sx, sy);
                    r += redOf(c);
                    g += greenOf(c);
                    b += blueOf(c);
                }
            out.at(x, y) = rgb(clampByte(r / n), clampByte(g / n), clampByte(b / n));
        }
    }
    return out;
}

} // namespace demo
