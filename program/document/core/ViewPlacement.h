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
// not turned, and so is everything for a missing file or a layer without a
// view. A file that stands but cannot be read (a folder in its place, one
// larger than kMostViewPlacementBytes) gives nothing either, and is told
// apart, so that an export does not place its layers as if it were missing.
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

// `ReadViewPlacement`: the placement file of `view` in `skinFolder`;
// `unreadable`, when given, tells whether that file stands but could not be
// read.
ViewPlacement ReadViewPlacement(const std::string& skinFolder, int view, bool* unreadable = nullptr);

// The path, as spelled on disk, of the first view's placement file in
// `skinFolder` that stands but cannot be read; empty when there is none.
std::string unreadableViewPlacementFile(const std::string& skinFolder);

} // namespace document
