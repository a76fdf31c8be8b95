// Where a view lies inside the export bitmap "main", from the view's
// placement file ("left.txt" to "right.txt") in the base skin's folder.
//
// The file is taken as bytes, whatever its encoding: only the ASCII words,
// signs and numbers below are read, and any other byte is passed over.
// Lines are trimmed of blanks; "//" starts a comment; the word "flipped"
// alone, in any case, marks the view as held turned by 180 degrees; a line
// starting with "x" or "y" (either case) gives that offset as the number
// after its first "=" (0 when no number follows, and so for a number that
// is not finite or lies beyond the whole pixels' range, see WholeNumber.h).
// A later line overrides an earlier one; what a file does not give is 0 and
// not turned, and so is everything for a missing file, a file larger than
// kMostViewPlacementBytes, or a layer without a view.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace document {

// The most bytes of a placement file that are read: 1 MiB, where one holds
// three short lines.
inline constexpr std::size_t kMostViewPlacementBytes = std::size_t(1) << 20;

struct ViewPlacement {
    double x = 0;
    double y = 0;
    bool turned = false;

    friend bool operator==(const ViewPlacement&, const ViewPlacement&) = default;
};

ViewPlacement parseViewPlacement(std::string_view text);

// `ReadViewPlacement`: the placement file of `view` in `skinFolder`.
ViewPlacement ReadViewPlacement(const std::string& skinFolder, int view);

} // namespace document
