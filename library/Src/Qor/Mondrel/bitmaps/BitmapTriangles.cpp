// Triangles and circles of Qor::Bitmap. Filled triangles go through a scan
// table: each edge is traced into per-row left and right ends, then every
// row is one fill span. A triangle wholly inside the clip is traced edge by
// edge; one that is not is worked out only for its visible rows, each end
// taken from the same integer edge formula and cut to the clip, so that the
// clipped triangle is exactly the unclipped one restricted to the clip and
// the table never holds more rows than the clip. Circles use the midpoint
// algorithm with eight-way symmetry, decision terms in 64 bits.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Qor {

namespace {

// x of the edge p-q (p.y <= q.y) on row y, as the edge tracer records it:
// p.x + sign(dx) * floor(i * |dx| / dy) for i = y - p.y.
std::int64_t EdgeX(const Point& p, const Point& q, std::int64_t y)
{
    const std::int64_t dy = std::int64_t(q.y) - p.y;
    if (dy == 0)
        return p.x;
    const std::int64_t dx = std::int64_t(q.x) - p.x;
    const __int128 step = (__int128(y - p.y) * (dx < 0 ? -dx : dx)) / dy;
    return p.x + (dx < 0 ? -std::int64_t(step) : std::int64_t(step));
}

// How far outside the bitmap a vertex may lie for an antialiased rim to be
// drawn on a triangle that the clip cuts.
constexpr int kRimReach = 4096;

bool Inside(const Point& p, const Rect& k)
{
    return p.x >= k.x && p.x <= k.Right() && p.y >= k.y && p.y <= k.Bottom();
}

} // namespace

void Bitmap::Sort(Point& a, Point& b, Point& c)
{
    if (b.y < a.y)
        std::swap(a, b);
    if (c.y < a.y)
        std::swap(a, c);
    if (c.y < b.y)
        std::swap(b, c);
}

void Bitmap::TraceLine(Point a, Point b, ScanLine* lines, bool side) const
{
    const int dy = b.y - a.y;
    auto at = [&](int i) -> std::int32_t& { return side ? lines[i].right : lines[i].left; };
    if (dy == 0) {
        at(0) = a.x;
        return;
    }
    const int dx = b.x - a.x, xstep = dx > 0 ? 1 : dx < 0 ? -1 : 0, adx = std::abs(dx);
    int x = a.x, error = 0;
    for (int i = 0; i <= dy; ++i) {
        at(i) = x;
        error += adx;
        while (error >= dy) {
            error -= dy;
            x += xstep;
        }
    }
}

void Bitmap::TraceLineAlpha(Point a, Point b, PackedColor colour, ScanLine* lines, bool side)
{
    auto at = [&](int i) -> std::int32_t& { return side ? lines[i].right : lines[i].left; };
    const unsigned alpha = colour.a;
    const auto border = [&](int x, int y, unsigned acc, unsigned mask) {
        PackedColor c = colour;
        c.a = std::uint8_t(((((acc >> 8) ^ mask) & 0xFF) * alpha) >> 8);
        Pixel(Point(x, y), c);
    };
    at(0) = a.x;
    const int dx = b.x - a.x, xstep = dx < 0 ? -1 : 1, adx = std::abs(dx), dy = b.y - a.y;
    if (dy == 0) {
        if (adx > 0)
            at(1) = b.x;
        return;
    }
    if (adx == 0 || adx == dy) {
        for (int i = 1; i <= dy; ++i)
            at(i) = a.x + (adx == 0 ? 0 : i * xstep);
        return;
    }
    const bool xMajor = adx > dy;
    const bool heavy = xstep > 0 ? (xMajor ? side : !side) : (xMajor ? !side : side);
    const unsigned mask = heavy ? 254 : 0;
    int x = a.x;
    unsigned acc = 0;
    if (!xMajor) {
        const unsigned step = unsigned((std::int64_t(adx) << 16) / dy) & 0xFFFF;
        for (int i = 1; i < dy; ++i) {
            acc += step;
            if (acc > 0xFFFF) {
                acc &= 0xFFFF;
                x += xstep;
            }
            at(i) = x;
            border(side ? x + 1 : x - 1, a.y + i, acc, mask);
        }
        at(dy) = x;
        return;
    }
    const unsigned step = unsigned((std::int64_t(dy) << 16) / adx) & 0xFFFF;
    int r = 1, y = a.y;
    for (int i = 0; i < adx - 1; ++i) {
        acc += step;
        if (acc > 0xFFFF) {
            acc &= 0xFFFF;
            // The row limit only guards the table; the step never passes it.
            if (r < dy)
                at(r) = x;
            ++r;
            ++y;
        }
        x += xstep;
        if (!side && xstep > 0)
            border(x - 1, y + 1, acc, mask);
        else if (side && xstep < 0)
            border(x + 1, y + 1, acc, mask);
        else
            border(x, y, acc, mask);
    }
    at(std::min(r, dy)) = x;
}

void Bitmap::Fill(const ScanTable* table, PackedColor colour)
{
    if (format == Opaque || !pixels)
        return;
    for (int i = 0; i < table->count; ++i) {
        const ScanLine& l = table->lines[i];
        if (l.right >= l.left)
            fill(GetPtr(Point(l.left, table->top + i)), colour, l.right - l.left + 1, 0);
    }
}

void Bitmap::FillClippedTriangle(Point a, Point b, Point c, PackedColor colour, const Rect& k)
{
    // a, b, c sorted by y and not on one line; k inside the bitmap.
    const __int128 area = __int128(std::int64_t(c.x) - a.x) * (std::int64_t(b.y) - a.y) -
                              __int128(std::int64_t(c.y) - a.y) * (std::int64_t(b.x) - a.x);
    const bool longIsRight = area > 0;
    const std::int64_t top = std::max<std::int64_t>(a.y, k.y), bottom = std::min<std::int64_t>(c.y, k.Bottom());
    if (bottom < top)
        return;
    std::vector<ScanLine> lines(std::size_t(bottom - top + 1));
    for (std::int64_t y = top; y <= bottom; ++y) {
        const std::int64_t longX = EdgeX(a, c, y);
        const std::int64_t shortX = y < b.y ? EdgeX(a, b, y) : EdgeX(b, c, y);
        std::int64_t left = longIsRight ? shortX : longX, right = longIsRight ? longX : shortX;
        left = std::max<std::int64_t>(left, k.x);
        right = std::min<std::int64_t>(right, k.Right());
        ScanLine& l = lines[std::size_t(y - top)];
        l.left = int(std::min<std::int64_t>(left, INT32_MAX));
        l.right = right < left ? l.left - 1 : int(right);
    }
    const ScanTable table{int(top), int(lines.size()), lines.data()};
    Fill(&table, colour);
}

void Bitmap::Triangle(Point a, Point b, Point c, PackedColor colour, int flags, const Rect& clip)
{
    const Rect k = Drawable(clip);
    if (k.IsEmpty())
        return;
    if (flags == 0 || flags == 2) {
        Line(a, b, colour, flags, k);
        Line(b, c, colour, flags, k);
        Line(c, a, colour, flags, k);
        return;
    }
    if (flags != 1 && flags != 3)
        return;
    Sort(a, b, c);
    const __int128 area = __int128(std::int64_t(c.x) - a.x) * (std::int64_t(b.y) - a.y) -
                              __int128(std::int64_t(c.y) - a.y) * (std::int64_t(b.x) - a.x);
    if (area == 0) {
        Line(a, c, colour, (flags & 2) | 1, k);
        return;
    }
    if (!(Inside(a, k) && Inside(b, k) && Inside(c, k))) {
        // The antialiased rim is traced over the whole edges, so only for
        // triangles near enough to the bitmap for that to stay cheap.
        const auto near = [this](const Point& p) {
            return p.x >= -kRimReach && p.x < width + kRimReach && p.y >= -kRimReach && p.y < height + kRimReach;
        };
        if (flags == 3 && near(a) && near(b) && near(c)) {
            std::vector<ScanLine> rim(std::size_t(c.y - a.y + 2));
            const bool side = area > 0;
            TraceLineAlpha(a, c, colour, rim.data(), side);
            TraceLineAlpha(a, b, colour, rim.data(), !side);
            TraceLineAlpha(b, c, colour, rim.data() + (b.y - a.y), !side);
        }
        FillClippedTriangle(a, b, c, colour, k);
        return;
    }
    const bool side = area > 0;
    // One spare row: a horizontal edge of the antialiased tracer records
    // its far end one row down.
    std::vector<ScanLine> lines(std::size_t(c.y - a.y + 2));
    ScanLine* const rows = lines.data();
    TraceLine(a, c, rows, side);
    TraceLine(a, b, rows, !side);
    TraceLine(b, c, rows + (b.y - a.y), !side);
    if (flags == 3) {
        TraceLineAlpha(a, c, colour, rows, side);
        TraceLineAlpha(a, b, colour, rows, !side);
        TraceLineAlpha(b, c, colour, rows + (b.y - a.y), !side);
    }
    const ScanTable table{a.y, c.y - a.y + 1, rows};
    Fill(&table, colour);
}

void Bitmap::Triangle(Point a, Point b, Point c, PackedColor colour, int flags)
{
    Triangle(a, b, c, colour, flags, Rect(*this));
}

void Bitmap::DrawHLine(std::int64_t x1, std::int64_t x2, std::int64_t y, PackedColor colour, Rect k)
{
    if (y < k.y || y > k.Bottom())
        return;
    const std::int64_t xs = std::max<std::int64_t>(x1, k.x), xe = std::min<std::int64_t>(x2, k.Right());
    if (xs <= xe)
        fill(GetPtr(Point(int(xs), int(y))), colour, int(xe - xs + 1), 0);
}

void Bitmap::DrawCirclePoints(Point c, int x, int y, PackedColor colour, Rect k)
{
    const std::int64_t cx = c.x, cy = c.y;
    const std::int64_t pts[8][2] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                                    {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
    for (const auto& p : pts)
        if (p[0] >= k.x && p[0] <= k.Right() && p[1] >= k.y && p[1] <= k.Bottom())
            fill(GetPtr(Point(int(p[0]), int(p[1]))), colour, 1, 0);
}

void Bitmap::DrawCircleLines(Point c, int x, int y, PackedColor colour, bool& last, Rect k)
{
    if (last) {
        DrawHLine(std::int64_t(c.x) - x + 1, std::int64_t(c.x) + x - 1, std::int64_t(c.y) + y + 1, colour, k);
        DrawHLine(std::int64_t(c.x) - x + 1, std::int64_t(c.x) + x - 1, std::int64_t(c.y) - y - 1, colour, k);
    }
    DrawHLine(std::int64_t(c.x) - y, std::int64_t(c.x) + y, std::int64_t(c.y) + x, colour, k);
    DrawHLine(std::int64_t(c.x) - y, std::int64_t(c.x) + y, std::int64_t(c.y) - x, colour, k);
    last = false;
}

void Bitmap::Circle(Point centre, int r, PackedColor colour, int flags, const Rect& clip)
{
    const Rect k = Drawable(clip);
    if (k.IsEmpty())
        return;
    if (std::int64_t(centre.x) + r < k.x || std::int64_t(centre.x) - r > k.Right() ||
        std::int64_t(centre.y) + r < k.y || std::int64_t(centre.y) - r > k.Bottom())
        return;
    const bool filled = flags & 1, smooth = flags & 2;
    const unsigned alpha = colour.a;
    const Rect whole = *this;
    // The antialiased rim is clipped to the bitmap only.
    const auto weighted = [&](double w) {
        PackedColor p = colour;
        p.a = std::uint8_t(std::clamp(std::trunc(alpha * w), 0.0, 255.0));
        return p;
    };
    std::int64_t d = 1 - std::int64_t(r), dE = 3, dSE = 5 - 2 * std::int64_t(r);
    int x = 0, y = r;
    bool last = false;
    if (smooth) {
        PackedColor p = colour;
        p.a = std::uint8_t(alpha >> 1);
        if (!filled)
            DrawCirclePoints(centre, 0, r, p, whole);
        if (r < INT32_MAX)
            DrawCirclePoints(centre, 0, r + 1, p, whole);
    } else if (!filled) {
        DrawCirclePoints(centre, 0, r, colour, k);
    }
    if (r > 0) {
        while (y > x) {
            if (d < 0) {
                d += dE;
                dSE += 2;
            } else {
                d += dSE;
                dSE += 4;
                --y;
                last = x < y;
            }
            dE += 2;
            ++x;
            if (smooth) {
                const double dist = std::sqrt(double(x) * x + double(y) * y) + 0.5 - r;
                if (!filled)
                    DrawCirclePoints(centre, x, y, weighted(dist), whole);
                DrawCirclePoints(centre, x, y + 1, weighted(1 - dist), whole);
            }
            if (filled)
                DrawCircleLines(centre, x, y, colour, last, k);
            else if (!smooth)
                DrawCirclePoints(centre, x, y, colour, k);
        }
    }
    if (filled)
        DrawHLine(std::int64_t(centre.x) - r, std::int64_t(centre.x) + r, centre.y, colour, k);
}

void Bitmap::Circle(Point centre, int radius, PackedColor colour, int flags)
{
    Circle(centre, radius, colour, flags, Rect(*this));
}

} // namespace Qor
