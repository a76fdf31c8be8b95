// The textured polygon: texel copies, doubled texels, wrap masks, clipping
// on the left and at the top, single vertices, alpha, and outlines that are
// not convex or whose texels point outside the texture.
#include "BitmapGrid.h"
#include "BitmapMaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using namespace Qor;

namespace {

// Texel (x, y) is 0xFF00yyxx; for the grids, its column as a digit.
Bitmap Texture(int w, int h)
{
    // The texture is 32-bit, so each texel keeps its exact value; texel (3, 2) holds 0xFF000203,
    // with the column in the low byte and the row in the next.
    Bitmap b(Size(w, h), Bitmap::Argb32, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Pixel(Point(x, y), PackedColor::FromValue(0xFF000000u | unsigned(y << 8 | x)));
    return b;
}

using bitmaptest::Blank;

// Each pixel as "column of its texel, row of its texel", '..' for none.
std::vector<std::string> Texels(const Bitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < Rect(b).height; ++y) {
        std::string s;
        for (int x = 0; x < Rect(b).width; ++x) {
            const std::uint32_t v = b.Pixel(Point(x, y)).Value();
            // Only the value 0 prints as "..", and alpha is ignored otherwise; value 0xFF000102
            // prints as "21", column then row. The digits stay readable only for columns and rows
            // 0 to 9.
            s += v == 0 ? std::string("..") : std::string{char('0' + (v & 0xFF)), char('0' + ((v >> 8) & 0xFF))};
            s += ' ';
        }
        rows.push_back(s);
    }
    return rows;
}

// The textured polygon drawn the long way, for a convex outline and a
// 32-bit texture stored as it is: an edge table row for every row from the
// top vertex to the bottom one, visible or not, each edge's positions
// advanced by one single-precision addition per row, then every row's
// span. Each pixel gets the texel's value, 0 where nothing is drawn.
std::vector<std::uint32_t> WalkedPolygon(Size size, int count, const Point* points, const Bitmap& texture,
                                         const Point* texels, int uMask, int vMask)
{
    // Row-major, index y * width + x, starting at 0 so that pixels the walk leaves alone compare
    // equal to Blank's cleared pixels.
    std::vector<std::uint32_t> out(std::size_t(size.width) * size.height, 0);
    struct Record {
        float x, y, u, v;
    };
    // The first vertex of smallest y and the first of largest y.
    const auto byY = [](const Point& a, const Point& b) { return a.y < b.y; };
    const int top = int(std::min_element(points, points + count, byY) - points);
    const int bottom = int(std::max_element(points, points + count, byY) - points);
    // The polygon is rejected only when it lies wholly above or below; a top vertex exactly at the
    // height still goes on, and its rows are then skipped at the row test.
    if (points[bottom].y < 0 || points[top].y > size.height)
        return out;
    // Side 0 walks from the top vertex to lower indices and side 1 to higher ones, both stopping
    // at the bottom vertex. Each table holds one record per row from top y to bottom y inclusive,
    // so both tables have the same length.
    std::vector<Record> table[2];
    for (int side = 0; side < 2; ++side) {
        table[side].resize(std::size_t(points[bottom].y - points[top].y + 1));
        int i = top;
        do {
            const int j = side == 0 ? (i + count - 1) % count : (i + 1) % count;
            const float px = float(points[i].x), py = float(points[i].y), qx = float(points[j].x),
                        qy = float(points[j].y);
            const float tu = float(texels[i].x), tv = float(texels[i].y), uu = float(texels[j].x),
                        uv = float(texels[j].y);
            // Where two edges share a row, the later edge's start overwrites it. For the square
            // (0,0),(3,0),(3,3),(0,3), side 1 first writes row 0 from (0,0), then the edge from
            // (3,0) rewrites it with x = 3.
            const int steps = int(std::fabs(qy - py));
            float dx = 0, dy = 0, du = 0, dv = 0;
            if (steps > 0) {
                // The reciprocal is taken in long double and each step narrowed to float, while
                // the positions grow by float additions. In the first test case the edge from
                // (24,-41) to (2,32) has 73 steps of dx = -22/73.
                const long double inv = 1.0L / steps;
                dx = float((qx - px) * inv);
                dy = float((qy - py) * inv);
                du = float((uu - tu) * inv);
                dv = float((uv - tv) * inv);
            }
            Record r{px, py, tu, tv};
            for (int k = 0; k <= steps; ++k) {
                table[side][std::size_t(points[i].y - points[top].y + k)] = r;
                r.x += dx;
                r.y += dy;
                r.u += du;
                r.v += dv;
            }
            i = j;
        } while (i != bottom);
    }
    for (std::size_t row = 0; row < table[0].size(); ++row) {
        // Hidden rows were still accumulated above, so a visible row carries the rounding of every
        // addition from the top vertex.
        const float y = table[0][row].y;
        if (!(y >= 0 && y < float(size.height)))
            continue;
        // On a tie table[1] becomes the left side. Either way the spans are drawn left to right.
        const bool firstIsLeft = table[0][row].x < table[1][row].x;
        const Record& l = table[firstIsLeft ? 0 : 1][row];
        const Record& r = table[firstIsLeft ? 1 : 0][row];
        // The floor on the left and the ceiling on the right take in both fractional ends, and the
        // loop below includes xr. So l.x = 3.4 and r.x = 7.2 give pixels 3 to 8, with n = 5 texel
        // steps.
        const int xl = int(std::floor(l.x)), xr = int(std::ceil(r.x));
        if (!(xl < size.width && xr >= 0))
            continue;
        const int n = xr - xl;
        float du = 0, dv = 0;
        if (n > 0) {
            const long double inv = 1.0L / n;
            du = float((r.u - l.u) * inv);
            dv = float((r.v - l.v) * inv);
        }
        float u = l.u, v = l.v;
        int x = xl;
        // A span cut on the left jumps ahead by -xl steps in one multiplication rather than by -xl
        // additions; xl = -3 adds 3 * du to u.
        if (xl < 0) {
            u += float(-xl) * du;
            v += float(-xl) * dv;
            x = 0;
        }
        for (; x <= std::min(xr, size.width - 1); ++x) {
            // The texel is rounded by truncating u + 0.5, so -1.7 becomes trunc(-1.2) = -1. The
            // mask then wraps negatives as two's complement: -1 & 15 is 15.
            const int tu = int(std::trunc(double(u) + 0.5)) & uMask, tv = int(std::trunc(double(v) + 0.5)) & vMask;
            // The row is int(y), which truncates the float row position.
            out[std::size_t(int(y) * size.width + x)] = texture.Pixel(Point(tu, tv)).Value();
            u += du;
            v += dv;
        }
    }
    return out;
}

} // namespace

TEST(BitmapPolygon, SquareCopiesItsTexelsAndDoubledTexelsSampleEverySecond)
{
    const Bitmap tex = Texture(8, 8);
    const Point square[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    Bitmap b = Blank(5, 4);
    // Texel coordinates equal the pixel coordinates here, so each pixel gets its own texel. Column
    // 3 and row 3 are drawn, and column 4 is not, so the last vertex column and row are included.
    b.MapPolygon(4, square, tex, square, -1, -1, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.Pixel(Point(x, y)).Value(), 0xFF000000u | unsigned(y << 8 | x));
    EXPECT_EQ(b.Pixel(Point(4, 0)).Value(), 0u);
    const Point doubled[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
    b.Clear(0);
    // With texel coordinates doubled, pixel (x, y) gets texel (2x, 2y): column 1 of row 0 reads
    // "20", which is texel column 2, row 0.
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
    // The u mask 3 maps texel column x to x & 3, so columns 4 to 7 repeat texels 0 to 3.
    b.MapPolygon(4, row, tex, texels, 3, -1, false);
    EXPECT_EQ(Texels(b)[0], "00 10 20 30 00 10 20 30 ");
    const Point shifted[] = {{-3, 0}, {4, 0}, {4, 1}, {-3, 1}};
    b.Clear(0);
    // Shifted left by 3, destination column 0 lies at polygon column 3 and gets texel column 3.
    // Columns 0 to 4 are drawn because the right edge at x = 4 is included.
    b.MapPolygon(4, shifted, tex, texels, -1, -1, false);
    EXPECT_EQ(Texels(b)[1], "31 41 51 61 71 .. .. .. ");
}

TEST(BitmapPolygon, SingleVertexAndRowsOutside)
{
    const Bitmap tex = Texture(4, 4);
    Bitmap b = Blank(4, 4);
    const Point one[] = {{2, 1}};
    const Point t[] = {{3, 3}};
    b.MapPolygon(1, one, tex, t, -1, -1, false);
    EXPECT_EQ(Texels(b), (std::vector<std::string>{".. .. .. .. ", ".. .. 33 .. ", ".. .. .. .. ", ".. .. .. .. "}));
    b.Clear(0);
    const Point below[] = {{0, 4}, {3, 4}, {3, 9}};
    // Rows 4 to 9 lie wholly below the 4-row bitmap. The call that follows, with count 0, must
    // draw nothing as well.
    b.MapPolygon(3, below, tex, below, 3, 3, false);
    b.MapPolygon(0, below, tex, below, 3, 3, false);
    EXPECT_EQ(BitmapGrid::Of(b), BitmapGrid::Of(Blank(4, 4)));
}

TEST(BitmapPolygon, AlphaBlendsOrStores)
{
    Bitmap tex(Size(2, 1), Bitmap::Argb32, nullptr);
    // The texture's alpha is 0: blending leaves the destination's opaque black, and storing writes
    // the value with its zero alpha.
    tex.Clear(0x00123456u);
    const Point seg[] = {{0, 0}, {1, 0}};
    for (bool alpha : {true, false}) {
        Bitmap b(Size(2, 1), Bitmap::Argb32, nullptr);
        b.Clear(0xFF000000u);
        b.MapPolygon(2, seg, tex, seg, -1, -1, alpha);
        EXPECT_EQ(b.Pixel(Point(1, 0)).Value(), alpha ? 0xFF000000u : 0x00123456u);
    }
}

TEST(BitmapPolygon, NonConvexAndWildTexelsStayInside)
{
    const Bitmap tex = Texture(4, 4);
    constexpr int kGuard = 1024, kSide = 16;
    // 1024 bytes of 0xA5 on each side of the lent pixel memory; only these guard bytes are checked
    // afterwards.
    std::vector<std::uint8_t> memory(kGuard * 2 + kSide * kSide * 4, 0xA5);
    Bitmap b;
    b.Init(Size(kSide, kSide), kSide * 4, Bitmap::Argb32, memory.data() + kGuard, 0);
    const Point zigzag[] = {{0, 0}, {15, 10}, {3, 4}, {14, 15}, {-20, 30}, {8, -9}, {INT_MAX, 5}, {5, INT_MIN}};
    const Point wild[] = {{INT_MAX, 0}, {-1000, 7}, {5, INT_MIN}, {0, 0}, {3, 3}, {-9, 9}, {1, 1}, {2, 2}};
    // Every prefix of the outline, from one vertex to all eight, is drawn once blended and once
    // with masks.
    for (int n = 1; n <= 8; ++n) {
        b.MapPolygon(n, zigzag, tex, wild, -1, -1, true);
        b.MapPolygon(n, zigzag, tex, wild, 0x7FFFFFFF, 3, false);
    }
    for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], 0xA5);
        ASSERT_EQ(memory[memory.size() - 1 - i], 0xA5);
    }
}

// Polygons whose top lies above the destination: the hidden rows' edge
// positions are walked row by row, so the visible rows get the positions
// and texels that a walk from the top vertex gives.
TEST(BitmapPolygon, ATopAboveTheDestinationWalksTheHiddenRows)
{
    const Bitmap tex = Texture(16, 16);
    struct Case {
        Size size;
        std::vector<Point> points, texels;
    } cases[] = {
        {{51, 36}, {{2, 32}, {24, -41}, {51, 27}}, {{-15, 24}, {-34, -22}, {6, -5}}},
        {{51, 36}, {{51, 27}, {24, -41}, {2, 32}}, {{6, -5}, {-34, -22}, {-15, 24}}},
        {{40, 30}, {{5, -3}, {35, 10}, {12, 29}}, {{0, 0}, {15, 3}, {4, 15}}},
        {{20, 20}, {{10, -1}, {19, 19}, {0, 19}}, {{0, 0}, {15, 15}, {0, 15}}},
        {{33, 20}, {{3, -17}, {30, -2}, {25, 19}, {1, 12}}, {{1, 2}, {29, -3}, {-11, 40}, {0, 0}}},
        {{40, 30}, {{-20, -5000}, {60, 25}, {3, 28}}, {{-300, 17}, {45, -90}, {7, 7}}},
        {{64, 48}, {{10, -123457}, {50, 40}, {11, 47}}, {{-1000, 3}, {77, 2000}, {5, -5}}},
    };
    for (const Case& c : cases) {
        Bitmap b = Blank(c.size.width, c.size.height);
        const int n = int(c.points.size());
        // Both texel masks are 15, so the reference walk never reads outside the 16 x 16 texture.
        b.MapPolygon(n, c.points.data(), tex, c.texels.data(), 15, 15, false);
        const std::vector<std::uint32_t> want =
            WalkedPolygon(c.size, n, c.points.data(), tex, c.texels.data(), 15, 15);
        int wrong = 0;
        for (int y = 0; y < c.size.height; ++y)
            for (int x = 0; x < c.size.width; ++x) {
                const std::uint32_t got = b.Pixel(Point(x, y)).Value(), expected = want[std::size_t(y * c.size.width + x)];
                // wrong grows only on a mismatch, but only the first three mismatches are
                // reported.
                if (got != expected && ++wrong <= 3)
                    ADD_FAILURE() << "polygon from (" << c.points[0].x << ", " << c.points[0].y << ") of " << n
                                  << " vertices, pixel (" << x << ", " << y << "): " << std::hex << got << " where the walk gives "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
    // The first case, pixel by pixel: texel (8, 6) at (41, 1), and the
    // bottom vertex's row starts at column 1.
    Bitmap b = Blank(51, 36);
    const Point points[] = {{2, 32}, {24, -41}, {51, 27}}, texels[] = {{-15, 24}, {-34, -22}, {6, -5}};
    b.MapPolygon(3, points, tex, texels, 15, 15, false);
    EXPECT_EQ(b.Pixel(Point(41, 1)).Value(), 0xFF000608u);
    EXPECT_NE(b.Pixel(Point(1, 32)).Value(), 0u);
}
