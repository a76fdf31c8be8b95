// Lines, boxes and the line clipper of Qor::Bitmap. Lines are drawn as
// runs (run-length slices), one span call per run, so vertical, horizontal
// and diagonal runs cost one call each. The clipper works on the clip cut
// down to the bitmap, and any point it leaves outside rejects the line,
// so no write lands outside the bitmap whatever the coordinates.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Qor {

void Bitmap::ClipLine(Point& a, Point& b, Rect k) const
{
    // Rejection is marked by an x of -1 in both points; the clip handed in lies inside the bitmap,
    // so no kept endpoint can have that x.
    const auto reject = [&] { a.x = b.x = -1; };
    if (k.IsEmpty())
        return reject();
    // Edges in order top, bottom, left, right; `lower` marks the edges
    // whose outside lies below the edge value.
    struct Edge {
        bool acrossY;
        bool lower;
        std::int64_t value;
    } const edges[4] = {
        {true, true, k.y}, {true, false, k.Bottom()}, {false, true, k.x}, {false, false, k.Right()}};
    for (const Edge& e : edges) {
        auto across = [&](const Point& p) -> std::int64_t { return e.acrossY ? p.y : p.x; };
        auto outside = [&](const Point& p) { return e.lower ? across(p) < e.value : across(p) > e.value; };
        auto onOrOutside = [&](const Point& p) { return e.lower ? across(p) <= e.value : across(p) >= e.value; };
        const bool aOut = outside(a), bOut = outside(b);
        // Both points on or beyond the same edge, with at least one strictly beyond, means the
        // line lies wholly outside it.
        if (onOrOutside(a) && onOrOutside(b) && (aOut || bOut))
            return reject();
        if (aOut == bOut)
            continue;
        const double ac = double(across(a)), bc = double(across(b));
        // The outside point moves to the edge along the line: for a (-5, 0) to b (5, 10) at left
        // edge 0, t is (0 - 5) / (-5 - 5) = 0.5 and the other coordinate is trunc((0 - 10) * 0.5 +
        // 10) = 5, so a becomes (0, 5).
        const float t = float((double(e.value) - bc) / (ac - bc));
        Point& moved = aOut ? a : b;
        const double ao = e.acrossY ? a.x : a.y, bo = e.acrossY ? b.x : b.y;
        const int o = int(std::trunc((ao - bo) * double(t) + bo));
        if (e.acrossY) {
            moved.y = int(e.value);
            moved.x = o;
        } else {
            moved.x = int(e.value);
            moved.y = o;
        }
    }
    const auto inside = [&](const Point& p) {
        return p.x >= k.x && p.x <= k.Right() && p.y >= k.y && p.y <= k.Bottom();
    };
    // Truncation can leave a cut point just past another edge, so a last check rejects any line
    // whose ends are not both inside.
    if (!inside(a) || !inside(b))
        reject();
}

void Bitmap::Line(Point a, Point b, PackedColor colour, int flags, const Rect& clip)
{
    const Rect k = Drawable(clip);
    if (k.IsEmpty())
        return;
    // Bit 4 selects the blend span and bit 2 the antialiased path; other bits change nothing here.
    const SpanFill span = (flags & 4) ? blend : fill;
    ClipLine(a, b, k);
    if (a.x == -1 || b.x == -1)
        return;
    // Ordering by y makes dy never negative, so every run below steps down the bitmap.
    if (a.y > b.y)
        std::swap(a, b);
    if (flags & 2)
        return AntialiasedLine(a, b, colour, k);

    const int dx = b.x - a.x, xstep = dx < 0 ? -1 : 1, adx = std::abs(dx), dy = b.y - a.y;
    const int bpp = int(bytesPerPixel);
    // Vertical, horizontal and 45-degree lines are one span each: stride pitch steps a row, zero
    // steps a pixel, and pitch plus one pixel steps diagonally.
    if (adx == 0)
        return span(GetPtr(a), colour, dy + 1, pitch);
    if (dy == 0)
        return span(GetPtr(Point(std::min(a.x, b.x), a.y)), colour, adx + 1, 0);
    if (adx == dy)
        return span(GetPtr(a), colour, dy + 1, pitch + xstep * bpp);

    // Otherwise the line is cut into runs along the major axis, one per step of the minor axis,
    // each whole or whole + 1 pixels long.
    const bool yMajor = adx < dy;
    const int major = yMajor ? dy : adx, minor = yMajor ? adx : dy;
    // For a (0, 0) to b (10, 3): whole 3, adjustUp 2, adjustDown 6, error starts at -5 and becomes
    // -2 as whole is odd; the first and last runs are 2, the middle runs 3 and 4, giving 11 = adx
    // + 1 pixels in 4 rows.
    const int whole = major / minor, adjustUp = (major % minor) * 2, adjustDown = minor * 2;
    int error = (major % minor) - minor * 2;
    int initial = whole / 2 + 1;
    const int final = initial;
    // With no remainder and an even whole the first run gives up one pixel, so first and last
    // together still make whole.
    if (adjustUp == 0 && (whole & 1) == 0)
        --initial;
    if (whole & 1)
        error += minor;

    Point p = a;
    const auto run = [&](int length) {
        if (yMajor) {
            span(GetPtr(p), colour, length, pitch);
            p.y += length;
            p.x += xstep;
        } else {
            const int start = xstep > 0 ? p.x : p.x - length + 1;
            span(GetPtr(Point(start, p.y)), colour, length, 0);
            p.x += xstep * length;
            p.y += 1;
        }
    };
    run(initial);
    for (int i = 0; i < minor - 1; ++i) {
        int length = whole;
        error += adjustUp;
        if (error > 0) {
            ++length;
            error -= adjustDown;
        }
        run(length);
    }
    run(final);
}

void Bitmap::Line(Point a, Point b, PackedColor colour, int flags)
{
    Line(a, b, colour, flags, Rect(*this));
}

void Bitmap::AntialiasedLine(Point a, Point b, PackedColor colour, Rect)
{
    if (format == Opaque)
        return;
    if (a.y > b.y)
        std::swap(a, b);
    // Endpoints are written at full colour; each inner step splits the colour's alpha between two
    // neighbouring pixels by the top 8 bits of the 16-bit fraction accumulator.
    const unsigned alpha = colour.a;
    const auto put = [&](int x, int y, unsigned weight) {
        PackedColor c = colour;
        c.a = std::uint8_t(weight);
        Pixel(Point(x, y), c);
    };
    Pixel(a, colour);
    const int dx = b.x - a.x, xstep = dx < 0 ? -1 : 1, adx = std::abs(dx), dy = b.y - a.y;
    int x = a.x, y = a.y;
    if (dy == 0) {
        for (int i = 0; i < adx; ++i)
            Pixel(Point(x += xstep, y), colour);
        return;
    }
    if (adx == 0) {
        for (int i = 0; i < dy; ++i)
            Pixel(Point(x, ++y), colour);
        return;
    }
    if (adx == dy) {
        for (int i = 0; i < dy; ++i)
            Pixel(Point(x += xstep, ++y), colour);
        return;
    }
    unsigned acc = 0;
    if (adx > dy) {
        // The minor step per major pixel is a 16-bit fraction; when the accumulator passes 0xFFFF
        // the minor coordinate advances by one and the fraction wraps.
        const unsigned step = unsigned((std::int64_t(dy) << 16) / adx) & 0xFFFF;
        for (int i = 0; i < adx - 1; ++i) {
            acc += step;
            if (acc > 0xFFFF) {
                acc &= 0xFFFF;
                ++y;
            }
            x += xstep;
            const unsigned w = acc >> 8;
            put(x, y, ((w ^ 254) * alpha) >> 8);
            put(x, y + 1, (w * alpha) >> 8);
        }
    } else {
        const unsigned step = unsigned((std::int64_t(adx) << 16) / dy) & 0xFFFF;
        for (int i = 0; i < dy - 1; ++i) {
            acc += step;
            if (acc > 0xFFFF) {
                acc &= 0xFFFF;
                x += xstep;
            }
            ++y;
            const unsigned w = acc >> 8;
            put(x, y, ((w ^ 254) * alpha) >> 8);
            put(x + xstep, y, (w * alpha) >> 8);
        }
    }
    Pixel(b, colour);
}

void Bitmap::Box(Rect r, PackedColor colour, int flags, const Rect& clip)
{
    const Rect k = Drawable(clip);
    if (k.IsEmpty())
        return;
    if (flags & 1) {
        const SpanFill span = (flags & 4) ? blend : fill;
        const std::int64_t x0 = std::max<std::int64_t>(r.x, k.x), y0 = std::max<std::int64_t>(r.y, k.y);
        const std::int64_t x1 = std::min(r.Right(), k.Right()), y1 = std::min(r.Bottom(), k.Bottom());
        if (r.IsEmpty() || x1 < x0 || y1 < y0)
            return;
        for (std::int64_t y = y0; y <= y1; ++y)
            span(GetPtr(Point(int(x0), int(y))), colour, int(x1 - x0 + 1), 0);
        return;
    }
    if (r.width < 1)
        return;
    // The outline is four lines that meet without overlap, the full top and bottom rows and the
    // sides between them, so a blended outline covers each pixel once.
    const int lineFlags = (flags & 4) | 1;
    // Edges past the largest int are held there; the clip cuts them anyway.
    const int right = int(std::min<std::int64_t>(r.Right(), INT32_MAX));
    const int bottom = int(std::min<std::int64_t>(r.Bottom(), INT32_MAX));
    if (r.height > 0)
        Line(Point(r.x, r.y), Point(right, r.y), colour, lineFlags, k);
    if (r.height > 1)
        Line(Point(right, bottom), Point(r.x, bottom), colour, lineFlags, k);
    if (r.height > 2) {
        const int below = int(std::min<std::int64_t>(std::int64_t(r.y) + 1, INT32_MAX));
        Line(Point(right, below), Point(right, bottom - 1), colour, lineFlags, k);
        Line(Point(r.x, bottom - 1), Point(r.x, below), colour, lineFlags, k);
    }
}

void Bitmap::Box(Rect r, PackedColor colour, int flags)
{
    Box(r, colour, flags, Rect(*this));
}

int Bitmap::LineScan(const Point& a, const Point& b, std::uint32_t colour) const
{
    // Only one coordinate walks: x when the x values differ, else y; equal points give 0 at once.
    const bool alongX = a.x != b.x;
    Point p = a;
    int& walk = alongX ? p.x : p.y;
    const int end = alongX ? b.x : b.y;
    const int step = end > walk ? 1 : -1;
    int count = 0;
    while (walk != end) {
        // count is the 1-based position of the first pixel not of the colour, counting from a and
        // stopping before b; 0 means all matched.
        ++count;
        if (Pixel(p).Value() != colour)
            return count;
        walk += step;
    }
    return 0;
}

} // namespace Qor
