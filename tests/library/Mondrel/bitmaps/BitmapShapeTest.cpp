// Triangles and circles: golden grids of flat tops and bottoms, the
// coverage rule, circles of radius 0 and 5, antialiased rims; the clipped
// filled triangle against the unclipped one restricted to the clip; and
// hostile geometry that must write nothing outside the bitmap.
#include "BitmapGrid.h"
#include "BitmapMaking.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

using namespace Qor;

namespace {

using bitmaptest::Blank;

} // namespace

TEST(BitmapTriangle, CoverageOfTheRightTriangle)
{
    Bitmap b = Blank(12, 11);
    b.Triangle(Point(0, 0), Point(10, 10), Point(0, 10), PackedColor::white, 1);
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(b.Pixel(Point(x, y)).Value() != 0, x <= y) << x << "," << y;
}

TEST(BitmapTriangle, FlatTopFlatBottomAndCollinear)
{
    Bitmap b = Blank(16, 12);
    b.Triangle(Point(1, 0), Point(7, 0), Point(4, 4), PackedColor::white, 1);
    b.Triangle(Point(12, 0), Point(9, 5), Point(15, 5), PackedColor::white, 1);
    b.Triangle(Point(0, 7), Point(4, 9), Point(2, 8), PackedColor::white, 1);
    b.Triangle(Point(8, 7), Point(14, 11), Point(8, 11), PackedColor::white, 0);
    EXPECT_GRID(b, {
        ".#######....#...",
        ".#######....#...",
        "..#####....###..",
        "...###.....###..",
        "....#.....#####.",
        ".........#######",
        "................",
        "#.......#.......",
        ".##.....###.....",
        "...##...#..#....",
        "........#...##..",
        "........#######.",
    });
}

TEST(BitmapTriangle, AntialiasedEdges)
{
    Bitmap b = Blank(14, 10);
    b.Triangle(Point(2, 0), Point(12, 3), Point(5, 9), PackedColor::white, 3);
    EXPECT_GRID(b, {
        "..#b61........",
        ".a####c83.....",
        ".5#######e94..",
        ".0###########.",
        "..a#########d.",
        "..5########b..",
        "..0#######9...",
        "...a#####6....",
        "...5####4.....",
        "....###2......",
    });
}

TEST(BitmapTriangle, ClippedAntialiasedTriangleKeepsItsRim)
{
    // Cut by the clip on the right: the fill stops at the clip, the rim
    // of the left edges is drawn as for the whole triangle (the fill of a
    // cut triangle takes its ends from the exact edge formula).
    Bitmap whole = Blank(14, 10), cut = Blank(14, 10);
    whole.Triangle(Point(2, 0), Point(12, 3), Point(5, 9), PackedColor::white, 3);
    cut.Triangle(Point(2, 0), Point(12, 3), Point(5, 9), PackedColor::white, 3, Rect(0, 0, 8, 10));
    int rim = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x) {
            const PackedColor w = whole.Pixel(Point(x, y));
            if (w.Value() != 0 && w.a != 255) {
                EXPECT_EQ(cut.Pixel(Point(x, y)), w) << x << "," << y;
                ++rim;
            }
        }
    EXPECT_GT(rim, 3);
    for (int y = 0; y < 10; ++y)
        EXPECT_NE(cut.Pixel(Point(8, y)), PackedColor::white);
}

TEST(BitmapTriangle, ClippedFillEqualsTheUnclippedOneInsideTheClip)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> coordinate(-40, 80);
    const Rect k(5, 7, 30, 22);
    for (int round = 0; round < 400; ++round) {
        Point p[3];
        for (Point& q : p)
            q = Point(coordinate(random), coordinate(random));
        Bitmap clipped = Blank(40, 40);
        clipped.Triangle(p[0], p[1], p[2], PackedColor::white, 1, k);
        // The reference: the same triangle wholly inside a larger bitmap.
        Bitmap whole = Blank(200, 200);
        const Point o(60, 60);
        whole.Triangle(Point(p[0].x + o.x, p[0].y + o.y), Point(p[1].x + o.x, p[1].y + o.y),
                       Point(p[2].x + o.x, p[2].y + o.y), PackedColor::white, 1);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inK = x >= k.x && x <= k.Right() && y >= k.y && y <= k.Bottom();
                const bool want = inK && whole.Pixel(Point(x + o.x, y + o.y)).Value() != 0;
                ASSERT_EQ(clipped.Pixel(Point(x, y)).Value() != 0, want)
                    << "round " << round << " at " << x << "," << y;
            }
    }
}

TEST(BitmapCircle, RadiusZero)
{
    Bitmap b(Size(3, 3), Bitmap::Rgb24, nullptr);
    b.Clear(0xFF000000u);
    // Outlined, the centre is written eight times: a translucent colour
    // blends eight times; filled, it is written once more by the span.
    b.Circle(Point(1, 1), 0, PackedColor(255, 255, 255, 127), 0);
    unsigned v = 0;
    for (int i = 0; i < 8; ++i)
        v = v * 127 / 256 + 255 * 128 / 256;
    EXPECT_EQ(b.Pixel(Point(1, 1)).r, v);
    EXPECT_EQ(b.Pixel(Point(0, 1)).Value(), 0xFF000000u);
    Bitmap f = Blank(3, 3);
    f.Circle(Point(1, 1), 0, PackedColor::white, 1);
    EXPECT_GRID(f, {"...", ".#.", "..."});
}

TEST(BitmapCircle, RadiusFiveOutlinedAndFilled)
{
    Bitmap b = Blank(21, 21);
    b.Circle(Point(10, 10), 5, PackedColor::white, 0);
    EXPECT_GRID(b, {
        ".....................",
        ".....................",
        ".....................",
        ".....................",
        ".....................",
        "........#####........",
        ".......#.....#.......",
        "......#.......#......",
        ".....#.........#.....",
        ".....#.........#.....",
        ".....#.........#.....",
        ".....#.........#.....",
        ".....#.........#.....",
        "......#.......#......",
        ".......#.....#.......",
        "........#####........",
        ".....................",
        ".....................",
        ".....................",
        ".....................",
        ".....................",
    });
    Bitmap f = Blank(21, 21);
    f.Circle(Point(10, 10), 5, PackedColor::white, 1);
    const BitmapGrid::Grid outline = BitmapGrid::Of(b), disc = BitmapGrid::Of(f);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            // Symmetric in all eight octants, and the disc holds the rim.
            const char c = outline[y][x];
            EXPECT_EQ(c, outline[x][y]);
            EXPECT_EQ(c, outline[20 - y][x]);
            EXPECT_EQ(c, outline[y][20 - x]);
            EXPECT_EQ(disc[y][x], disc[x][y]);
            EXPECT_EQ(disc[y][x], disc[20 - y][20 - x]);
            if (c == '#') {
                EXPECT_EQ(disc[y][x], '#') << x << "," << y;
            }
        }
    EXPECT_EQ(disc[10][10], '#');
    EXPECT_EQ(disc[10][4], '.');
}

TEST(BitmapCircle, ClipAndAntialiasedRim)
{
    Bitmap b = Blank(30, 30);
    b.Circle(Point(3, 15), 4, PackedColor::white, 2, Rect(10, 0, 20, 30));
    b.Circle(Point(3, 15), 4, PackedColor::white, 3, Rect(10, 0, 20, 30));
    EXPECT_EQ(BitmapGrid::Of(b), BitmapGrid::Of(Blank(30, 30)));
    Bitmap a = Blank(13, 13);
    a.Circle(Point(6, 6), 4, PackedColor::white, 2);
    EXPECT_GRID(a, {
        ".............",
        ".....676.....",
        "...4e979e4...",
        "..4b1...1b4..",
        "..e1.....1e..",
        ".69.......96.",
        ".77.......77.",
        ".69.......96.",
        "..e1.....1e..",
        "..4b1...1b4..",
        "...4e979e4...",
        ".....676.....",
        ".............",
    });
}

// A 32 x 32 bitmap in lent memory between guard bands: every drawing call
// with hostile geometry leaves the guards as they were (ASan watches the
// owned textures and tables).
TEST(BitmapHostile, HugeAndNegativeGeometryWritesNothingOutside)
{
    constexpr int kGuard = 4096, kSide = 32;
    std::vector<std::uint8_t> memory(kGuard * 2 + kSide * kSide * 4, 0xA5);
    Bitmap b;
    b.Init(Size(kSide, kSide), kSide * 4, Bitmap::Argb32, memory.data() + kGuard, 0);
    ASSERT_TRUE(b.IsValid());
    const PackedColor c(9, 8, 7, 200);
    const int big = INT_MAX, small = INT_MIN;
    const Point hostile[] = {{big, big}, {small, small}, {big, small}, {small, big}, {-5, 16}, {16, -5},
                             {40, 16}, {16, 40}, {big / 2, 3}, {3, small / 2}, {0, 0}, {31, 31}};
    const Rect clips[] = {Rect(b), Rect(-10, -10, 100, 100), Rect(small, small, big, big), Rect(20, 20, big, big),
                          Rect(-5, 3, 10, -4)};
    Bitmap tex(Size(4, 4), Bitmap::Argb32, nullptr);
    tex.Clear(0xFF00FF00u);
    for (const Rect& k : clips) {
        for (const Point& p : hostile)
            for (const Point& q : hostile) {
                for (int flags : {0, 2, 4})
                    b.Line(p, q, c, flags, k);
                b.Box(Rect(p.x, p.y, q.x, q.y), c, 0, k);
                b.Box(Rect(p.x, p.y, q.x, q.y), c, 1, k);
                b.Image(tex, p, Rect(q.x, q.y, 8, 8), 0, k);
                b.CopyImage(tex, p, Rect(q.x, q.y, big, big), 0, k);
                b.Image(tex, Rect(p.x, p.y, q.x, q.y), Rect(0, 0, 3, 2), 0, k);
                for (const Point& r : {Point(5, 5), Point(big, 0), Point(0, small), Point(-1, 40)})
                    for (int flags : {0, 1, 2, 3})
                        b.Triangle(p, q, r, c, flags, k);
                for (int radius : {0, 3, 40, -7})
                    for (int flags : {0, 1, 2, 3})
                        b.Circle(p, radius, c, flags, k);
                b.Pixel(p, c, k);
                b.Stipple(Rect(p.x, p.y, q.x, q.y), c, k);
                b.GrayScale(Rect(p.x, p.y, q.x, q.y), true, k);
            }
    }
    // Far centres with radii that reach the bitmap (the rim walk takes time
    // in proportion to the radius, so the radii stay moderate).
    for (int flags : {0, 1, 2, 3}) {
        b.Circle(Point(-200000, 16), 200010, c, flags);
        b.Circle(Point(16, 200000), 199990, c, flags);
    }
    for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], 0xA5) << i;
        ASSERT_EQ(memory[memory.size() - 1 - i], 0xA5) << i;
    }
}
