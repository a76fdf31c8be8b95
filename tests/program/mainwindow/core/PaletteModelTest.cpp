// The palette's default ramps, the layout of its cells, the settings texts
// and the marks' strokes.
#include "mainwindow/core/PaletteModel.h"

#include <gtest/gtest.h>

namespace {

using namespace mainwindow;

// Packs red into the low byte, green into the next and blue into bits 16 to 23, so rgb(0, 8, 0) is
// 8 << 8 = 2048.
constexpr std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16); }

TEST(PaletteModel, DefaultRampsAndCellsThatDoNotExist)
{
    PaletteModel model;
    // Each pair is a cell and its packed default colour, sampled at ramp ends such as 0 and 15 or
    // 112 and 127; 127 is the last cell.
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0, rgb(255, 0, 0)}, {15, rgb(45, 0, 0)}, {16, rgb(0, 255, 0)}, {47, rgb(0, 0, 45)},
        {48, rgb(255, 255, 0)}, {64, rgb(0, 255, 255)}, {95, rgb(45, 0, 45)}, {96, rgb(255, 255, 255)},
        {111, rgb(30, 30, 30)}, {112, rgb(0, 128, 0)}, {127, rgb(0, 8, 0)}};
    for (const auto& [cell, colour] : expected)
        EXPECT_EQ(model.colour(cell), colour) << "cell " << cell;

    // colour answers empty for a cell outside 0 to 127 instead of a value.
    EXPECT_FALSE(model.colour(-1));
    EXPECT_FALSE(model.colour(128));
    // A cell past the last, or a colour of 16777216 (one past 24 bits), is refused; 16777215 is
    // the largest colour taken.
    EXPECT_FALSE(model.setColour(128, 5));
    EXPECT_FALSE(model.setColour(3, 16777216));
    EXPECT_TRUE(model.setColour(127, 16777215));
    EXPECT_EQ(model.colour(127), 16777215u);
    // setDefault puts every ramp back, so the cell changed above returns to its default.
    model.setDefault();
    EXPECT_EQ(model.colour(127), rgb(0, 8, 0));
}

TEST(PaletteLayout, RowsOfTheGivenLengthOrOneColumn)
{
    // Ten cells across from left 10 at top 20, each 5 wide and 6 high, 16 to a row: cell 15 ends
    // the first row at 10 + 75, cell 16 starts the second at 26, and cell 127 is row 7, column 15,
    // at top 20 + 42.
    const auto rows16 = layoutPaletteCells(10, 20, 5, 6, 16);
    EXPECT_EQ(rows16[0].left, 10);
    EXPECT_EQ(rows16[15].left, 10 + 15 * 5);
    EXPECT_EQ(rows16[15].top, 20);
    EXPECT_EQ(rows16[16].left, 10);
    EXPECT_EQ(rows16[16].top, 26);
    EXPECT_EQ(rows16[127].left, 10 + 15 * 5);
    EXPECT_EQ(rows16[127].top, 20 + 7 * 6);

    // With 8 to a row, cell 127 lies on row 15, at top 60, and cell 8 starts row 1 at the left
    // edge.
    const auto rows8 = layoutPaletteCells(0, 0, 4, 4, 8);
    EXPECT_EQ(rows8[127].top, 15 * 4);
    EXPECT_EQ(rows8[8].left, 0);

    // A row length of 0 stacks all cells in one column at left 3, each 2 below the last.
    const auto column = layoutPaletteCells(3, 4, 2, 2, 0);
    for (int i = 0; i < kPaletteCells; ++i) {
        EXPECT_EQ(column[std::size_t(i)].left, 3);
        EXPECT_EQ(column[std::size_t(i)].top, 4 + 2 * i);
    }
}

TEST(PaletteLayout, SpecFieldsMissingOrBadStayEmpty)
{
    // Fields are cut at commas and their spaces dropped; the fourth field " 14 " is the cell
    // height, the fifth the cells per row, the sixth the visibility, and a seventh field is
    // ignored.
    const PaletteSpec layout = parsePaletteSpec("22,146,13, 14 ,16,HideAlways,extra");
    EXPECT_EQ(layout.x, 22.0);
    EXPECT_EQ(layout.cellHeight, 14.0);
    EXPECT_EQ(layout.cellsPerRow, 16.0);
    EXPECT_EQ(layout.visibility, "HideAlways");
    // A field that is no number stays empty without spoiling the next one; fields that are absent
    // stay empty, and visibility becomes "".
    const PaletteSpec bad = parsePaletteSpec("a,5");
    EXPECT_FALSE(bad.x);
    EXPECT_EQ(bad.y, 5.0);
    EXPECT_FALSE(bad.cellWidth);
    EXPECT_EQ(bad.visibility, "");
}

TEST(PaletteSettings, OnlyColourValuesInRangeAreTaken)
{
    EXPECT_EQ(colourFromSetting("0"), 0u);
    EXPECT_EQ(colourFromSetting("16777215"), 16777215u);
    // Only plain decimal digits up to 16777215 are taken: no sign, no space, no trailing letters,
    // nothing past 24 bits, nor a number too big for 64 bits.
    for (const char* bad : {"16777216", "-1", "", " 5", "12abc", "4294967295", "99999999999999999999"})
        EXPECT_FALSE(colourFromSetting(bad)) << bad;
    EXPECT_EQ(colourSettingText(255), "255");
    EXPECT_EQ(cellSettingKey(127), "Color127");
}

TEST(PaletteMarks, BothMarksShareTheirUpright)
{
    // Strokes for a 12 by 12 box; stroke 0 is the upright at x 4 from y 2 to 10, and both marks
    // draw it identically.
    const auto primary = primaryMarkStrokes(12, 12);
    const auto secondary = secondaryMarkStrokes(12, 12);
    EXPECT_EQ(primary[0].x1, 4);
    EXPECT_EQ(primary[0].y1, 2);
    EXPECT_EQ(primary[0].y2, 10);
    EXPECT_EQ(primary[1].x2, 8);
    EXPECT_EQ(primary[0].x1, secondary[0].x1);
    EXPECT_EQ(primary[0].y1, secondary[0].y1);
    EXPECT_EQ(primary[0].x2, secondary[0].x2);
    EXPECT_EQ(primary[0].y2, secondary[0].y2);
    EXPECT_EQ(secondary[1].x1, 5);
    EXPECT_EQ(secondary[1].y1, 4);
    EXPECT_EQ(secondary[1].y2, 2);
}

} // namespace
