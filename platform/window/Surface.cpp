// Blits, fills, mirrors, boxes and lines as loops over row pointers; text
// through QPainter on a QImage that shares the surface's pixels.
#include "window/Surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace window {

namespace {

// Surface pixels keep their top byte at zero. Every write path applies this mask, so that equal
// colours compare equal, for example against the source colour key.
constexpr std::uint32_t kPixelMask = 0x00FFFFFFu;

// out[i] = in[i] without its top byte, for i below count; out may be in.
void copyWithoutTopByte(std::uint32_t* out, const std::uint32_t* in, std::size_t count)
{
    // With SSE2, four pixels are handled per step using unaligned loads and stores, and the scalar
    // loop finishes the rest. For example, a count of 10 gives 8 vector pixels and 2 scalar ones.
    // Each group is loaded before it is stored, so out may equal in.
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(int(kPixelMask));
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), mask));
#endif
    for (; i < count; ++i)
        out[i] = in[i] & kPixelMask;
}

QStringList linesOf(std::string_view text)
{
    QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // "\r\n" is turned into "\n" before splitting, so both line endings give the same lines. A
    // trailing newline yields a final empty line, and empty text yields one empty line.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return all.split(QLatin1Char('\n'));
}

// One source coordinate per destination coordinate of [first, last): the
// nearest-pixel stretch of `from` onto `to`; -1 where it falls outside the
// source.
std::vector<int> stretchMap(int first, int last, int toStart, int toLength, int fromStart, int fromLength, int sourceLimit)
{
    std::vector<int> map;
    map.reserve(static_cast<std::size_t>(std::max(0, last - first)));
    for (int d = first; d < last; ++d) {
        // Integer division truncates, and the long long keeps the product from overflowing int.
        // Example: to.left 10 with width 4, from.left 0 with width 2: d=10,11 map to 0 and d=12,13
        // map to 1.
        const long long s = fromStart + static_cast<long long>(d - toStart) * fromLength / toLength;
        map.push_back(s >= 0 && s < sourceLimit ? static_cast<int>(s) : -1);
    }
    return map;
}

} // namespace

QColor qColourFromColourValue(std::uint32_t colour)
{
    // Colour values are laid out 0x00BBGGRR, with red in the low byte. For example, 0x0000FF00
    // gives pure green; the top byte is ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

std::uint32_t colourValueFromQColour(const QColor& colour)
{
    // This is the inverse of qColourFromColourValue. The QColor's alpha is dropped.
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

// Negative sizes are clamped to 0, and the fill pixel loses its top byte.
Surface::Surface(int width, int height, std::uint32_t pixel)
    : image_(std::max(0, width), std::max(0, height), pixel & kPixelMask)
{
}

Surface::Surface(host::Image image) : image_(std::move(image))
{
    // An adopted image may carry top bytes, so they are cleared in place.
    copyWithoutTopByte(image_.pixels.data(), image_.pixels.data(), image_.pixels.size());
}

void Surface::resize(int width, int height, std::uint32_t pixel)
{
    // Each row of the new image is written once: the old row where the two
    // sizes overlap, then `pixel`.
    host::Image resized;
    resized.width = std::max(0, width);
    resized.height = std::max(0, height);
    const std::size_t count = static_cast<std::size_t>(resized.width) * static_cast<std::size_t>(resized.height);
    resized.pixels.reserve(count);
    const std::uint32_t fill = pixel & kPixelMask;
    // w and h are the overlap of the two sizes. Example: shrinking 4x3 to 6x2 gives w=4, h=2, so
    // each of the 2 rows takes 4 old pixels followed by 2 fill pixels.
    const int w = std::min(resized.width, image_.width), h = std::min(resized.height, image_.height);
    // An empty image has no rows to copy from (its row pointers are null).
    for (int y = 0; w > 0 && y < h; ++y) {
        resized.pixels.insert(resized.pixels.end(), image_.row(y), image_.row(y) + w);
        resized.pixels.insert(resized.pixels.end(), static_cast<std::size_t>(resized.width - w), fill);
    }
    // Rows below the overlap are appended here, as are all rows when no columns overlap. When the
    // loop has already written every row, this call changes nothing.
    resized.pixels.resize(count, fill);
    image_ = std::move(resized);
}

void Surface::setSourceColourKey(std::optional<std::uint32_t> pixel)
{
    // The key is stored masked, so it compares equal to masked source pixels.
    sourceKey_ = pixel ? std::optional<std::uint32_t>(*pixel & kPixelMask) : std::nullopt;
}

void Surface::fill(std::uint32_t pixel)
{
    std::fill(image_.pixels.begin(), image_.pixels.end(), pixel & kPixelMask);
}

void Surface::fill(const Rect& area, std::uint32_t pixel)
{
    const int left = std::max(area.left, 0), right = std::min(area.right, width());
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, height());
    // Only an empty width needs this early return, since an empty height simply runs the loop zero
    // times.
    if (left >= right)
        return;
    for (int y = top; y < bottom; ++y)
        std::fill(row(y) + left, row(y) + right, pixel & kPixelMask);
}

BlitResult Surface::blitFast(int x, int y, const Surface& source, Rect from, bool useSourceKey)
{
    // The destination rectangle is given the size of `from`, so the blit is unscaled. It still
    // takes the per-pixel path when a key applies.
    return blit({x, y, x + from.width(), y + from.height()}, source, from, useSourceKey);
}

BlitResult Surface::blit(Rect to, const Surface& source, Rect from, bool useSourceKey)
{
    // A lost destination or source fails before anything is drawn. The source's key is used only
    // when the caller asks for it and the source has one.
    if (lost_ || source.lost_)
        return BlitResult::SurfaceLost;
    const bool keyed = useSourceKey && source.sourceKey_.has_value();
    // Surface pixels already have clear top bytes, so the unscaled path can copy them with memcpy.
    return blitPixels(to, source.image_, from, keyed ? source.sourceKey_ : std::nullopt, true);
}

BlitResult Surface::blit(Rect to, const host::Image& source, Rect from)
{
    if (lost_)
        return BlitResult::SurfaceLost;
    // A host image may carry top bytes, so its pixels are copied through the mask.
    return blitPixels(to, source, from, std::nullopt, false);
}

BlitResult Surface::blitPixels(Rect to, const host::Image& source, Rect from, std::optional<std::uint32_t> key,
                               bool topBytesClear)
{
    if (to.empty() || from.empty() || image_.empty() || source.empty())
        return BlitResult::NothingToDo;

    // A blit within one surface reads from a copy, so overlapping areas and
    // stretches never read pixels they have already written.
    host::Image copy;
    const host::Image* src = &source;
    // The copy is made only when source and destination are the same image.
    if (src == &image_) {
        copy = image_;
        src = &copy;
    }

    const int left = std::max(to.left, 0), right = std::min(to.right, width());
    const int top = std::max(to.top, 0), bottom = std::min(to.bottom, height());
    if (left >= right || top >= bottom)
        return BlitResult::NothingToDo;

    const bool unscaled = to.width() == from.width() && to.height() == from.height();
    // Only unscaled, unkeyed blits copy whole rows. A keyed unscaled blit goes through the stretch
    // loop with a one-to-one map.
    if (unscaled && !key) {
        // Clip once more to the source, then copy whole row spans.
        const int dx = from.left - to.left, dy = from.top - to.top;
        // Example: to.left -2 with from.left 0 gives dx=2 and l=0, so destination x 0 reads source
        // x 2. r stops where the source's columns run out.
        const int l = std::max(left, -dx), r = std::min(right, src->width - dx);
        const int t = std::max(top, -dy), b = std::min(bottom, src->height - dy);
        if (l >= r || t >= b)
            return BlitResult::NothingToDo;
        for (int y = t; y < b; ++y) {
            const std::uint32_t* in = src->row(y + dy) + l + dx;
            std::uint32_t* out = row(y) + l;
            if (topBytesClear)
                std::memcpy(out, in, static_cast<std::size_t>(r - l) * sizeof(std::uint32_t));
            else
                copyWithoutTopByte(out, in, static_cast<std::size_t>(r - l));
        }
        return BlitResult::Done;
    }

    // The maps cover only the clipped destination span, so xs[i] belongs to out[i] counted from
    // left.
    const std::vector<int> xs = stretchMap(left, right, to.left, to.width(), from.left, from.width(), src->width);
    const std::vector<int> ys = stretchMap(top, bottom, to.top, to.height(), from.top, from.height(), src->height);
    for (int y = top; y < bottom; ++y) {
        const int sy = ys[static_cast<std::size_t>(y - top)];
        if (sy < 0)
            continue;
        const std::uint32_t* in = src->row(sy);
        std::uint32_t* out = row(y) + left;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (xs[i] < 0)
                continue;
            // Source pixels are masked before the comparison, so a host image with top bytes still
            // matches the key. A pixel equal to the key leaves the destination pixel unchanged.
            const std::uint32_t p = in[xs[i]] & kPixelMask;
            if (!key || p != *key)
                out[i] = p;
        }
    }
    return BlitResult::Done;
}

void Surface::mirror(bool horizontal, bool vertical)
{
    // Horizontal mirroring reverses each row. Vertical mirroring swaps rows in pairs from the
    // outside in, so the middle row of an odd height stays where it is.
    if (horizontal)
        for (int y = 0; y < height(); ++y)
            std::reverse(row(y), row(y) + width());
    if (vertical)
        for (int top = 0, bottom = height() - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(row(top), row(top) + width(), row(bottom));
}

QImage Surface::asQImage()
{
    if (image_.empty())
        return {};
    // This QImage constructor uses the surface's buffer directly, so painting on it writes into
    // the surface. The QImage is only valid until the pixel vector reallocates, for example on
    // resize.
    return QImage(reinterpret_cast<uchar*>(image_.pixels.data()), width(), height(),
                  static_cast<qsizetype>(width()) * 4, QImage::Format_RGB32);
}

QImage Surface::asQImage() const
{
    if (image_.empty())
        return {};
    // Qt treats a const buffer as read-only: a painter on this image would detach to a copy and
    // leave the surface unchanged.
    return QImage(reinterpret_cast<const uchar*>(image_.pixels.data()), width(), height(),
                  static_cast<qsizetype>(width()) * 4, QImage::Format_RGB32);
}

void Surface::clearTopByte()
{
    // QPainter writes 0xFF into the top byte of RGB32 pixels, so that byte is cleared again after
    // painting.
    for (std::uint32_t& p : image_.pixels)
        p &= kPixelMask;
}

template <class Paint> void Surface::paintWithQt(const Paint& paint)
{
    if (image_.empty())
        return;
    {
        // The painter is scoped so it finishes before clearTopByte runs. With antialiasing off,
        // each touched pixel takes the ink colour exactly, not a blend of ink and background.
        QImage target = asQImage();
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        paint(painter);
    }
    clearTopByte();
}

QSize Surface::measureText(std::string_view text) const
{
    const QFontMetrics metrics(toQFont(font_));
    const QStringList lines = linesOf(text);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The width is that of the widest line, and the height is line height times line count. For
    // example, "ab\r\ncd\n" counts as 3 lines.
    return {width, metrics.height() * static_cast<int>(lines.size())};
}

void Surface::drawText(int x, int y, std::string_view text)
{
    const QColor ink = qColourFromColourValue(foreColour_);
    paintWithQt([&](QPainter& painter) {
        const QFont font = toQFont(font_);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        int lineTop = y;
        for (const QString& line : linesOf(text)) {
            if (!textTransparent_)
                painter.fillRect(x, lineTop, metrics.horizontalAdvance(line), metrics.height(),
                                 qColourFromColourValue(textBackColour_));
            painter.setPen(ink);
            // Text is drawn on the baseline at lineTop plus ascent, so y is the top of the first
            // line. Opaque text first fills each line's box with the text back colour.
            painter.drawText(QPoint(x, lineTop + metrics.ascent()), line);
            lineTop += metrics.height();
        }
    });
}

namespace {

// Writes one pixel by the draw mode, inside the image only.
struct PixelWriter {
    host::Image& image;
    DrawMode mode;
    std::uint32_t pixel;

    void operator()(int x, int y) const
    {
        // Each pixel is clipped on its own, so shapes may extend past the image edges.
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        std::uint32_t& p = image.at(x, y);
        switch (mode) {
        // Invert flips only the 24 colour bits, keeping the top byte zero. Whiteness and Blackness
        // ignore the pen pixel.
        case DrawMode::Invert: p = ~p & kPixelMask; break;
        case DrawMode::Whiteness: p = kPixelMask; break;
        case DrawMode::Blackness: p = 0; break;
        case DrawMode::CopyPen: p = pixel; break;
        }
    }
};

} // namespace

void Surface::drawBox(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // After the corners are put in order, x2 and y2 are exclusive, so a zero width or height draws
    // nothing.
    if (x1 == x2 || y1 == y2)
        return;
    if (fillStyle_ != FillStyle::Transparent) {
        // Every style other than Solid and Transparent fills with the same pattern: pixels where
        // x+y is a multiple of 8, forming diagonal lines.
        const PixelWriter put{image_, drawMode_, host::fromColourValue(fillColour_) & kPixelMask};
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (fillStyle_ == FillStyle::Solid || (x + y) % 8 == 0)
                    put(x, y);
    }
    if (penStyle_ == PenStyle::Invisible)
        return;
    const PixelWriter put{image_, drawMode_, host::fromColourValue(foreColour_) & kPixelMask};
    // Each ring of the pen is drawn one pixel further inward, stopping when the ring collapses.
    // For example, a 4x3 box with pen width 2 gets a full outer ring and an inner ring of 2
    // pixels.
    for (int ring = 0; ring < penWidth_; ++ring) {
        const int l = x1 + ring, t = y1 + ring, r = x2 - 1 - ring, b = y2 - 1 - ring;
        if (l > r || t > b)
            break;
        // Walk the outline once, clockwise, so that a dotted pen alternates
        // evenly all the way round.
        int step = 0;
        auto dot = [&](int x, int y) {
            if (penStyle_ == PenStyle::Solid || step % 2 == 0)
                put(x, y);
            ++step;
        };
        for (int x = l; x <= r; ++x) dot(x, t);
        for (int y = t + 1; y <= b; ++y) dot(r, y);
        // These guards stop a one-row or one-column ring from visiting the same pixels twice,
        // which in Invert mode would undo the first pass.
        if (b > t)
            for (int x = r - 1; x >= l; --x) dot(x, b);
        if (r > l)
            for (int y = b - 1; y > t; --y) dot(l, y);
    }
}

void Surface::drawLine(int x1, int y1, int x2, int y2)
{
    if (penStyle_ == PenStyle::Invisible)
        return;
    const PixelWriter put{image_, drawMode_, host::fromColourValue(foreColour_) & kPixelMask};
    // Bresenham; the end point itself is not drawn.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy, step = 0;
    while (x1 != x2 || y1 != y2) {
        if (penStyle_ == PenStyle::Solid || step % 2 == 0)
            put(x1, y1);
        ++step;
        const int e2 = 2 * error;
        // When both tests pass in the same step, x and y both advance, making a diagonal step.
        if (e2 >= dy) { error += dy; x1 += sx; }
        if (e2 <= dx) { error += dx; y1 += sy; }
    }
}

} // namespace window
