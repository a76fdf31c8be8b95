// The textured polygon: texel copies, doubled texels, wrap masks, clipping
// on the left, single vertices, alpha, and outlines that are not convex or
// whose texels point outside the texture.
#include "BitmapGrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace Qor;

namespace {

// Texel (x, y) is 0xFF00yyxx; for the grids, its column as a digit.
Bitmap Texture(int w, int h)
{
    // A 32-bit ARGB texture. Each texel value packs its own coordinates, so a pixel shows which
    // texel it came from.
    Bitmap b(Size(w, h), Bitmap::Argb32, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Pixel(Point(x, y), PackedColor::FromValue(0xFF000000u | unsigned(y << 8 | x)));
    return b;
}

Bitmap Blank(int w, int h)
{
    // Cleared to 0, which Texels shows as "..". Texel (0, 0) is 0xFF000000 and not 0, so it still
    // shows as "00".
    Bitmap b(Size(w, h), Bitmap::Argb32, nullptr);
    b.Clear(0);
    return b;
}

// Each pixel as "column of its texel, row of its texel", '..' for none.
std::vector<std::string> Texels(const Bitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < Rect(b).height; ++y) {
        std::string s;
        for (int x = 0; x < Rect(b).width; ++x) {
            const std::uint32_t v = b.Pixel(Point(x, y)).Value();
            // Column then row as digits: 0xFF000302 becomes "23". This holds only for coordinates
            // 0 to 9.
            s += v == 0 ? std::string("..") : std::string{char('0' + (v & 0xFF)), char('0' + ((v >> 8) & 0xFF))};
            s += ' ';
        }
        rows.push_back(s);
    }
    return rows;
}

} // namespace

TEST(BitmapPolygon, SquareCopiesItsTexelsAndDoubledTexelsSampleEverySecond)
{
    const Bitmap tex = Texture(8, 8);
    const Point square[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    Bitmap b = Blank(5, 4);
    // The texel outline equals the pixel outline, so each pixel takes its own texel. The two -1
    // masks pass every texel coordinate through, and false stores pixels instead of blending them.
    b.MapPolygon(4, square, tex, square, -1, -1, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.Pixel(Point(x, y)).Value(), 0xFF000000u | unsigned(y << 8 | x));
    // The outline's corners at 3 are inclusive, so columns 0 to 3 are filled and column 4 stays
    // blank.
    EXPECT_EQ(b.Pixel(Point(4, 0)).Value(), 0u);
    const Point doubled[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
    b.Clear(0);
    // The texel outline is twice the pixel outline, so each pixel steps two texels. Pixel (1, 0)
    // gets texel (2, 0), shown as "20".
    b.MapPolygon(4, square, tex, doubled, -1, -1, false);
    EXPECT_EQ(Texels(b), (std::vector<std::string>{
                             "00 20 40 60 .. ",
                             "02 22 42 62 .. ",
                             "04 24 44 64 .. ",
                             "06 26 46 66 .. ",
                         }));
}

TEST(BitmapPolygon, MasksWrapAndTheLeftClipKeepsItsTexels)
{
    const Bitmap tex = Texture(8, 8);
    const Point row[] = {{0, 0}, {7, 0}, {7, 1}, {0, 1}};
    const Point texels[] = {{0, 0}, {7, 0}, {7, 1}, {0, 1}};
    Bitmap b = Blank(8, 2);
    // A mask of 3 wraps texel x into 0 to 3, so pixel 4 takes texel 4 & 3 = 0 and the row repeats.
    b.MapPolygon(4, row, tex, texels, 3, -1, false);
    EXPECT_EQ(Texels(b)[0], "00 10 20 30 00 10 20 30 ");
    const Point shifted[] = {{-3, 0}, {4, 0}, {4, 1}, {-3, 1}};
    b.Clear(0);
    // The outline starts 3 pixels left of the bitmap. Pixel 0 shows texel 3, because stepping
    // counts from the outline's start and not the clip. Past x 4 the row is blank.
    b.MapPolygon(4, shifted, tex, texels, -1, -1, false);
    EXPECT_EQ(Texels(b)[1], "31 41 51 61 71 .. .. .. ");
}

TEST(BitmapPolygon, SingleVertexAndRowsOutside)
{
    const Bitmap tex = Texture(4, 4);
    Bitmap b = Blank(4, 4);
    const Point one[] = {{2, 1}};
    const Point t[] = {{3, 3}};
    // One vertex draws one pixel with its texel, (3, 3) at (2, 1).
    b.MapPolygon(1, one, tex, t, -1, -1, false);
    EXPECT_EQ(Texels(b), (std::vector<std::string>{".. .. .. .. ", ".. .. 33 .. ", ".. .. .. .. ", ".. .. .. .. "}));
    b.Clear(0);
    const Point below[] = {{0, 4}, {3, 4}, {3, 9}};
    // Every row of this outline lies at y 4 or more, below a 4-pixel-high bitmap. The call with 0
    // vertices draws nothing either.
    b.MapPolygon(3, below, tex, below, 3, 3, false);
    b.MapPolygon(0, below, tex, below, 3, 3, false);
    EXPECT_EQ(BitmapGrid::Of(b), BitmapGrid::Of(Blank(4, 4)));
}

TEST(BitmapPolygon, AlphaBlendsOrStores)
{
    Bitmap tex(Size(2, 1), Bitmap::Argb32, nullptr);
    // Every texel has alpha 0.
    tex.Clear(0x00123456u);
    const Point seg[] = {{0, 0}, {1, 0}};
    for (bool alpha : {true, false}) {
        Bitmap b(Size(2, 1), Bitmap::Argb32, nullptr);
        b.Clear(0xFF000000u);
        b.MapPolygon(2, seg, tex, seg, -1, -1, alpha);
        // Blending alpha 0 over opaque black leaves black. Storing writes the texel as it is,
        // alpha included.
        EXPECT_EQ(b.Pixel(Point(1, 0)).Value(), alpha ? 0xFF000000u : 0x00123456u);
    }
}

TEST(BitmapPolygon, NonConvexAndWildTexelsStayInside)
{
    const Bitmap tex = Texture(4, 4);
    constexpr int kGuard = 1024, kSide = 16;
    // 1024 bytes of 0xA5 lie before and after the 16 x 16 x 4 pixel bytes, so a write outside the
    // pixels changes a guard byte.
    std::vector<std::uint8_t> memory(kGuard * 2 + kSide * kSide * 4, 0xA5);
    Bitmap b;
    // The bitmap draws into the middle of memory, with a row stride of 16 x 4 bytes.
    b.Init(Size(kSide, kSide), kSide * 4, Bitmap::Argb32, memory.data() + kGuard, 0);
    const Point zigzag[] = {{0, 0}, {15, 10}, {3, 4}, {14, 15}, {-20, 30}, {8, -9}, {INT_MAX, 5}, {5, INT_MIN}};
    const Point wild[] = {{INT_MAX, 0}, {-1000, 7}, {5, INT_MIN}, {0, 0}, {3, 3}, {-9, 9}, {1, 1}, {2, 2}};
    // Every vertex count from 1 to 8 is drawn twice, once blended and once stored with extreme
    // masks. The outlines cross themselves and reach INT_MAX and INT_MIN.
    for (int n = 1; n <= 8; ++n) {
        b.MapPolygon(n, zigzag, tex, wild, -1, -1, true);
        b.MapPolygon(n, zigzag, tex, wild, 0x7FFFFFFF, 3, false);
    }
    // Both guard bands must be untouched.
    for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], 0xA5);
        ASSERT_EQ(memory[memory.size() - 1 - i], 0xA5);
    }
}
