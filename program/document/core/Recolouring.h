// Recolouring of a rectangle of a view (or of an export bitmap) from its
// shading, its mask and the colour map, and of the pixels of one mask colour
// with one colour. The shading is never changed: a region painted again takes
// its new colour rather than darkening further.
//
// A mask that does not cover the shading (missing, or of another size) is
// reported and nothing is recoloured, so no pixel is ever read outside an
// image. Rectangles are clipped to every image they touch.
#pragma once

#include "document/core/ColourMap.h"
#include "document/core/Progress.h"

#include "host/Image.h"

namespace document {

using Rect = host::Rect;

enum class ColouringResult {
    Done,
    NothingToColour,  // no destination or no shading: passed over
    MaskUnusable,     // no mask, or a mask whose size differs from the shading's
};

// `ColourSurfaceFromColourMap`: every pixel of the source rectangle, through
// the colour map by its mask colour, into the destination rectangle. Colours
// are looked up only where the mask colour changes along a row. The
// destination may be the source itself over the same rectangle: each pixel is
// read before it is written.
ColouringResult ColourSurfaceFromColourMap(host::Image* destination, Rect destinationRect, const host::Image* source,
                                           Rect sourceRect, const host::Image* mask, const ColourMap& colourMap,
                                           Progress* progress = nullptr);

// `RecolourMaskRegion`: the pixels whose mask colour is exactly `maskColour`
// take `colour`; every other pixel is left as it was. Black is never painted.
ColouringResult RecolourMaskRegion(host::Image* destination, Rect destinationRect, const host::Image* source,
                                   Rect sourceRect, const host::Image* mask, Rgb colour, Rgb maskColour,
                                   Progress* progress = nullptr);

} // namespace document
