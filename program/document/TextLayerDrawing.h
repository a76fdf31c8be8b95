// Text layers on a surface: the font a layer names, the extent of its text in
// that font (text layers carry no size of their own), and the text drawn with
// its top-left corner at a point, on an opaque box of the layer's back colour
// or transparently. The panes and the export draw texts through this one
// piece of code, so a text looks the same on screen and in the bitmap.
#pragma once

#include "document/core/LayerPlacement.h"
#include "document/core/LayerRecords.h"

#include "window/Fonts.h"
#include "window/Surface.h"

namespace document {

window::FontSpec fontOfLayer(const clsFontProperties& layer);

// Width and height in pixels of the layer's text in its font.
Extent measureTextLayer(const clsFontProperties& layer);

void drawTextLayer(window::Surface& surface, const clsFontProperties& layer, int x, int y);
void drawTextLayer(host::Image& image, const clsFontProperties& layer, int x, int y);

} // namespace document
