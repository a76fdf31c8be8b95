// Composition and writing of the decorated export bitmaps.
#include "document/core/DecoratedExport.h"

#include "document/core/BitmapFiles.h"
#include "document/core/LogoBlit.h"
#include "document/core/Recolouring.h"
#include "document/core/ViewIndex.h"
#include "document/core/ViewPlacement.h"
#include "document/core/WholeNumber.h"

#include "host/Bmp.h"
#include "host/Paths.h"

#include <optional>
#include <utility>

namespace document {

namespace {

void drawLogos(host::Image& image, const ExportRequest& request, clsImageLayers& layers, Progress* progress)
{
    if (layers.Count() == 0)
        return;
    if (progress)
        progress->show(int(layers.Count()), ProgressCaption::ExportingLogos, kNoView, request.filename);
    const Rect bounds = Rect::of(image);
    int done = 0;
    for (clsImageProperties& layer : layers) {
        if (progress)
            progress->update(++done);
        if (!isView(layer.DisplayView))
            continue;
        const auto surface = attachLogoSurface(layer);
        if (!surface)
            continue;
        const ViewPlacement at = ReadViewPlacement(request.placementFolder, layer.DisplayView);
        const Rect d = logoRect(layer.X + at.x, layer.Y + at.y, layer);
        const BlitRects r = ClipBlitRects(d, Rect::of(*surface), bounds, layer, at.turned);
        if (at.turned)
            turnHalf(image);
        blitKeyed(image, r.destination, *surface, r.source);
        if (at.turned)
            turnHalf(image);
    }
}

void drawTexts(host::Image& image, const ExportRequest& request, const clsFontLayers& layers,
               const TextDrawer& drawText, Progress* progress)
{
    if (layers.Count() == 0 || !drawText)
        return;
    if (progress) {
        progress->hide();
        progress->show(int(layers.Count()), ProgressCaption::ExportingText, kNoView, request.filename);
    }
    int done = 0;
    for (const clsFontProperties& layer : layers) {
        if (progress)
            progress->update(++done);
        if (!isView(layer.DisplayView))
            continue;
        const ViewPlacement at = ReadViewPlacement(request.placementFolder, layer.DisplayView);
        if (at.turned)
            turnHalf(image);
        drawText(image, layer, toWhole(layer.X + at.x), toWhole(layer.Y + at.y));
        if (at.turned)
            turnHalf(image);
    }
}

} // namespace

ExportResult composeDecoratedBitmap(const ExportRequest& request, const ColourMap& colourMap,
                                    const clsFontLayers& fontLayers, clsImageLayers& imageLayers,
                                    const TextDrawer& drawText, Progress* progress, host::Image& out)
{
    auto shading = readBitmapFile(request.srcpath, request.filename + ".bmp");
    if (!shading || shading->empty())
        return ExportResult::NoShading;
    const auto mask = readBitmapFile(request.tmppath, request.filename + "_mask.bmp");

    if (progress)
        progress->show(shading->height, ProgressCaption::ColoringBitmap, kNoView, request.filename);
    // The shading read here is this export's own: it is recoloured where it
    // lies, each pixel read before it is written.
    out = std::move(*shading);
    const Rect all = Rect::of(out);
    const ColouringResult coloured =
        ColourSurfaceFromColourMap(&out, all, &out, all, mask ? &*mask : nullptr, colourMap, progress);
    if (coloured == ColouringResult::MaskUnusable) {
        if (progress)
            progress->hide();
        return ExportResult::MaskUnusable;
    }
    if (request.saveDecoration) {
        drawLogos(out, request, imageLayers, progress);
        drawTexts(out, request, fontLayers, drawText, progress);
    }
    if (progress)
        progress->hide();
    return ExportResult::Written;
}

ExportResult SaveBMPFile(const ExportRequest& request, const ColourMap& colourMap, const clsFontLayers& fontLayers,
                         clsImageLayers& imageLayers, const TextDrawer& drawText, Progress* progress)
{
    host::Image image;
    const ExportResult composed =
        composeDecoratedBitmap(request, colourMap, fontLayers, imageLayers, drawText, progress, image);
    if (composed != ExportResult::Written)
        return composed;
    if (progress) {
        progress->show(2, ProgressCaption::ExportingTo, kNoView, request.filename);
        progress->update(1);
    }
    const std::string target =
        host::resolveForCreate(host::joinPath(host::normalizeSeparators(request.destfile), request.filename + ".bmp"));
    const bool written = host::writeBmp24(target, image);
    if (progress) {
        progress->update(2);
        progress->hide();
    }
    return written ? ExportResult::Written : ExportResult::WriteFailed;
}

} // namespace document
