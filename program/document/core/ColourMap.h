// The document's colour map (`lstColourMap`): one `ColourMapEntry` text per
// mask colour, in order of insertion, each six decimal bytes joined by tabs:
// mask red, green, blue, then paint red, green, blue.
//
// The texts are kept exactly as given, since "colormap.dat" is written from
// them. Beside them an index maps each mask colour to its first entry, so a
// lookup or a replacement costs the same however long the map grows; where
// several entries share a mask colour the first one counts. A text that does
// not hold six numbers 0 to 255 stays in the list but takes part in no lookup
// and no replacement.
#pragma once

#include "document/core/Rgb.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace document {

// The most entries a fill leaves in a colour map: so many of the longest
// entry the program writes (23 bytes and a line end), after the version
// line (5 bytes), fill "colormap.dat" to the 16 MiB that its reader takes
// (skinprojects/core/SkinProjectFiles.h, which holds the two together). A
// mask of more colours is no map of regions, and a fill that would take the
// map past this is refused.
inline constexpr std::size_t kMostFilledColourMapEntries = ((std::size_t(16) << 20) - 5) / 25;

struct ColourMapEntry {
    Rgb mask;
    Rgb paint;

    // "12\t200\t7\t255\t0\t0" for mask (12, 200, 7) painted red.
    std::string text() const;
    // The entry of a text; nullopt unless it holds exactly six tab-separated
    // decimal numbers 0 to 255 (blanks around a number are allowed).
    static std::optional<ColourMapEntry> parse(std::string_view text);
};

class ColourMap {
public:
    // Appends the text unchanged (`AddColourStringToColourMap`).
    void add(std::string text);
    void clear();

    std::size_t count() const { return texts_.size(); }
    const std::string& item(std::size_t position) const { return texts_[position]; }
    const std::vector<std::string>& items() const { return texts_; }

    // The paint colour of the first entry of that mask colour; white when it
    // has none (`LookupColourMapEntry`).
    Rgb lookup(Rgb mask) const;
    // Pixel form of lookup(), for the row loops: mask and result 0x00RRGGBB.
    std::uint32_t lookupPixel(std::uint32_t maskPixel) const;
    bool contains(Rgb mask) const;

    // Rewrites the first entry of that mask colour in place, or appends one
    // when it has none (`SetColourMapEntry`).
    void set(Rgb mask, Rgb paint);

private:
    std::vector<std::string> texts_;
    // mask pixel -> (position of its first entry, paint pixel)
    struct Slot {
        std::size_t position;
        std::uint32_t paint;
    };
    std::unordered_map<std::uint32_t, Slot> index_;
};

} // namespace document
