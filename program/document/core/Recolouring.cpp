// Row walks of the two recolouring operations. Each walk clips the pair of
// rectangles once, then hands whole rows to the row loops of the formula.
#include "document/core/Recolouring.h"

#include "document/core/PixelFormula.h"

#include <algorithm>
#include <optional>

namespace document {

namespace {

struct RowSpan {
    int sourceLeft, sourceTop, destinationLeft, destinationTop, width, height;
};

// The part of the rectangles that lies inside destination and source alike;
// both rectangles walk together from their top-left corners. A rectangle with
// a negative left or top is not processed.
std::optional<RowSpan> clipSpan(const host::Image& destination, Rect d, const host::Image& source, Rect s)
{
    if (d.left < 0 || d.top < 0 || s.left < 0 || s.top < 0)
        return std::nullopt;
    const int width = std::min({d.width(), s.width(), destination.width - d.left, source.width - s.left});
    const int height = std::min({d.height(), s.height(), destination.height - d.top, source.height - s.top});
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return RowSpan{s.left, s.top, d.left, d.top, width, height};
}

bool maskCovers(const host::Image* mask, const host::Image& source)
{
    return mask && mask->width == source.width && mask->height == source.height;
}

template <typename RowWork>
void walkRows(const RowSpan& span, Progress* progress, RowWork work)
{
    for (int y = 0; y < span.height; ++y) {
        if (progress && (span.sourceTop + y) % kProgressRowStep == 0)
            progress->update(span.sourceTop + y);
        work(span.sourceTop + y, span.destinationTop + y);
    }
}

} // namespace

ColouringResult ColourSurfaceFromColourMap(host::Image* destination, Rect destinationRect, const host::Image* source,
                                           Rect sourceRect, const host::Image* mask, const ColourMap& colourMap,
                                           Progress* progress)
{
    if (!destination || !source || destination->empty() || source->empty())
        return ColouringResult::NothingToColour;
    if (!maskCovers(mask, *source))
        return ColouringResult::MaskUnusable;
    const auto span = clipSpan(*destination, destinationRect, *source, sourceRect);
    if (!span)
        return ColouringResult::Done;

    // The memory of the last mask colour starts afresh with the rectangle,
    // not with each row.
    MaskRun run;
    const auto lookup = [](const void* map, std::uint32_t m) {
        return static_cast<const ColourMap*>(map)->lookupPixel(m);
    };
    walkRows(*span, progress, [&](int sy, int dy) {
        multiplyRowThroughMask(destination->row(dy) + span->destinationLeft, source->row(sy) + span->sourceLeft,
                               mask->row(sy) + span->sourceLeft, span->width, run, lookup, &colourMap);
    });
    return ColouringResult::Done;
}

ColouringResult RecolourMaskRegion(host::Image* destination, Rect destinationRect, const host::Image* source,
                                   Rect sourceRect, const host::Image* mask, Rgb colour, Rgb maskColour,
                                   Progress* progress)
{
    if (!destination || !source || destination->empty() || source->empty())
        return ColouringResult::NothingToColour;
    if (!maskCovers(mask, *source))
        return ColouringResult::MaskUnusable;
    if (maskColour.isBlack())
        return ColouringResult::Done;
    const auto span = clipSpan(*destination, destinationRect, *source, sourceRect);
    if (!span)
        return ColouringResult::Done;
    walkRows(*span, progress, [&](int sy, int dy) {
        recolourRowWhere(destination->row(dy) + span->destinationLeft, source->row(sy) + span->sourceLeft,
                         mask->row(sy) + span->sourceLeft, span->width, colour.pixel(), maskColour.pixel());
    });
    return ColouringResult::Done;
}

} // namespace document
