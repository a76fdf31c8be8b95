// The 128 colours of the main window's palette, kept apart from the cells
// that show them, with the default ramps, the layout of the cells from an
// interface's "colorpalette" value and the settings texts.
//
// The model always holds 128 colour values (0x00BBGGRR); an index outside
// 0 to 127 reads nothing and writes nothing. `restored` tells whether a
// layout has run since the window loaded: only then do the colours stand for
// the palette the user works with, and only then may they be written over the
// stored palette (a refused interface, an empty interface name or one
// without a "colorpalette" line never lays the palette out).
#pragma once

#include "mainwindow/core/InterfaceFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mainwindow {

inline constexpr int kPaletteCells = 128;
inline constexpr std::uint32_t kWhite = 16777215;
inline constexpr std::uint32_t kBlack = 0;
// The position argument of the layout that means "the value's own".
inline constexpr double kKeepPosition = -9999;

class PaletteModel {
public:
    PaletteModel() { setDefault(); }

    // Cell 16 r + j of ramp r: red, green, blue, yellow, cyan, magenta from
    // 255 down by 14, grey from 255 down by 15, dark green from 128 down by 8.
    static std::array<std::uint32_t, kPaletteCells> defaultColours();

    void setDefault() { colours_ = defaultColours(); }
    std::optional<std::uint32_t> colour(int cell) const;
    bool setColour(int cell, std::uint32_t colour);
    const std::array<std::uint32_t, kPaletteCells>& colours() const { return colours_; }

    bool restored = false;

private:
    std::array<std::uint32_t, kPaletteCells> colours_{};
};

// A "colorpalette" value: x, y, cell width, cell height, cells per row,
// visibility; a further field is ignored. A number that is missing or no
// number is left empty, for the caller to keep what it has.
struct PaletteSpec {
    std::optional<double> x, y, cellWidth, cellHeight, cellsPerRow;
    std::string visibility;
};
PaletteSpec parsePaletteSpec(std::string_view value);

// A cell's side from a value, bounded so that the 128 cells side by side are
// no wider than the largest element of an interface; and the cells per row,
// 0 (one column) to 128 (one row). As interfaceSide(), NaN gives 0.
inline constexpr int kLargestPaletteCellSide = kLargestInterfaceSide / kPaletteCells;
int paletteCellSide(double pixels);
int paletteCellsPerRow(double cells);

struct CellPlace {
    int left = 0, top = 0, width = 0, height = 0;
};

// The places of the 128 cells: cell 0 at (x, y), each next one right of the
// one before, and a new row under the one before at cell 0's left once more
// than `cellsPerRow` cells stand in the row (0 gives one column).
std::vector<CellPlace> layoutPaletteCells(int x, int y, int cellWidth, int cellHeight, int cellsPerRow);

// A colour value as the settings store it: decimal text without blanks.
std::string colourSettingText(std::uint32_t colour);
// A stored colour: used only when it is a whole number from 0 to 16777215.
std::optional<std::uint32_t> colourFromSetting(std::string_view text);

// The setting key of a cell: "Color" and its number.
std::string cellSettingKey(int cell);

// The strokes of the marks, in the cell's pixels: from (x1, y1) to (x2, y2).
struct Stroke {
    int x1, y1, x2, y2;
};
// Primary: an L down the left third and along the foot. Secondary: an r, the
// same upright and an arm from a third of the height to the top right. Both
// share the upright stroke exactly, so drawing both in invert mode removes it.
std::vector<Stroke> primaryMarkStrokes(int width, int height);
std::vector<Stroke> secondaryMarkStrokes(int width, int height);

} // namespace mainwindow
