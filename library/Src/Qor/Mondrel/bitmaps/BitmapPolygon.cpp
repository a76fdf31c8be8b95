// The textured convex polygon of Qor::Bitmap: texel positions interpolated
// along the edges into a table of two edge records per row, then across
// each row, every pixel taking the nearest texel through the destination's
// conversion span for the texture's format (affine, no perspective).
//
// The table holds only the rows that lie inside the destination, though
// the edges are walked through the rows above it too; edges of a
// non-convex outline that run past the table are cut at it, rows that did
// not get both records are skipped, and every texel read is held inside
// the texture, so no input reads or writes outside either bitmap.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Qor {

namespace {

struct EdgeRecord {
    float x = 0, y = 0, u = 0, v = 0;
    bool set = false;
};

struct RowRecords {
    EdgeRecord side[2];
};

// A float position rounded half up toward zero, as an int that is
// representable whatever the float held.
int Nearest(float t)
{
    const double r = std::trunc(double(t + 0.5f));
    if (!(r == r))
        return 0;
    return int(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

void Bitmap::MapPolygon(int count, const Point* points, const Bitmap& texture, const Point* texels, int uMask,
                        int vMask, bool alpha)
{
    if (Drawable(*this).IsEmpty() || count < 1 || !points || !texels || !texture.IsValid() ||
        Rect(texture).IsEmpty())
        return;
    const Blitter span = GetBlitter(texture.format, alpha);
    if (!span)
        return;
    int top = 0, bottom = 0;
    for (int i = 1; i < count; ++i) {
        if (points[i].y < points[top].y)
            top = i;
        if (points[i].y > points[bottom].y)
            bottom = i;
    }
    const std::int64_t topY = points[top].y;
    if (points[bottom].y < 0 || topY > height)
        return;
    const std::int64_t first = std::max<std::int64_t>(topY, 0);
    const std::int64_t last = std::min<std::int64_t>(points[bottom].y, height - 1);
    if (last < first)
        return;
    std::vector<RowRecords> table(std::size_t(last - first + 1));

    for (int pass = 0; pass < 2; ++pass) {
        int i = top;
        // Walk at least one edge (a single vertex is its own edge) and at
        // most once round the outline.
        for (int walked = 0; walked < count; ++walked) {
            const int j = pass == 0 ? (i + count - 1) % count : (i + 1) % count;
            const Point& p = points[i];
            const Point& q = points[j];
            const std::int64_t steps = std::llabs(std::int64_t(q.y) - p.y);
            float dx = 0, dy = 0, du = 0, dv = 0;
            if (steps > 0) {
                const long double inv = 1.0L / steps;
                dx = float((double(q.x) - p.x) * inv);
                dy = float((double(q.y) - p.y) * inv);
                du = float((double(texels[j].x) - texels[i].x) * inv);
                dv = float((double(texels[j].y) - texels[i].y) * inv);
            }
            float x = float(p.x), y = float(p.y), u = float(texels[i].x), v = float(texels[i].y);
            // Rows k = 0 .. steps stand for y = p.y + k. Those above the
            // table are walked as the kept ones are, one rounded addition
            // per row: a product in their place rounds differently and
            // moves every visible row's positions and texels. The walk
            // ends early once an addition no longer changes anything.
            const std::int64_t hidden = p.y < first ? std::min<std::int64_t>(first - p.y, steps + 1) : 0;
            std::int64_t k = 0;
            for (; k < hidden; ++k) {
                const float nx = x + dx, ny = y + dy, nu = u + du, nv = v + dv;
                if (nx == x && ny == y && nu == u && nv == v) {
                    k = hidden;
                    break;
                }
                x = nx;
                y = ny;
                u = nu;
                v = nv;
            }
            for (; k <= steps; ++k) {
                const std::int64_t row = std::int64_t(p.y) + k - first;
                if (row >= std::int64_t(table.size()))
                    break;
                table[std::size_t(row)].side[pass] = EdgeRecord{x, y, u, v, true};
                x += dx;
                y += dy;
                u += du;
                v += dv;
            }
            i = j;
            if (i == bottom)
                break;
        }
    }

    for (const RowRecords& row : table) {
        if (!row.side[0].set || !row.side[1].set)
            continue;
        const float fy = row.side[0].y;
        if (!(fy >= 0 && fy < float(height)))
            continue;
        const int y = std::min(int(fy), height - 1);
        const bool firstIsLeft = row.side[0].x < row.side[1].x;
        const EdgeRecord& l = firstIsLeft ? row.side[0] : row.side[1];
        const EdgeRecord& r = firstIsLeft ? row.side[1] : row.side[0];
        const double xl = std::floor(double(l.x)), xr = std::ceil(double(r.x));
        if (!(xl < width && xr >= 0))
            continue;
        const double n = xr - xl;
        float du = 0, dv = 0;
        if (n > 0) {
            const double inv = 1.0 / n;
            du = float((double(r.u) - l.u) * inv);
            dv = float((double(r.v) - l.v) * inv);
        }
        float u = l.u, v = l.v;
        int x = 0;
        if (xl < 0) {
            const float skip = float(-xl);
            u += skip * du;
            v += skip * dv;
        } else {
            x = int(xl);
        }
        const int end = int(std::min(xr, double(width - 1)));
        for (; x <= end; ++x) {
            const int tu = std::clamp(Nearest(u) & uMask, 0, texture.width - 1);
            const int tv = std::clamp(Nearest(v) & vMask, 0, texture.height - 1);
            span(GetPtr(Point(x, y)), texture.GetPtr(Point(tu, tv)), 1);
            u += du;
            v += dv;
        }
    }
}

} // namespace Qor
