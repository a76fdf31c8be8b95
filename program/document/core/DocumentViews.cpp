// Operations over the five views of a document.
#include "document/core/DocumentViews.h"

#include "document/core/PixelFormula.h"

#include <unordered_set>

namespace document {

namespace {

// Pointer form of an optional image, null where the view's bitmap is missing, for the recolouring
// routines that take pointers.
host::Image* get(std::optional<host::Image>& image) { return image ? &*image : nullptr; }

// kNoView stands for every view.
bool concerns(int viewToUpdate, int view) { return viewToUpdate == kNoView || viewToUpdate == view; }

// A view with an empty rect still gives the progress display a total of 1 rather than 0.
int heightOf(const ViewImages& v) { return v.rect.height() > 0 ? v.rect.height() : 1; }

// Whether the fill paints the view: one with its three images, the mask and
// the working copy as large as the shading.
bool fillPaints(const ViewImages& v)
{
    return v.working && v.source && v.mask && v.mask->width == v.source->width &&
           v.mask->height == v.source->height && v.working->width >= v.source->width &&
           v.working->height >= v.source->height;
}

} // namespace

void DocumentViews::resetFromSource(int viewToUpdate)
{
    for (int i = 0; i < kViewCount; ++i)
        if (concerns(viewToUpdate, i) && views[std::size_t(i)].source)
            views[std::size_t(i)].working = views[std::size_t(i)].source;
}

ColouringResult DocumentViews::colourFromColourMap(int viewToUpdate, Progress* progress)
{
    ColouringResult result = ColouringResult::Done;
    // The loop ends after the first view whose mask is unusable, so the views after it are not
    // coloured; the progress display is hidden once, after the loop.
    for (int i = 0; i < kViewCount && result != ColouringResult::MaskUnusable; ++i) {
        if (!concerns(viewToUpdate, i))
            continue;
        ViewImages& v = views[std::size_t(i)];
        if (progress)
            progress->show(heightOf(v), ProgressCaption::Coloring, i, {});
        if (ColourSurfaceFromColourMap(get(v.working), v.rect, get(v.source), v.rect, get(v.mask), colourMap, progress)
            == ColouringResult::MaskUnusable)
            result = ColouringResult::MaskUnusable;
    }
    if (progress)
        progress->hide();
    return result;
}

bool DocumentViews::contains(int view, int x, int y) const
{
    if (!isView(view))
        return false;
    const Rect& r = views[std::size_t(view)].rect;
    // The rect's left and top are taken as 0: a view 512 pixels wide holds x from 0 to 511.
    return x >= 0 && y >= 0 && x <= r.right - 1 && y <= r.bottom - 1;
}

Rgb DocumentViews::maskColourAt(int view, int x, int y) const
{
    if (!contains(view, x, y))
        return kBlack;
    const auto& mask = views[std::size_t(view)].mask;
    // A mask smaller than the view's rect gives black outside it, and black is what paintRegion
    // refuses to paint.
    if (!mask || x >= mask->width || y >= mask->height)
        return kBlack;
    return Rgb::fromPixel(mask->at(x, y));
}

void DocumentViews::recolourEverywhere(Rgb colour, Rgb maskColour, Progress* progress, int firstView)
{
    for (int i = 0; i < kViewCount; ++i) {
        // paintRegion recoloured its own view before the map changed, so that view is skipped;
        // undo and redo pass kNoView and recolour all five.
        if (i == firstView)
            continue;
        ViewImages& v = views[std::size_t(i)];
        if (progress)
            progress->show(heightOf(v), ProgressCaption::Recoloring, i, {});
        RecolourMaskRegion(get(v.working), v.rect, get(v.source), v.rect, get(v.mask), colour, maskColour, progress);
    }
}

bool DocumentViews::paintRegion(int view, int x, int y, Rgb colour, Progress* progress)
{
    if (!contains(view, x, y))
        return false;
    const Rgb maskColour = maskColourAt(view, x, y);
    if (maskColour.isBlack())
        return false;
    ViewImages& v = views[std::size_t(view)];
    if (progress)
        progress->show(heightOf(v), ProgressCaption::Recoloring, view, {});
    RecolourMaskRegion(get(v.working), v.rect, get(v.source), v.rect, get(v.mask), colour, maskColour, progress);

    // The previous paint is read before set() so that the record can restore it; a mask colour
    // without an entry records white.
    const Rgb previous = colourMap.lookup(maskColour);
    colourMap.set(maskColour, colour);
    // The record carries kNoView because a replay recolours every view.
    history.push(PaintRecord{kNoView, colour, maskColour, previous}.text());

    recolourEverywhere(colour, maskColour, progress, view);
    if (progress)
        progress->hide();
    return true;
}

bool DocumentViews::undo(Progress* progress)
{
    const auto item = history.undo();
    const auto record = item ? PaintRecord::parse(*item) : std::nullopt;
    if (record) {
        // history.undo() hands back an item even when it does not parse; then nothing is
        // recoloured and the answer is false.
        recolourEverywhere(record->previousColour, record->maskColour, progress);
        colourMap.set(record->maskColour, record->previousColour);
    }
    if (progress)
        progress->hide();
    return record.has_value();
}

bool DocumentViews::redo(Progress* progress)
{
    const auto item = history.redo();
    const auto record = item ? PaintRecord::parse(*item) : std::nullopt;
    if (record) {
        recolourEverywhere(record->newColour, record->maskColour, progress);
        colourMap.set(record->maskColour, record->newColour);
    }
    if (progress)
        progress->hide();
    return record.has_value();
}

bool DocumentViews::fillKeepsTheMapWithinItsBound() const
{
    // The mask colours the fill would enter anew, counted as far as the
    // bound; the masks are flat regions, so a colour is looked up only where
    // it changes.
    std::unordered_set<std::uint32_t> added;
    // last starts at 0, which is skipped as black anyway, so the first non-black pixel is always
    // looked up.
    std::uint32_t last = 0;
    for (const ViewImages& v : views) {
        if (!fillPaints(v))
            continue;
        for (int y = 0; y < v.source->height; ++y) {
            const std::uint32_t* maskRow = v.mask->row(y);
            for (int x = 0; x < v.source->width; ++x) {
                const std::uint32_t m = maskRow[x] & kRgbBits;
                if (m == 0 || m == last)
                    continue;
                last = m;
                // Colours already in the map do not count, and insert() counts each new colour
                // once. With kMostFilledColourMapEntries at 671088, a map of 671000 entries
                // refuses a fill that meets its 89th new colour. The check runs before any pixel
                // changes, so a refusal leaves everything untouched.
                if (!colourMap.contains(Rgb::fromPixel(m)) && added.insert(m).second &&
                    colourMap.count() + added.size() > kMostFilledColourMapEntries)
                    return false;
            }
        }
    }
    return true;
}

bool DocumentViews::fillAllRegions(Rgb colour, Progress* progress)
{
    if (!fillKeepsTheMapWithinItsBound())
        return false;
    const std::uint32_t paint = colour.pixel();
    // The last mask colour entered; it carries across rows and views.
    std::uint32_t entered = 0;
    for (int i = 0; i < kViewCount; ++i) {
        ViewImages& v = views[std::size_t(i)];
        if (progress)
            progress->show(heightOf(v), ProgressCaption::Recoloring, i, {});
        // The progress display is shown even for a view that is then skipped.
        if (!fillPaints(v))
            continue;
        for (int y = 0; y < v.source->height; ++y) {
            if (progress && y % kProgressRowStep == 0)
                progress->update(y);
            const std::uint32_t* maskRow = v.mask->row(y);
            const std::uint32_t* sourceRow = v.source->row(y);
            std::uint32_t* out = v.working->row(y);
            for (int x = 0; x < v.source->width; ++x) {
                const std::uint32_t m = maskRow[x] & kRgbBits;
                if (m == 0)
                    continue;
                if (m != entered) {
                    colourMap.set(Rgb::fromPixel(m), colour);
                    entered = m;
                }
                // The shading is multiplied by the paint in the colour bits, and the working pixel
                // keeps its bits above them; pixels under black mask are left as they were.
                out[x] = (multiplyPixel(sourceRow[x], paint) & kRgbBits) | (out[x] & ~kRgbBits);
            }
        }
    }
    if (progress)
        progress->hide();
    return true;
}

} // namespace document
