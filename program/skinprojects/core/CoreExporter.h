// The export of the save's bitmaps by the pixel core alone, without a
// document window: over the colour map and the layers it holds, with no
// text drawer and no progress. A save run outside the program (the save's
// tests and its benchmark) exports through it.
#pragma once

#include "skinprojects/core/SkinProjectSave.h"

#include "document/core/ColourMap.h"
#include "document/core/DecoratedExport.h"
#include "document/core/LayerRecords.h"

#include <string>

namespace skinprojects {

class CoreExporter : public BitmapExporter {
public:
    document::ExportResult SaveBMPFile(const std::string& srcpath, const std::string& tmppath,
                                       const std::string& filename, const std::string& destfile,
                                       bool saveDecoration, int* cause) override
    {
        const document::ExportRequest request{srcpath, tmppath, filename, destfile, saveDecoration, srcpath};
        return document::SaveBMPFile(request, colourMap, fonts, images, nullptr, nullptr, cause);
    }
    document::ColourMap colourMap;
    document::clsFontLayers fonts;
    document::clsImageLayers images;
};

} // namespace skinprojects
