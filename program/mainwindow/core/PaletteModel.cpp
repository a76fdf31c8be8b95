// The palette model, its layout arithmetic and its settings texts.
#include "mainwindow/core/PaletteModel.h"

#include "mainwindow/core/InterfaceFile.h"

#include "host/Numbers.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

namespace {

// Packs the three channels as 0x00BBGGRR, red in the low byte and blue in bits 16 to 23, so
// colourOf(255, 0, 0) is 255 and colourOf(0, 0, 255) is 16711680; every caller here passes 0 to
// 255, so no channel spills into the next.
constexpr std::uint32_t colourOf(int red, int green, int blue)
{
    return std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16);
}

int nearest(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

std::array<std::uint32_t, kPaletteCells> PaletteModel::defaultColours()
{
    std::array<std::uint32_t, kPaletteCells> cells{};
    for (int ramp = 0; ramp < 8; ++ramp)
        for (int j = 0; j < 16; ++j) {
            // For j from 0 to 15, v runs 255 down to 45, grey 255 down to 30 and dark 128 down to
            // 8, so every channel stays within 0 to 255.
            const int v = 255 - 14 * j, grey = 255 - 15 * j, dark = 128 - 8 * j;
            std::uint32_t c = 0;
            switch (ramp) {
            case 0: c = colourOf(v, 0, 0); break;
            case 1: c = colourOf(0, v, 0); break;
            case 2: c = colourOf(0, 0, v); break;
            case 3: c = colourOf(v, v, 0); break;
            case 4: c = colourOf(0, v, v); break;
            case 5: c = colourOf(v, 0, v); break;
            case 6: c = colourOf(grey, grey, grey); break;
            default: c = colourOf(0, dark, 0); break;
            }
            // Ramp r fills cells 16 r to 16 r + 15: for example ramp 6, j 3 is cell 99, a grey of
            // 210.
            cells[std::size_t(16 * ramp + j)] = c;
        }
    return cells;
}

std::optional<std::uint32_t> PaletteModel::colour(int cell) const
{
    // An index outside 0 to 127 gives nothing instead of reading past the array.
    if (cell < 0 || cell >= kPaletteCells)
        return std::nullopt;
    return colours_[std::size_t(cell)];
}

bool PaletteModel::setColour(int cell, std::uint32_t colour)
{
    // A colour above 16777215 is refused along with a bad index, so the model never holds a value
    // with bits above the blue byte.
    if (cell < 0 || cell >= kPaletteCells || colour > kWhite)
        return false;
    colours_[std::size_t(cell)] = colour;
    return true;
}

PaletteSpec parsePaletteSpec(std::string_view value)
{
    // Fields are taken by position 0 to 5, so a seventh or later field is never read; visibility
    // is kept as its raw text.
    const std::vector<std::string> fields = splitFields(value);
    PaletteSpec layout;
    layout.x = numberField(fieldAt(fields, 0));
    layout.y = numberField(fieldAt(fields, 1));
    layout.cellWidth = numberField(fieldAt(fields, 2));
    layout.cellHeight = numberField(fieldAt(fields, 3));
    layout.cellsPerRow = numberField(fieldAt(fields, 4));
    layout.visibility = fieldAt(fields, 5);
    return layout;
}

int paletteCellSide(double pixels)
{
    // Capped at kLargestPaletteCellSide so that 128 cells in one row are no wider than the largest
    // interface element.
    return std::min(interfaceSide(pixels), kLargestPaletteCellSide);
}

int paletteCellsPerRow(double cells)
{
    // Capped at 128 cells, which is a single row.
    return std::min(interfaceSide(cells), kPaletteCells);
}

std::vector<CellPlace> layoutPaletteCells(int x, int y, int cellWidth, int cellHeight, int cellsPerRow)
{
    std::vector<CellPlace> cells(kPaletteCells);
    cells[0] = {x, y, cellWidth, cellHeight};
    // Counts the cells in the current row, cell 0 included.
    int inRow = 1;
    for (int i = 1; i < kPaletteCells; ++i) {
        const CellPlace& before = cells[std::size_t(i - 1)];
        CellPlace& cell = cells[std::size_t(i)];
        cell = {before.left + cellWidth, before.top, cellWidth, cellHeight};
        // A cell that would be one too many wraps under the row: with 16 per row, cell 16 reaches
        // a count of 17 and goes to cell 0's left, one cell height down; with 0 or 1 per row,
        // every cell wraps, giving one column.
        if (++inRow > cellsPerRow) {
            cell.left = cells[0].left;
            cell.top = before.top + cellHeight;
            inRow = 1;
        }
    }
    return cells;
}

std::string colourSettingText(std::uint32_t colour)
{
    return std::to_string(colour);
}

std::optional<std::uint32_t> colourFromSetting(std::string_view text)
{
    const auto n = host::parseInt(text);
    // A number that does not parse, is negative or is above white is refused, so the caller keeps
    // its current colour.
    if (!n || *n < 0 || *n > std::int64_t(kWhite))
        return std::nullopt;
    return std::uint32_t(*n);
}

std::string cellSettingKey(int cell)
{
    // Cell 5 gives "Color5".
    return "Color" + std::to_string(cell);
}

std::vector<Stroke> primaryMarkStrokes(int width, int height)
{
    const double w6 = width / 6.0, h6 = height / 6.0;
    // Width 12 gives w6 2, so the upright is at x 4 and the foot ends at x 8; height 12 puts the
    // top at 2 and the foot at 10.
    const int left = nearest(2 * w6), right = nearest(width - 2 * w6);
    const int top = nearest(h6), foot = nearest(height - h6);
    return {{left, top, left, foot}, {left, foot, right, foot}};
}

std::vector<Stroke> secondaryMarkStrokes(int width, int height)
{
    const double w6 = width / 6.0, h6 = height / 6.0;
    const int left = nearest(2 * w6), right = nearest(width - 2 * w6);
    const int top = nearest(h6), foot = nearest(height - h6), armStart = nearest(2 * h6);
    // The upright is the same stroke as the primary's first one. The arm starts one pixel right of
    // it at a third of the height, so the arm does not cover the upright: with 12 by 12, the arm
    // runs from (5, 4) to (8, 2).
    return {{left, top, left, foot}, {left + 1, armStart, right, top}};
}

} // namespace mainwindow
