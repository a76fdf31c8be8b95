// Logo loading, clipping and keyed blits.
#include "document/core/LogoBlit.h"

#include "document/core/BitmapFiles.h"
#include "document/core/ViewIndex.h"
#include "document/core/WholeNumber.h"

#include "host/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace document {

namespace {

// Rectangles may come from any position (see WholeNumber.h), so their
// arithmetic is done in 64 bits and brought back into an int.
int toInt(std::int64_t value)
{
    // Values outside the int range saturate instead of wrapping: a right edge of 3000000000
    // becomes INT_MAX, so a far-off rectangle stays far off.
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

BlitRects ClipBlitRects(Rect d, Rect s, Rect b, const clsImageProperties& layer, bool turned)
{
    // The unclipped corner is kept in 64 bits because d.left and d.top are overwritten below, yet
    // the right and bottom cuts still measure from where the logo really starts.
    const std::int64_t left = d.left;
    const std::int64_t top = d.top;
    // A cut at the left or top moves the source edge by what the destination lost: d.left = -10
    // and s.left = 0 give s.left = 10 and d.left = 0; turned views keep s.left as it is.
    if (d.left < b.left) {
        if (!turned)
            s.left = toInt(s.left - left);
        d.left = 0;
    }
    if (d.top < b.top) {
        s.top = toInt(s.top - top);
        d.top = 0;
    }
    // The far edges are tested with the layer's Width and Height, not with d: with left = 90,
    // Width = 20, b.right = 100 and s.left = 0, s.right becomes 10 and d.right 100, both then 10
    // wide.
    if (double(left) + layer.Width > b.right) {
        s.right = toInt(b.right - left);
        if (d.right > b.right)
            d.right = b.right;
    }
    if (double(top) + layer.Height > b.bottom) {
        s.bottom = toInt(b.bottom - top);
        if (d.bottom > b.bottom)
            d.bottom = b.bottom;
    }
    return {d, s};
}

void blitKeyed(host::Image& destination, Rect d, const host::Image& source, Rect s)
{
    const std::int64_t dw = std::int64_t(d.right) - d.left, dh = std::int64_t(d.bottom) - d.top;
    const std::int64_t sw = std::int64_t(s.right) - s.left, sh = std::int64_t(s.bottom) - s.top;
    // Empty or inverted rectangles draw nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // No picture is that large; below it the products of the scaling fit.
    if (dw > INT_MAX || dh > INT_MAX || sw > INT_MAX || sh > INT_MAX)
        return;
    const int x0 = std::max(d.left, 0), x1 = std::min(d.right, destination.width);
    const int y0 = std::max(d.top, 0), y1 = std::min(d.bottom, destination.height);
    for (int y = y0; y < y1; ++y) {
        // Nearest-pixel scaling rounds down: d rows 0 to 100 onto s rows 0 to 50 map y = 51 to sy
        // = 25; rows landing outside the source are skipped.
        const std::int64_t sy = s.top + (std::int64_t(y) - d.top) * sh / dh;
        if (sy < 0 || sy >= source.height)
            continue;
        const std::uint32_t* in = source.row(int(sy));
        std::uint32_t* out = destination.row(y);
        for (int x = x0; x < x1; ++x) {
            const std::int64_t sx = s.left + (std::int64_t(x) - d.left) * sw / dw;
            if (sx < 0 || sx >= source.width)
                continue;
            // Only the colour bits are compared with the key and copied; the destination keeps its
            // own bits outside kRgbBits.
            const std::uint32_t p = in[sx] & kRgbBits;
            if (p != kLogoKeyPixel)
                out[x] = p | (out[x] & ~kRgbBits);
        }
    }
}

void MirrorSurface(host::Image& image, bool horizontal, bool vertical)
{
    if (image.empty())
        return;
    if (vertical)
        for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(image.row(top), image.row(top) + image.width, image.row(bottom));
    if (horizontal)
        for (int y = 0; y < image.height; ++y)
            std::reverse(image.row(y), image.row(y) + image.width);
}

std::shared_ptr<const host::Image> loadLogoSurface(const clsImageProperties& layer)
{
    const std::string path = host::normalizeSeparators(layer.path);
    auto image = readBitmapFile(host::parentFolderOf(path), host::fileNameOf(path));
    if (!image)
        return nullptr;
    // Mirroring is read as whole-number bits, so 3 mirrors both ways, which is a half turn.
    const int bits = toWhole(layer.Mirroring);
    MirrorSurface(*image, (bits & kMirrorLeftRight) != 0, (bits & kMirrorTopBottom) != 0);
    return std::make_shared<const host::Image>(std::move(*image));
}

std::shared_ptr<const host::Image> attachLogoSurface(clsImageProperties& layer)
{
    auto surface = loadLogoSurface(layer);
    if (!surface)
        return nullptr;
    layer.Width = float(surface->width);
    layer.Height = float(surface->height);
    layer.Surface = surface;
    return surface;
}

void InitImageLayers(clsImageLayers& layers)
{
    // The view loop is outer, so layers load in view index order; a layer whose DisplayView lies
    // outside 0 to kViewCount - 1 is never loaded.
    for (int view = 0; view < kViewCount; ++view)
        for (clsImageProperties& layer : layers) {
            if (layer.DisplayView != view)
                continue;
            attachLogoSurface(layer);
        }
}

Rect logoRect(double x, double y, const clsImageProperties& layer)
{
    const int left = toWhole(x);
    const int top = toWhole(y);
    return {left, top, left + toWhole(layer.Width), top + toWhole(layer.Height)};
}

void composeViewPicture(host::Image& out, const host::Image& base, const clsImageLayers& layers, int view)
{
    // The pane keeps its own size: the view is copied to its top-left corner,
    // as much of it as fits.
    const int w = std::min(out.width, base.width);
    for (int y = 0; y < std::min(out.height, base.height); ++y)
        std::copy(base.row(y), base.row(y) + w, out.row(y));
    // Logos are clipped to the base picture, not to out; blitKeyed then leaves out whatever falls
    // past out's own edges.
    const Rect bounds = Rect::of(base);
    for (const clsImageProperties& layer : layers) {
        if (layer.DisplayView != view || !layer.Surface)
            continue;
        const BlitRects r = ClipBlitRects(logoRect(layer.X, layer.Y, layer), Rect::of(*layer.Surface), bounds, layer, false);
        blitKeyed(out, r.destination, *layer.Surface, r.source);
    }
}

} // namespace document
