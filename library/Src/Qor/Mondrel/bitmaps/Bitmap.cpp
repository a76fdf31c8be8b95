// Storage and pixel access of Qor::Bitmap: the geometry checks of Init, the
// selection of the span slots by format, ownership and copies, single
// pixels and clears. Sizes are worked out in 64 bits and held to kMaxBytes
// so that no row address can overflow.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include "Qor/Mondrel/bitmaps/BitmapSpans.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Qor {

Bitmap::Bitmap()
{
    // Done runs first so that every span slot starts on a Nop span and width and height are zero.
    Done();
}

Bitmap::Bitmap(const Size& size, Format f, std::uint8_t* data)
{
    Done();
    // The all-ones address only marks a description without pixels; it is compared, never read or
    // written.
    std::uint8_t* const none = reinterpret_cast<std::uint8_t*>(~std::uintptr_t(0));
    if (data == none) {
        // A description only: Init with borrowed memory never touches it.
        Init(size, 0, f, data, 0);
        // Init kept the marker as the pixel pointer; clearing it leaves the bitmap invalid while
        // size, format and pitch stay set.
        pixels = nullptr;
        return;
    }
    Init(size, 0, f, data, 0);
}

Bitmap::Bitmap(const Bitmap& source, const Rect& rect)
{
    Done();
    // An Opaque source has no bytes per pixel to copy, so it gives an empty bitmap, as an invalid
    // source does.
    if (!source.IsValid() || source.format == Opaque || rect.IsEmpty())
        return;
    // The rectangle is cut to the source: a 10 x 10 source and rect (-2, 3, 5, 20) give part (0,
    // 3), right 2 and bottom 9, so a 3 x 7 copy.
    const Point part(std::max(rect.x, 0), std::max(rect.y, 0));
    const std::int64_t right = std::min<std::int64_t>(rect.Right(), source.width - 1);
    const std::int64_t bottom = std::min<std::int64_t>(rect.Bottom(), source.height - 1);
    if (right < part.x || bottom < part.y)
        return;
    const int w = int(right - part.x + 1), h = int(bottom - part.y + 1);
    // Taking the source's pitch keeps its row order, so a negative pitch stays bottom-up; Init's
    // row check passes since w never exceeds the source width.
    Init(Size(w, h), source.pitch, source.format, nullptr, 0);
    if (!pixels)
        return;
    const std::size_t rowBytes = std::size_t(w) * bytesPerPixel;
    for (int i = 0; i < h; ++i)
        std::memcpy(GetPtr(Point(0, i)), source.GetPtr(Point(part.x, part.y + i)), rowBytes);
}

Bitmap::Bitmap(const Bitmap& other)
{
    Done();
    CopyFrom(other);
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    // Without this test Done would free the owned block before CopyFrom reads it.
    if (this != &other) {
        Done();
        CopyFrom(other);
    }
    return *this;
}

Bitmap::~Bitmap()
{
    Done();
}

void Bitmap::CopyFrom(const Bitmap& other)
{
    width = other.width;
    height = other.height;
    pitch = other.pitch;
    bytesPerPixel = other.bytesPerPixel;
    format = other.format;
    numBytes = other.numBytes;
    toPacked = other.toPacked;
    fill = other.fill;
    blend = other.blend;
    copy = other.copy;
    from565 = other.from565;
    from24 = other.from24;
    from32 = other.from32;
    from32Alpha = other.from32Alpha;
    palette = nullptr;
    // Borrowed memory, or an owner whose block is null, is shared by pointer only, so this bitmap
    // never frees it.
    if (!other.ownsPixels || !other.block) {
        pixels = other.pixels;
        ownsPixels = false;
        return;
    }
    // Owned memory is duplicated, so each bitmap releases only its own.
    block = static_cast<std::uint8_t*>(Alloc::New(numBytes));
    if (!block) {
        pixels = nullptr;
        return;
    }
    if (numBytes)
        std::memcpy(block, other.block, numBytes);
    // The offset of pixels inside the block is kept, so a bottom-up copy again starts on its last
    // row.
    pixels = block + (other.pixels - other.block);
    ownsPixels = true;
}

void Bitmap::Done()
{
    if (ownsPixels) {
        Alloc::Delete(block);
        block = nullptr;
        pixels = nullptr;
        ownsPixels = false;
    }
    if (palette) {
        Alloc::Delete(palette);
        palette = nullptr;
    }
    width = 0;
    height = 0;
    // Resetting the spans means a later Init for Bits8 or Opaque, which sets no spans, does not
    // keep those of a previous format.
    toPacked = copy = from565 = from24 = from32 = from32Alpha = Spans::Nop;
    fill = blend = Spans::NopFill;
}

void Bitmap::Init(const Size& size, int pitchIn, Format f, std::uint8_t* data, int numBytesIn)
{
    Done();
    width = size.width;
    height = size.height;
    pixels = data;
    pitch = pitchIn;
    format = f;
    numBytes = std::uint32_t(numBytesIn);
    ownsPixels = false;
    palette = nullptr;

    // Bits8 and Opaque set only the pixel size and keep the Nop spans from Done.
    switch (f) {
    case Bits8:
        bytesPerPixel = 1;
        break;
    case Rgb24:
        bytesPerPixel = 3;
        toPacked = Spans::From24ToPacked;
        fill = blend = Spans::Fill24;
        copy = Spans::Copy24;
        from565 = Spans::From565To24;
        from24 = Spans::Copy24;
        from32 = from32Alpha = Spans::PackedTo24;
        break;
    case Argb32:
    case Argb32B:
        bytesPerPixel = 4;
        toPacked = copy = from32 = Spans::Copy32;
        fill = Spans::Store32;
        blend = Spans::Blend32;
        from565 = Spans::From565ToPacked;
        from24 = Spans::From24ToPacked;
        from32Alpha = Spans::PackedOver32;
        break;
    case Rgb565:
        bytesPerPixel = 2;
        toPacked = Spans::From565ToPacked;
        fill = blend = Spans::Fill565;
        copy = from565 = Spans::Copy16;
        from24 = Spans::From24To565;
        from32 = from32Alpha = Spans::PackedTo565;
        break;
    case Opaque:
        bytesPerPixel = 0;
        break;
    }

    if (pitch == 0) {
        // The default pitch rounds a row up to a multiple of four bytes: 5 Rgb24 pixels need 15
        // bytes, and (15 + 3) & ~3 gives 16.
        const std::int64_t p = (std::int64_t(bytesPerPixel) * std::max(width, 0) + 3) & ~std::int64_t(3);
        if (p > kMaxBytes) {
            pixels = nullptr;
            return;
        }
        pitch = int(p);
    }

    std::int64_t need = 0;
    if (f != Opaque) {
        // Rows must hold their pixels, and the block must fit the cap.
        const std::int64_t rowBytes = std::abs(std::int64_t(pitch));
        // A failing check leaves pixels null, which is all IsValid tests; the product is taken in
        // 64 bits, so it cannot wrap before meeting the cap.
        if (width < 1 || height < 1 || rowBytes < std::int64_t(width) * bytesPerPixel ||
            rowBytes * height > kMaxBytes) {
            pixels = nullptr;
            return;
        }
        need = rowBytes * height;
        // A byte count of zero means exactly the rows; a larger one is kept and allocated whole,
        // and a smaller one fails.
        if (numBytesIn == 0)
            numBytes = std::uint32_t(need);
        else if (numBytesIn < need) {
            pixels = nullptr;
            return;
        }
    } else if (numBytesIn < 0) {
        pixels = nullptr;
        return;
    }

    // Only a null data pointer allocates; any other pointer is borrowed, so the caller keeps it
    // alive and frees it.
    if (!data) {
        block = static_cast<std::uint8_t*>(Alloc::New(numBytes));
        if (!block)
            return;
        ownsPixels = true;
        pixels = block;
        // With rows stored bottom-up row 0 is the last row of the block.
        if (pitch < 0 && f != Opaque)
            pixels = block + std::ptrdiff_t(height - 1) * -std::ptrdiff_t(pitch);
    }
}

// Picks this destination's span that converts from the given source format; Bits8, Opaque and
// unknown sources give null.
Bitmap::Blitter Bitmap::GetBlitter(int sourceFormat, bool alpha) const
{
    switch (sourceFormat) {
    case Rgb24:
        return from24;
    case Argb32:
    case Argb32B:
        return alpha ? from32Alpha : from32;
    case Rgb565:
        return from565;
    default:
        return nullptr;
    }
}

Rect Bitmap::Drawable(const Rect& clip) const
{
    if (!pixels || format == Opaque || width < 1 || height < 1 || clip.IsEmpty())
        return Rect();
    // Bounds are worked in 64 bits; a clip of (-5, -5, 20, 20) on a 10 x 10 bitmap gives (0, 0,
    // 10, 10).
    const std::int64_t x0 = std::max<std::int64_t>(clip.x, 0), y0 = std::max<std::int64_t>(clip.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(clip.Right(), width - 1);
    const std::int64_t y1 = std::min<std::int64_t>(clip.Bottom(), height - 1);
    if (x1 < x0 || y1 < y0)
        return Rect();
    return Rect(int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1));
}

PackedColor Bitmap::Pixel(const Point& p) const
{
    PackedColor c = PackedColor::FromValue(0xFFFFFFFFu);
    if (pixels && p.x >= 0 && p.x < width && p.y >= 0 && p.y < height)
        toPacked(&c, GetPtr(p), 1);
    return c;
}

void Bitmap::Pixel(const Point& p, PackedColor colour, const Rect& clip)
{
    const Rect k = Drawable(clip);
    // The point must lie inside the drawable rectangle, so a write never lands outside the bitmap
    // or the clip.
    if (!k.IsEmpty() && p.x >= k.x && p.x <= k.Right() && p.y >= k.y && p.y <= k.Bottom())
        fill(GetPtr(p), colour, 1, 0);
}

void Bitmap::Pixel(const Point& p, PackedColor colour)
{
    Pixel(p, colour, Rect(*this));
}

void Bitmap::Clear()
{
    if (!pixels || format == Opaque || height < 1)
        return;
    // Each row is zeroed across its whole pitch, padding included; stepping by the signed pitch
    // from pixels also walks bottom-up storage.
    const std::size_t rowBytes = std::size_t(std::abs(std::int64_t(pitch)));
    for (int y = 0; y < height; ++y)
        std::memset(pixels + std::ptrdiff_t(y) * pitch, 0, rowBytes);
}

void Bitmap::Clear(std::uint32_t colour)
{
    if (Drawable(*this).IsEmpty())
        return;
    // Each row gets one fill span of width pixels with a stride of zero.
    for (int y = 0; y < height; ++y)
        fill(GetPtr(Point(0, y)), PackedColor::FromValue(colour), width, 0);
}

} // namespace Qor
