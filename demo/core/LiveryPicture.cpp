// The picture is painted by the document's own pixel core: the colour map
// gets one entry per paint region, two colours in all, and each view is
// recoloured from its shading and mask exactly as the document does it; the
// panes are then laid out by the document's own arrangement, in twips at 15
// twips a pixel, as on a 96-dots-per-inch screen. Without the pixel core there is nothing to paint with,
// and no picture is made: one painted by other code would show what that
// code does, not what the program does.
#include "demo/core/LiveryPicture.h"

#include "demo/core/Locomotive.h"
#include "demo/core/PngFile.h"
#include "demo/core/Shapes.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"

#ifdef DAPPLEX_DEMO_RECOLOURING
#include "document/core/ColourMap.h"
#include "document/core/Recolouring.h"
#include "document/core/ViewIndex.h"
#include "document/core/ViewLayout.h"
#endif

#include <algorithm>
#include <array>
#include <string_view>

namespace demo {

host::Image drawLiveryPicture()
{
#ifdef DAPPLEX_DEMO_RECOLOURING
    const document::Rgb green{0, 92, 52};
    const document::Rgb yellow{246, 196, 0};
    document::ColourMap colours;
    for (const PaintRegion& region : paintRegions()) {
        std::string_view name = region.name;
        colours.set(document::Rgb::fromPixel(region.maskColour), name == "stripe" || name == "cab" ? yellow : green);
    }

    const LocomotiveArt art = drawLocomotive();
    const int twips = 15;
    std::array<document::PaneBox, document::kViewCount> panes{};
    std::array<host::Image, document::kViewCount> painted;
    for (int view = 0; view < document::kViewCount; ++view) {
        const ViewPicture& v = art.views[std::size_t(view)];
        painted[std::size_t(view)] = v.shading;
        document::Rect rect = document::Rect::of(v.shading);
        if (document::ColourSurfaceFromColourMap(&painted[std::size_t(view)], rect, &v.shading, rect, &v.mask, colours) !=
            document::ColouringResult::Done)
            return {};
        panes[std::size_t(view)] = {0, 0, v.shading.width * twips, v.shading.height * twips};
    }
    document::arrangeViews(panes, document::kPaneGap, document::kPaneGap);
    int width = 0, height = 0;
    for (const document::PaneBox& p : panes) {
        width = std::max(width, (p.left + p.width + document::kPaneGap) / twips);
        height = std::max(height, (p.top + p.height + document::kPaneGap) / twips);
    }
    host::Image picture(width, height, rgb(40, 46, 54));
    for (int view = 0; view < document::kViewCount; ++view)
        blit(picture, painted[std::size_t(view)], panes[std::size_t(view)].left / twips, panes[std::size_t(view)].top / twips);
    return picture;
#else
    return {};
#endif
}

bool writeLiveryPicture(const std::string& path)
{
    host::Image picture = drawLiveryPicture();
    if (picture.empty())
        return false;
    std::string png = encodePng(picture);
    std::string old;
    if (host::readWholeFile(path, old, png.size()) && old == png)
        return true;
    return host::replaceFileAtomically(path, png);
}

} // namespace demo
