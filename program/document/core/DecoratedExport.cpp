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

#include <algorithm>
#include <optional>
#include <utility>

namespace document {

namespace {

// Both drawers answer false, leaving the rest undrawn, for a layer whose
// view's placement file stands but cannot be read.
bool drawLogos(host::Image& image, const ExportRequest& request, clsImageLayers& layers, Progress* progress)
{
    if (layers.Count() == 0)
        return true;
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
        bool unreadable = false;
        const ViewPlacement at = ReadViewPlacement(request.placementFolder, layer.DisplayView, &unreadable);
        if (unreadable)
            return false;
        const Rect d = logoRect(layer.X + at.x, layer.Y + at.y, layer);
        const BlitRects r = ClipBlitRects(d, Rect::of(*surface), bounds, layer, at.turned);
        if (at.turned)
            turnHalf(image);
        blitKeyed(image, r.destination, *surface, r.source);
        if (at.turned)
            turnHalf(image);
    }
    return true;
}

bool drawTexts(host::Image& image, const ExportRequest& request, const clsFontLayers& layers,
               const TextDrawer& drawText, Progress* progress)
{
    if (layers.Count() == 0 || !drawText)
        return true;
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
        bool unreadable = false;
        const ViewPlacement at = ReadViewPlacement(request.placementFolder, layer.DisplayView, &unreadable);
        if (unreadable)
            return false;
        if (at.turned)
            turnHalf(image);
        drawText(image, layer, toWhole(layer.X + at.x), toWhole(layer.Y + at.y));
        if (at.turned)
            turnHalf(image);
    }
    return true;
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
    if (request.saveDecoration && (!drawLogos(out, request, imageLayers, progress) ||
                                   !drawTexts(out, request, fontLayers, drawText, progress))) {
        if (progress)
            progress->hide();
        return ExportResult::PlacementUnreadable;
    }
    if (progress)
        progress->hide();
    return ExportResult::Written;
}

namespace {

// Whether the export draws any layer, which needs the whole bitmap in memory.
bool drawsLayers(const ExportRequest& request, const clsFontLayers& fontLayers, const clsImageLayers& imageLayers,
                 const TextDrawer& drawText)
{
    return request.saveDecoration && (imageLayers.Count() > 0 || (fontLayers.Count() > 0 && drawText));
}

// The pixels of a band of rows: the rows of one read, recoloured together.
constexpr std::size_t kBandPixels = 64 * 1024;

// The export of a bitmap without layers: its shading and mask are read a
// band of rows at a time, from the bottom one up as the file is written, and
// each band is recoloured and encoded, so the bitmap is never whole in
// memory. It writes the bytes, and tells the progress display the steps,
// that composing the bitmap and writing it would.
ExportResult writeRecoloured(const ExportRequest& request, const ColourMap& colourMap, Progress* progress,
                             const std::string& target, int* cause)
{
    auto shading = openBitmapFileRows(request.srcpath, request.filename + ".bmp");
    if (!shading)
        return ExportResult::NoShading;
    auto mask = openBitmapFileRows(request.tmppath, request.filename + "_mask.bmp");
    const int width = shading->width(), height = shading->height();
    if (progress)
        progress->show(height, ProgressCaption::ColoringBitmap, kNoView, request.filename);
    const auto finish = [progress](ExportResult result) {
        if (progress)
            progress->hide();
        return result;
    };
    if (!mask || mask->width() != width || mask->height() != height)
        return finish(ExportResult::MaskUnusable);

    const int bandRows = std::min(height, int(std::max<std::size_t>(1, kBandPixels / std::size_t(width))));
    host::Image band(width, bandRows), bandMask(width, bandRows);
    int bandTop = height; // the band holds rows bandTop to bandTop + band.height - 1
    int done = 0;         // rows recoloured so far
    ExportResult unread = ExportResult::Written;
    const bool written = host::writeBmp24Rows(target, width, height, [&](int y) -> const std::uint32_t* {
        if (y < bandTop) {
            const int top = std::max(0, y + 1 - bandRows);
            if (const int rows = y + 1 - top; rows != band.height) {
                band.height = bandMask.height = rows;
                band.pixels.resize(std::size_t(width) * std::size_t(rows));
                bandMask.pixels.resize(band.pixels.size());
            }
            if (!shading->readRows(top, band.height, band.pixels.data())) {
                unread = ExportResult::NoShading;
                return nullptr;
            }
            if (!mask->readRows(top, band.height, bandMask.pixels.data())) {
                unread = ExportResult::MaskUnusable;
                return nullptr;
            }
            for (const int end = done + band.height; done < end; ++done)
                if (progress && done % kProgressRowStep == 0)
                    progress->update(done);
            const Rect all = Rect::of(band);
            ColourSurfaceFromColourMap(&band, all, &band, all, &bandMask, colourMap, nullptr);
            bandTop = top;
        }
        return band.row(y - bandTop);
    }, cause);
    if (unread != ExportResult::Written) {
        if (cause)
            *cause = 0; // a source that could not be read, not the file written
        return finish(unread);
    }
    if (progress) {
        progress->hide();
        progress->show(2, ProgressCaption::ExportingTo, kNoView, request.filename);
        progress->update(1);
        progress->update(2);
        progress->hide();
    }
    return written ? ExportResult::Written : ExportResult::WriteFailed;
}

} // namespace

ExportResult SaveBMPFile(const ExportRequest& request, const ColourMap& colourMap, const clsFontLayers& fontLayers,
                         clsImageLayers& imageLayers, const TextDrawer& drawText, Progress* progress, int* cause)
{
    if (cause)
        *cause = 0;
    const std::string target =
        host::resolveForCreate(host::joinPath(host::normalizeSeparators(request.destfile), request.filename + ".bmp"));
    if (!drawsLayers(request, fontLayers, imageLayers, drawText))
        return writeRecoloured(request, colourMap, progress, target, cause);
    host::Image image;
    const ExportResult composed =
        composeDecoratedBitmap(request, colourMap, fontLayers, imageLayers, drawText, progress, image);
    if (composed != ExportResult::Written)
        return composed;
    if (progress) {
        progress->show(2, ProgressCaption::ExportingTo, kNoView, request.filename);
        progress->update(1);
    }
    const bool written = host::writeBmp24(target, image, cause);
    if (progress) {
        progress->update(2);
        progress->hide();
    }
    return written ? ExportResult::Written : ExportResult::WriteFailed;
}

} // namespace document
