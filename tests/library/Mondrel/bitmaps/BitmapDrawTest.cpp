// Blits, tiling, lines, antialiased lines and boxes, as golden text grids
// and as the cases where clipping moves the first pixel.
#include "BitmapGrid.h"
#include "BitmapMaking.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qor;

namespace {

using bitmaptest::Blank;
using bitmaptest::Rgba;

// A source whose pixel at (x, y) is 0xFF00yyxx.
Bitmap Numbered(int w, int h)
{
    // A 32-bit ARGB source whose pixel values encode their coordinates, so each copied pixel shows
    // where it came from.
    Bitmap b(Size(w, h), Bitmap::Argb32, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Pixel(Point(x, y), PackedColor::FromValue(0xFF000000u | unsigned(y << 8 | x)));
    return b;
}

// The raw 32-bit value, alpha included.
std::uint32_t At(const Bitmap& b, int x, int y) { return b.Pixel(Point(x, y)).Value(); }

} // namespace

TEST(BitmapBlit, ClippingOnTheLeftMovesTheFirstSourcePixel)
{
    const Bitmap src = Numbered(10, 3);
    for (bool copy : {false, true}) {
        Bitmap dst = Blank(8, 2);
        // R inside the source: the copy starts 3 columns into R.
        if (copy)
            dst.CopyImage(src, Point(-3, 0), Rect(2, 1, 6, 1), 0);
        else
            dst.Image(src, Point(-3, 0), Rect(2, 1, 6, 1), 0);
        EXPECT_EQ(At(dst, 0, 0), 0xFF000105u);
        EXPECT_EQ(At(dst, 2, 0), 0xFF000107u);
        EXPECT_EQ(At(dst, 3, 0), 0u);
        // R past the source's right edge: 4 columns exist, 3 are clipped.
        dst.Clear(0);
        if (copy)
            dst.CopyImage(src, Point(-3, 0), Rect(6, 0, 8, 1), 0);
        else
            dst.Image(src, Point(-3, 0), Rect(6, 0, 8, 1), 0);
        // R covers columns 6 to 13, but the source ends at 9. After the 3-column clip, only source
        // 9 lands, at dst 0.
        EXPECT_EQ(At(dst, 0, 0), 0xFF000009u);
        EXPECT_EQ(At(dst, 1, 0), 0u);
    }
}

TEST(BitmapBlit, AlphaComposesOrStoresByTheBlit)
{
    Bitmap src(Size(2, 1), Bitmap::Argb32, nullptr);
    src.Clear(0x00112233u);
    // Pixel 0 has alpha 0; pixel 1 is white at alpha 128.
    src.Pixel(Point(1, 0), Rgba(255, 255, 255, 128));
    Bitmap dst(Size(2, 1), Bitmap::Argb32, nullptr);
    dst.Clear(0xFF102030u);
    dst.Image(src, Point(0, 0), 0);
    EXPECT_EQ(At(dst, 0, 0), 0xFF102030u);
    // Image blends the half-white pixel about half-way to 255. Red 0x10 = 16 becomes 135, green 32
    // becomes 143 and blue 48 becomes 151. The alpha-0 pixel leaves the destination unchanged.
    EXPECT_EQ(dst.Pixel(Point(1, 0)), Rgba(135, 143, 151, 255));
    dst.CopyImage(src, Point(0, 0), 0);
    // CopyImage stores the source pixel as it is, alpha 0 included.
    EXPECT_EQ(At(dst, 0, 0), 0x00112233u);
    // Onto 24-bit and 565 both blits skip alpha 0 and blend the rest.
    for (Bitmap::Format f : {Bitmap::Rgb24, Bitmap::Rgb565}) {
        Bitmap a(Size(2, 1), f, nullptr), b(Size(2, 1), f, nullptr);
        a.Clear(0xFF000000u);
        b.Clear(0xFF000000u);
        a.Image(src, Point(0, 0), 0);
        b.CopyImage(src, Point(0, 0), 0);
        EXPECT_EQ(At(a, 0, 0), 0xFF000000u);
        EXPECT_EQ(At(a, 1, 0), At(b, 1, 0));
        EXPECT_EQ(At(a, 0, 0), At(b, 0, 0));
    }
}

TEST(BitmapBlit, FormatsThatCannotBlitDrawNothing)
{
    Bitmap bits(Size(2, 2), Bitmap::Bits8, nullptr);
    Bitmap opaque;
    opaque.Init(Size(2, 2), 0, Bitmap::Opaque, nullptr, 16);
    opaque.Clear();
    const Bitmap src = Numbered(2, 2);
    Bitmap dst = Blank(2, 2);
    dst.Image(bits, Point(0, 0), 0);
    dst.CopyImage(opaque, Point(0, 0), 0);
    dst.Image(opaque, Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), 0, Rect(dst));
    EXPECT_EQ(At(dst, 1, 1), 0u);
    // Fills the opaque bitmap's bytes with 9 so that any write by the blits below would show.
    std::memset(opaque.GetPtr(), 9, 16);
    opaque.Image(src, Point(0, 0), 0);
    opaque.Image(src, Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), 0, Rect(0, 0, 2, 2));
    EXPECT_EQ(opaque.GetPtr()[0], 9);
    // An invalid source tiles nothing, not even the completing copies.
    Bitmap none;
    Bitmap wide = Numbered(30, 1);
    // An empty Bitmap used as the tile source must leave the destination row unchanged. Its last
    // pixel keeps its own value, 29 = 0x1D.
    wide.Image(none, Rect(0, 0, 30, 1), Rect(0, 0, 2, 1), 0, Rect(wide));
    EXPECT_EQ(At(wide, 29, 0), 0xFF00001Du);
}

TEST(BitmapBlit, NegativeSourceCornerKeepsPixelsWhereTheRectanglePutsThem)
{
    const Bitmap src = Numbered(4, 4);
    Bitmap dst = Blank(6, 6);
    // R starts at (-2, -1), so the first source pixel lands 2 right of and 1 below the destination
    // point (1, 1), at (3, 2). R's 4 columns cover dst 1 to 4. The parts of R outside the source,
    // and dst column 5, stay blank.
    dst.CopyImage(src, Point(1, 1), Rect(-2, -1, 4, 4), 0);
    // Source (0, 0) belongs 2 right and 1 below the rectangle's corner.
    EXPECT_EQ(At(dst, 3, 2), 0xFF000000u);
    // dst (4, 4) is source (1, 2).
    EXPECT_EQ(At(dst, 4, 4), 0xFF000201u);
    EXPECT_EQ(At(dst, 2, 2), 0u);
    EXPECT_EQ(At(dst, 5, 2), 0u);
}

TEST(BitmapBlit, OverlappingBlitOntoItself)
{
    Bitmap b = Numbered(6, 1);
    // Copying a bitmap onto itself one column right must read every source pixel before it is
    // overwritten. Each pixel then holds its left neighbour's old value.
    b.CopyImage(b, Point(1, 0), Rect(0, 0, 5, 1), 0);
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(At(b, x, 0), 0xFF000000u | unsigned(x - 1));
}

TEST(BitmapBlit, TilingExample)
{
    // A 10 x 10 tile with its diagonal marked, tiled over (0, 0, 35, 12)
    // clipped to (5, 0, 30, 12).
    Bitmap tile(Size(10, 10), Bitmap::Argb32, nullptr);
    tile.Clear(0x80000000u);
    tile.Line(Point(0, 0), Point(9, 9), PackedColor::white, 0);
    Bitmap dst = Blank(35, 12);
    // The arguments are the area to tile, the tile's rectangle, flags and the clip. Tiling starts
    // at x 0, so the clip leaves columns 0 to 4 alone. The diagonal repeats every 10 columns, and
    // rows 10 and 11 repeat rows 0 and 1.
    dst.Image(tile, Rect(0, 0, 35, 12), Rect(0, 0, 10, 10), 0, Rect(5, 0, 30, 12));
    EXPECT_GRID(dst, {
        ".....88888#888888888#888888888#8888",
        ".....888888#888888888#888888888#888",
        ".....8888888#888888888#888888888#88",
        ".....88888888#888888888#888888888#8",
        ".....888888888#888888888#888888888#",
        ".....#888888888#888888888#888888888",
        ".....8#888888888#888888888#88888888",
        ".....88#888888888#888888888#8888888",
        ".....888#888888888#888888888#888888",
        ".....8888#888888888#888888888#88888",
        ".....88888#888888888#888888888#8888",
        ".....888888#888888888#888888888#888",
    });
}

TEST(BitmapBlit, TilingNarrowerThanTheTile)
{
    const Bitmap tile = Numbered(10, 10);
    Bitmap dst = Blank(8, 3);
    // The destination area is 4 wide and starts at (1, 0). It takes tile columns 0 to 3 from that
    // corner, so dst (1, 2) is tile (0, 2). Columns 0 and 5 onward stay blank.
    dst.Image(tile, Rect(1, 0, 4, 3), Rect(0, 0, 10, 10), 0, Rect(dst));
    EXPECT_EQ(At(dst, 1, 2), 0xFF000200u);
    EXPECT_EQ(At(dst, 4, 2), 0xFF000203u);
    EXPECT_EQ(At(dst, 5, 2), 0u);
    EXPECT_EQ(At(dst, 0, 0), 0u);
}

TEST(BitmapLine, AllOctantsFromTheCentre)
{
    Bitmap b = Blank(13, 13);
    // One end in each of the eight octants around (6, 6).
    const Point ends[] = {{12, 8}, {8, 12}, {4, 12}, {0, 8}, {0, 4}, {4, 0}, {8, 0}, {12, 4}};
    for (const Point& e : ends)
        b.Line(Point(6, 6), e, PackedColor::white, 0);
    EXPECT_GRID(b, {
        "....#...#....",
        "....#...#....",
        ".....#.#.....",
        ".....#.#.....",
        "##...#.#...##",
        "..###.#.###..",
        ".....###.....",
        "..###.#.###..",
        "##...#.#...##",
        ".....#.#.....",
        ".....#.#.....",
        "....#...#....",
        "....#...#....",
    });
}

TEST(BitmapLine, RunsOfTheExamples)
{
    Bitmap b = Blank(11, 12);
    // Shallow lines are drawn as horizontal runs, and the two shallow lines leave their runs in
    // their grid rows. The third line is steeper.
    b.Line(Point(0, 0), Point(10, 3), PackedColor::white, 0);
    b.Line(Point(10, 4), Point(0, 7), PackedColor::white, 0);
    b.Line(Point(0, 8), Point(6, 11), PackedColor::white, 0);
    EXPECT_GRID(b, {
        "##.........",
        "..###......",
        ".....####..",
        ".........##",
        ".........##",
        "......###..",
        "..####.....",
        "##.........",
        "#..........",
        ".##........",
        "...##......",
        ".....##....",
    });
}

TEST(BitmapLine, ClippedAtEachEdge)
{
    Bitmap b = Blank(10, 10);
    const Rect k(2, 2, 6, 6);
    // The clip k covers x and y 2 to 7. Only the part of each line inside it is drawn, at the
    // pixels the unclipped line would use.
    b.Line(Point(0, 3), Point(9, 6), PackedColor::white, 0, k);
    b.Line(Point(4, -5), Point(6, 14), PackedColor::white, 0, k);
    // Both ends left of the clip: rejected.
    b.Line(Point(0, 0), Point(1, 9), PackedColor::white, 0, k);
    EXPECT_GRID(b, {
        "..........",
        "..........",
        "....#.....",
        "..###.....",
        "....##....",
        "....#.##..",
        "....#.....",
        "....#.....",
        "..........",
        "..........",
    });
}

TEST(BitmapLine, StoreOrBlendOn32Bit)
{
    Bitmap b(Size(3, 1), Bitmap::Argb32, nullptr);
    b.Clear(0xFF102030u);
    // Flag 4 blends the half-white colour over the background. Flag 0 stores the colour with its
    // alpha.
    b.Line(Point(0, 0), Point(0, 0), Rgba(255, 255, 255, 128), 4);
    b.Line(Point(1, 0), Point(1, 0), Rgba(255, 255, 255, 128), 0);
    EXPECT_EQ(b.Pixel(Point(0, 0)), Rgba(135, 143, 151, 255));
    EXPECT_EQ(b.Pixel(Point(1, 0)), Rgba(255, 255, 255, 128));
    // A horizontal line drawn from its right end is one run.
    Bitmap h = Blank(12, 1);
    // The line covers columns 3 to 10 inclusive whichever end it starts from.
    h.Line(Point(10, 0), Point(3, 0), PackedColor::white, 0);
    EXPECT_GRID(h, {"...########."});
}

TEST(BitmapLine, Antialiased)
{
    Bitmap b = Blank(12, 12);
    // Flag 2 draws these lines antialiased.
    b.Line(Point(0, 0), Point(11, 4), PackedColor::white, 2);
    b.Line(Point(2, 5), Point(6, 11), PackedColor::white, 2);
    EXPECT_GRID(b, {
        "#a4.........",
        ".5be82......",
        "...17dc71...",
        "......28eb5.",
        ".........4a#",
        "..#.........",
        "..5a........",
        "...a5.......",
        "...0f.......",
        "....5a......",
        ".....a5.....",
        "......#.....",
    });
}

TEST(BitmapBox, OutlinesAndFills)
{
    Bitmap b = Blank(12, 9);
    // With flag 0 a box is an outline. Boxes 1 or 2 rows high come out solid. A width of 0 draws
    // nothing. Flag 1 fills, and the 8-wide box is cut at the bitmap's right edge.
    b.Box(Rect(0, 0, 5, 1), PackedColor::white, 0);
    b.Box(Rect(0, 2, 5, 2), PackedColor::white, 0);
    b.Box(Rect(0, 5, 5, 4), PackedColor::white, 0);
    b.Box(Rect(7, 0, 0, 4), PackedColor::white, 0);
    b.Box(Rect(7, 0, 4, 3), Rgba(255, 255, 255, 128), 1);
    b.Box(Rect(9, 5, 8, 8), PackedColor::white, 1);
    EXPECT_GRID(b, {
        "#####..8888.",
        ".......8888.",
        "#####..8888.",
        "#####.......",
        "............",
        "#####....###",
        "#...#....###",
        "#...#....###",
        "#####....###",
    });
}

TEST(BitmapLineScan, FindsTheFirstDifferentPixel)
{
    Bitmap b(Size(6, 3), Bitmap::Argb32, nullptr);
    b.Clear(0xFF000000u);
    // The result counts steps from the start, 1-based, to the first pixel that differs from the
    // value, and is 0 if none differs. White at x 2 gives 3 from the left and 4 from the right. A
    // one-point scan gives 0. Leaving the bitmap at y 3 gives 3.
    EXPECT_EQ(b.LineScan(Point(0, 0), Point(5, 0), 0xFF000000u), 0);
    b.Pixel(Point(2, 0), PackedColor::white);
    EXPECT_EQ(b.LineScan(Point(0, 0), Point(5, 0), 0xFF000000u), 3);
    EXPECT_EQ(b.LineScan(Point(5, 0), Point(0, 0), 0xFF000000u), 4);
    EXPECT_EQ(b.LineScan(Point(2, 0), Point(2, 0), 0xFF000000u), 0);
    EXPECT_EQ(b.LineScan(Point(0, 1), Point(0, 9), 0xFF000000u), 3);
}
