// Qor::Bitmap, the kernel's image in memory: a rectangle of pixels in one of
// six formats, in memory the bitmap owns or memory the caller lends it, with
// a pitch that may be negative (rows stored bottom-up). Every pixel read or
// write goes through eight span functions chosen once, when the format is
// set, so drawing code never tests the format per pixel.
//
// Invariants:
// - a bitmap is valid when `pixels` is not null; a valid bitmap of a format
//   other than Opaque has width and height of at least 1 and |pitch| of at
//   least width times bytes per pixel, and |pitch| x height bytes fit in a
//   1 GiB cap;
// - owned memory is one block of |pitch| x height bytes (or `numBytes`,
//   when larger); with a negative pitch row 0 is its last row;
// - a copy never shares owned memory: it copies the pixels into memory of
//   its own, or borrows the same memory without owning it, as its source
//   did; the palette is not carried over, since its length is not known;
// - drawing clips to the bitmap whatever clip rectangle it is given, and an
//   invalid or Opaque bitmap is never drawn on.
//
// Not locked: one thread per bitmap.
#pragma once

#include "Qor/Mondrel/values/PackedColor.h"
#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Rect.h"

#include <cstdint>

namespace Qor {

class QOR_API Bitmap {
public:
    enum Format : int { Bits8 = 0, Rgb24 = 1, Argb32 = 2, Argb32B = 3, Rgb565 = 4, Opaque = 5 };

    using Blitter = void (*)(void* destination, const void* source, int count);
    using SpanFill = void (*)(void* destination, PackedColor colour, int count, int stride);

    struct ScanLine {
        std::int32_t left = 0;
        std::int32_t right = 0;
    };
    struct ScanTable {
        std::int32_t top = 0;
        std::int32_t count = 0;
        ScanLine* lines = nullptr;
    };

    // Size of the largest pixel block a bitmap takes or accepts.
    static constexpr std::int64_t kMaxBytes = std::int64_t(1) << 30;

    Bitmap();
    // With data null the bitmap allocates; with data the all-ones address
    // it keeps size, format and pitch but no pixels.
    Bitmap(const Size& size, Format format, std::uint8_t* data);
    // Owns a copy of the part of `rect` that lies inside the source.
    Bitmap(const Bitmap& source, const Rect& rect);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap();

    void Init(const Size& size, int pitch, Format format, std::uint8_t* data, int numBytes);
    void Done();

    bool IsValid() const { return pixels != nullptr; }
    Format GetFormat() const { return format; }
    unsigned long GetNumBytes() const { return numBytes; }
    std::uint8_t* GetPtr() const { return pixels; }
    unsigned long GetPitch() const { return static_cast<unsigned long>(static_cast<long>(pitch)); }
    unsigned long GetBytesPerPixel() const { return bytesPerPixel; }
    PackedColor* GetPalette() const { return palette; }
    std::uint8_t* GetPtr(const Point& p) const
    {
        return pixels + std::ptrdiff_t(p.y) * pitch + std::ptrdiff_t(p.x) * bytesPerPixel;
    }
    std::int32_t Width() const { return width; }
    std::int32_t Height() const { return height; }
    int Pitch() const { return pitch; }
    operator Rect() const { return Rect(0, 0, width, height); }
    unsigned CalcPitch(unsigned w) const { return (bytesPerPixel * w + 3) & ~3u; }

    // Reads outside the bitmap give 0xFFFFFFFF.
    PackedColor Pixel(const Point& p) const;
    void Pixel(const Point& p, PackedColor colour, const Rect& clip);
    void Pixel(const Point& p, PackedColor colour);
    void BlendPixel(const Point& p, PackedColor colour, const Rect& clip) { Pixel(p, colour, clip); }
    void BlendPixel(const Point& p, PackedColor colour) { Pixel(p, colour); }
    void Clear();
    void Clear(std::uint32_t colour);

    // Blits: this bitmap is the destination.
    void Image(const Bitmap& source, const Point& at, const Rect& sourceRect, int flags, const Rect& clip);
    void Image(const Bitmap& source, const Point& at, const Rect& sourceRect, int flags);
    void Image(const Bitmap& source, const Point& at, int flags);
    void CopyImage(const Bitmap& source, const Point& at, const Rect& sourceRect, int flags, const Rect& clip);
    void CopyImage(const Bitmap& source, const Point& at, const Rect& sourceRect, int flags);
    void CopyImage(const Bitmap& source, const Point& at, int flags);
    // Tiles `tile` of the source over `target`, aligned to its top-left.
    void Image(const Bitmap& source, const Rect& target, const Rect& tile, int flags, const Rect& clip);

    // Lines and boxes; flags: 1 filled box, 2 antialiased line, 4 blend.
    void Line(Point a, Point b, PackedColor colour, int flags, const Rect& clip);
    void Line(Point a, Point b, PackedColor colour, int flags);
    void Box(Rect r, PackedColor colour, int flags, const Rect& clip);
    void Box(Rect r, PackedColor colour, int flags);
    int LineScan(const Point& a, const Point& b, std::uint32_t colour) const;

    // Affine textured convex polygon.
    void MapPolygon(int count, const Point* points, const Bitmap& texture, const Point* texels, int uMask, int vMask,
                    bool alpha);

    // Tone operations.
    void GrayScale(const Rect& r, bool stipple, const Rect& clip);
    void GrayScale(const Rect& r, const Rect& clip) { GrayScale(r, false, clip); }
    void GrayScale(const Rect& r, bool stipple) { GrayScale(r, stipple, Rect(*this)); }
    void GrayScale(const Rect& r) { GrayScale(r, false, Rect(*this)); }
    void Stipple(const Rect& r, PackedColor colour, const Rect& clip);
    void Colorize(PackedColor colour);
    bool SetTransparency(float factor);

    // Triangles (flags 0 outline, 1 filled, 2 antialiased outline, 3 filled
    // with antialiased edges) and circles (bit 0 filled, bit 1 antialiased).
    void Triangle(Point a, Point b, Point c, PackedColor colour, int flags, const Rect& clip);
    void Triangle(Point a, Point b, Point c, PackedColor colour, int flags);
    void Circle(Point centre, int radius, PackedColor colour, int flags, const Rect& clip);
    void Circle(Point centre, int radius, PackedColor colour, int flags);

protected:
    Blitter GetBlitter(int sourceFormat, bool alpha) const;

    static std::uint8_t R16(std::uint32_t w) { return (w >> 11) & 31; }
    static std::uint8_t G16(std::uint32_t w) { return (w >> 5) & 63; }
    static std::uint8_t B16(std::uint32_t w) { return w & 31; }
    static std::uint8_t R15(std::uint32_t w) { return (w >> 10) & 31; }
    static std::uint8_t G15(std::uint32_t w) { return (w >> 5) & 31; }
    static std::uint8_t B15(std::uint32_t w) { return w & 31; }

    void ClipLine(Point& a, Point& b, Rect clip) const;
    void AntialiasedLine(Point a, Point b, PackedColor colour, Rect unused);

    static void Sort(Point& a, Point& b, Point& c);
    void TraceLine(Point a, Point b, ScanLine* lines, bool side) const;
    void TraceLineAlpha(Point a, Point b, PackedColor colour, ScanLine* lines, bool side);
    void Fill(const ScanTable* table, PackedColor colour);
    void DrawCirclePoints(Point c, int x, int y, PackedColor colour, Rect clip);
    void DrawHLine(std::int64_t x1, std::int64_t x2, std::int64_t y, PackedColor colour, Rect clip);
    void DrawCircleLines(Point c, int x, int y, PackedColor colour, bool& last, Rect clip);

    // The clip rectangle cut down to the bitmap; empty for an invalid or
    // Opaque bitmap, so that callers can stop on IsEmpty alone.
    Rect Drawable(const Rect& clip) const;
    void Blit(const Bitmap& source, Point at, const Rect& sourceRect, const Rect& clip, bool alpha);
    void FillClippedTriangle(Point a, Point b, Point c, PackedColor colour, const Rect& clip);

private:
    void CopyFrom(const Bitmap& other);

    std::int32_t width = 0;
    std::int32_t height = 0;
    PackedColor* palette = nullptr;
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint32_t bytesPerPixel = 0;
    Format format = Bits8;
    bool ownsPixels = false;
    Blitter toPacked;
    SpanFill fill;
    SpanFill blend;
    Blitter copy;
    Blitter from565;
    Blitter from24;
    Blitter from32;
    Blitter from32Alpha;
    std::uint32_t numBytes = 0;
    // Start of the owned block (differs from `pixels` when the pitch is
    // negative); null when nothing is owned.
    std::uint8_t* block = nullptr;
};

} // namespace Qor
