// Logos on a picture: loading a logo bitmap mirrored as its layer says,
// clipping a blit to a bounding rectangle, and blitting with magenta (red 255,
// green 0, blue 255) as the transparent colour. Only pure magenta is
// transparent.
//
// Clipping keeps the system's rule for turned views: the source keeps its left
// edge, so a blit cut at the left squeezes the whole logo into the part that
// remains. The blit therefore stretches whenever the two rectangles differ in
// size, and it never reaches outside either image. Any rectangles are
// taken, however far off the picture; their arithmetic cannot overflow.
#pragma once

#include "document/core/LayerRecords.h"
#include "document/core/Recolouring.h"

#include "host/Image.h"

#include <memory>

namespace document {

constexpr std::uint32_t kLogoKeyPixel = 0x00FF00FFu;

struct BlitRects {
    Rect destination;
    Rect source;
};

// `ClipBlitRects`: cuts the blit of `layer` at the bounds, which start at (0, 0).
BlitRects ClipBlitRects(Rect destination, Rect source, Rect bounds, const clsImageProperties& layer, bool turned);

// Copies `source` rectangle `s` onto `destination` rectangle `d`, leaving out
// magenta pixels; stretched (nearest pixel) when the sizes differ.
void blitKeyed(host::Image& destination, Rect d, const host::Image& source, Rect s);

// `MirrorSurface`: in place; both flags turn the picture by 180 degrees.
void MirrorSurface(host::Image& image, bool horizontal, bool vertical);
inline void turnHalf(host::Image& image) { MirrorSurface(image, true, true); }

// The logo bitmap of a layer from its `path`, mirrored by its `Mirroring`
// bits; null when the file is missing or not a bitmap.
std::shared_ptr<const host::Image> loadLogoSurface(const clsImageProperties& layer);

// Loads the layer's bitmap and gives the layer its `Surface`, `Width` and
// `Height` from it; null, and the layer unchanged, when it cannot be loaded.
std::shared_ptr<const host::Image> attachLogoSurface(clsImageProperties& layer);

// `InitImageLayers`: for each view in index order, each logo layer shown on
// it gets its `Surface`, `Width` and `Height` from its bitmap; a layer whose
// bitmap cannot be loaded keeps what it had.
void InitImageLayers(clsImageLayers& layers);

// The destination rectangle of a logo with its corner at (x, y).
Rect logoRect(double x, double y, const clsImageProperties& layer);

// The picture of a pane before its texts: `base` copied onto `out` (which
// keeps its size) with the logos of `view` blitted in list order, clipped to
// the view.
void composeViewPicture(host::Image& out, const host::Image& base, const clsImageLayers& layers, int view);

} // namespace document
