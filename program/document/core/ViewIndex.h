// The view numbering shared by the document, the layer records, the placement
// files and "skin.dat": 0 left, 1 top, 2 front, 3 rear, 4 right, -1 no view.
// Left and right, front and rear face each other; the top view has no
// opposite.
#pragma once

#include <array>
#include <string_view>

namespace document {

constexpr int kViewCount = 5;
constexpr int kNoView = -1;

enum ViewIndex : int { ViewLeft = 0, ViewTop = 1, ViewFront = 2, ViewRear = 3, ViewRight = 4 };

constexpr bool isView(int view) { return view >= 0 && view < kViewCount; }

// 0 gives 4, 4 gives 0, 2 gives 3, 3 gives 2, anything else -1.
constexpr int GetOppositeView(int view)
{
    switch (view) {
    case ViewLeft: return ViewRight;
    case ViewRight: return ViewLeft;
    case ViewFront: return ViewRear;
    case ViewRear: return ViewFront;
    default: return kNoView;
    }
}

// Base name of a view's files: "left" gives "left.bmp", "left_mask.bmp" and
// "left.txt"; empty outside 0 to 4.
constexpr std::string_view viewFileName(int view)
{
    constexpr std::array<std::string_view, kViewCount> names{"left", "top", "front", "rear", "right"};
    return isView(view) ? names[std::size_t(view)] : std::string_view();
}

// Localisation key of a view's caption (section "frmDocument").
constexpr std::string_view viewCaptionKey(int view)
{
    constexpr std::array<std::string_view, kViewCount> keys{"Left", "Top", "Front", "Rear", "Right"};
    return isView(view) ? keys[std::size_t(view)] : std::string_view();
}

} // namespace document
