// Blits of Qor::Bitmap: the compositing Image, the replacing CopyImage and
// tiling. The destination's conversion span for the source's format does
// the pixel work, one call per row. Every blit writes only inside the clip
// cut down to the destination and reads only inside the source; a blit of
// a bitmap onto itself goes through a copy of the source area when the
// two areas overlap.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include <algorithm>

namespace Qor {

namespace {

Rect Intersect(const Rect& p, const Rect& q)
{
    const std::int64_t x0 = std::max(p.x, q.x), y0 = std::max(p.y, q.y);
    const std::int64_t x1 = std::min(p.Right(), q.Right()), y1 = std::min(p.Bottom(), q.Bottom());
    if (x1 < x0 || y1 < y0)
        return Rect(int(x0), int(y0), 0, 0);
    return Rect(int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1));
}

} // namespace

void Bitmap::Blit(const Bitmap& source, Point at, const Rect& sourceRect, const Rect& clip, bool alpha)
{
    const Rect k = Drawable(clip);
    if (k.IsEmpty() || !source.IsValid() || sourceRect.IsEmpty())
        return;
    const Blitter convert = GetBlitter(source.format, alpha);
    if (!convert)
        return;
    const Rect s = Intersect(sourceRect, Rect(source));
    if (s.IsEmpty())
        return;
    if (!alpha) {
        // The pixels of R that exist land where R would put them.
        at.x = int(std::clamp<std::int64_t>(std::int64_t(at.x) + s.x - sourceRect.x, INT32_MIN, INT32_MAX));
        at.y = int(std::clamp<std::int64_t>(std::int64_t(at.y) + s.y - sourceRect.y, INT32_MIN, INT32_MAX));
    }
    const Rect d = Intersect(Rect(at.x, at.y, alpha ? sourceRect.width : s.width, alpha ? sourceRect.height : s.height), k);
    if (d.IsEmpty())
        return;
    const std::int64_t dx = std::int64_t(d.x) - at.x, dy = std::int64_t(d.y) - at.y;
    const std::int64_t cols = std::min<std::int64_t>(d.width, s.width - dx);
    const std::int64_t rows = std::min<std::int64_t>(d.height, s.height - dy);
    if (cols < 1 || rows < 1)
        return;
    const Point from(int(s.x + dx), int(s.y + dy));

    if (&source == this && Intersect(Rect(from.x, from.y, int(cols), int(rows)), Rect(d.x, d.y, int(cols), int(rows))).width > 0) {
        const Bitmap area(source, Rect(from.x, from.y, int(cols), int(rows)));
        if (area.IsValid())
            Blit(area, Point(d.x, d.y), Rect(area), clip, alpha);
        return;
    }
    for (std::int64_t i = 0; i < rows; ++i)
        convert(GetPtr(Point(d.x, int(d.y + i))), source.GetPtr(Point(from.x, int(from.y + i))), int(cols));
}

void Bitmap::Image(const Bitmap& source, const Point& at, const Rect& sourceRect, int, const Rect& clip)
{
    Blit(source, at, sourceRect, clip, true);
}

void Bitmap::Image(const Bitmap& source, const Point& at, const Rect& sourceRect, int flags)
{
    Image(source, at, sourceRect, flags, Rect(*this));
}

void Bitmap::Image(const Bitmap& source, const Point& at, int flags)
{
    Image(source, at, Rect(source), flags, Rect(*this));
}

void Bitmap::CopyImage(const Bitmap& source, const Point& at, const Rect& sourceRect, int, const Rect& clip)
{
    Blit(source, at, sourceRect, clip, false);
}

void Bitmap::CopyImage(const Bitmap& source, const Point& at, const Rect& sourceRect, int flags)
{
    CopyImage(source, at, sourceRect, flags, Rect(*this));
}

void Bitmap::CopyImage(const Bitmap& source, const Point& at, int flags)
{
    CopyImage(source, at, Rect(source), flags, Rect(*this));
}

void Bitmap::Image(const Bitmap& source, const Rect& target, const Rect& tile, int flags, const Rect& clip)
{
    if (tile.IsEmpty() || !source.IsValid() || !GetBlitter(source.format, true))
        return;
    const Rect c = Intersect(target, Drawable(clip));
    if (c.IsEmpty())
        return;
    // Tiles stay aligned to the target's corner: the first column and row
    // of tiles are those that reach the clipped area.
    const std::int64_t w = tile.width, h = tile.height;
    std::int64_t x0 = target.x, y0 = target.y;
    if (x0 + w < c.x)
        x0 += (c.x - w - x0 + w - 1) / w * w;
    if (y0 + h < c.y)
        y0 += (c.y - h - y0 + h - 1) / h * h;
    std::int64_t x = x0;
    for (; x < c.x + w; x += w)
        for (std::int64_t y = y0; y < std::int64_t(c.y) + c.height; y += h)
            Image(source, Point(int(x), int(y)), tile, flags, c);
    // The rest of each row repeats the composited columns, period w.
    if (x < std::int64_t(c.x) + c.width) {
        for (int row = c.y; row <= c.Bottom(); ++row)
            for (std::int64_t col = x; col <= c.Right(); ++col)
                copy(GetPtr(Point(int(col), row)), GetPtr(Point(int(col - w), row)), 1);
    }
}

} // namespace Qor
