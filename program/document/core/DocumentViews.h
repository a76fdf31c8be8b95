// The pixels of an open document: for each of the five views its shading as
// loaded (`SourceSurfaces`), its mask (`MaskSurfaces`) and the working copy
// shown on screen (`ViewSurfaces`), with the colour map and the undo list
// that tie them together. A view whose bitmap is missing has no image there
// and is passed over by every operation.
//
// Painting recolours one mask region in all five views at once, enters the
// colour in the map and records the paint; undo and redo replay the records.
// The fill paints every region and is not recorded.
#pragma once

#include "document/core/ColourMap.h"
#include "document/core/Progress.h"
#include "document/core/Recolouring.h"
#include "document/core/UndoHistory.h"
#include "document/core/ViewIndex.h"

#include "host/Image.h"

#include <array>
#include <optional>

namespace document {

struct ViewImages {
    std::optional<host::Image> source;
    std::optional<host::Image> mask;
    std::optional<host::Image> working;
    Rect rect;  // `ViewRects`: 0, 0, bitmap width, bitmap height
};

class DocumentViews {
public:
    std::array<ViewImages, kViewCount> views;
    ColourMap colourMap;            // `lstColourMap`
    UndoHistory history;            // `lstUndoRedoCache`

    // `ResetViewsFromSource`: the working copy becomes the shading again.
    void resetFromSource(int viewToUpdate = kNoView);

    // `ColourViewsFromColourMap`: recolours one view or, for -1, all five.
    // Stops at the first view whose mask is missing or does not match its
    // shading and answers MaskUnusable; the caller reports it.
    ColouringResult colourFromColourMap(int viewToUpdate, Progress* progress);

    // The mask colour under (x, y) of a view; black outside the view or
    // without a mask.
    Rgb maskColourAt(int view, int x, int y) const;
    bool contains(int view, int x, int y) const;

    // The paint step's click: paints the region under (x, y) with `colour` in
    // every view and records it. Nothing for a point outside the view or a
    // black mask pixel; answers whether something was painted.
    bool paintRegion(int view, int x, int y, Rgb colour, Progress* progress);

    // `UndoLastCommand` and `RedoLastCommand`: replay the record taken back
    // or put into effect again; answer whether a paint was replayed.
    bool undo(Progress* progress);
    bool redo(Progress* progress);

    // `ColourizeAllViews`: every non-black region of every view takes
    // `colour`, and each mask colour met is entered in the map in the order
    // met. The caller empties the undo list afterwards. A fill that would
    // leave more than kMostFilledColourMapEntries entries in the map (more
    // than "colormap.dat" is sure to keep) changes nothing and answers
    // false.
    bool fillAllRegions(Rgb colour, Progress* progress);

private:
    bool fillKeepsTheMapWithinItsBound() const;
    void recolourEverywhere(Rgb colour, Rgb maskColour, Progress* progress, int firstView = kNoView);
};

} // namespace document
