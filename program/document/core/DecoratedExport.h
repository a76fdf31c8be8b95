// The export of a decorated bitmap ("main", "preview", "consist"): the base
// skin's shading bitmap recoloured through the template's mask and the colour
// map, optionally with every logo and then every text layer drawn where its
// view lies inside the bitmap, written as a BMP file.
//
// A view held turned is drawn into by turning the bitmap by 180 degrees,
// drawing at the unturned place and turning it back. Layers without a view
// belong to no place in the bitmap and are left out. Texts need fonts, so the
// caller draws them through `TextDrawer`; everything else happens here.
#pragma once

#include "document/core/ColourMap.h"
#include "document/core/LayerRecords.h"
#include "document/core/Progress.h"

#include "host/Image.h"

#include <functional>
#include <string>

namespace document {

struct ExportRequest {
    std::string srcpath;      // folder of filename + ".bmp"
    std::string tmppath;      // folder of filename + "_mask.bmp"
    std::string filename;     // "main", "preview" or "consist"
    std::string destfile;     // folder of the result filename + ".bmp"
    bool saveDecoration = true;
    std::string placementFolder;  // the base skin's folder, for "left.txt" to "right.txt"
};

enum class ExportResult {
    Written,
    NoShading,     // no shading bitmap of that name: nothing written
    MaskUnusable,  // mask missing or of another size: nothing written
    WriteFailed,
    PlacementUnreadable,  // a drawn layer's view placement file stands but cannot be read: nothing written
};

// Draws one text layer with its top-left corner at (x, y) of `image`.
using TextDrawer = std::function<void(host::Image& image, const clsFontProperties& layer, int x, int y)>;

// The composed bitmap without writing it; the logo layers drawn get their
// `Surface` rebuilt on the way.
ExportResult composeDecoratedBitmap(const ExportRequest& request, const ColourMap& colourMap,
                                    const clsFontLayers& fontLayers, clsImageLayers& imageLayers,
                                    const TextDrawer& drawText, Progress* progress, host::Image& out);

// `SaveBMPFile`: composes and writes destfile + filename + ".bmp" (24-bit,
// replacing an existing file). When the file cannot be written (WriteFailed)
// `cause` receives why, as the host's writer gave it (ENOSPC: the disk is
// full); 0 for every other result.
ExportResult SaveBMPFile(const ExportRequest& request, const ColourMap& colourMap, const clsFontLayers& fontLayers,
                         clsImageLayers& imageLayers, const TextDrawer& drawText, Progress* progress,
                         int* cause = nullptr);

} // namespace document
