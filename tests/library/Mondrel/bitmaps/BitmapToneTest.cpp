// Tone operations: gray scale with and without stipple, the one-colour
// stipple, colorize and the transparency factor, on the formats they serve
// and the ones they leave alone.
#include "BitmapGrid.h"
#include "BitmapMaking.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qor;

namespace {

using bitmaptest::Rgba;

} // namespace

TEST(BitmapTone, GrayScaleAveragesAndStipplesAlpha)
{
    Bitmap b(Size(3, 2), Bitmap::Argb32, nullptr);
    b.Clear(Rgba(16, 32, 48, 255).Value());
    b.Pixel(Point(2, 0), Rgba(255, 255, 254, 128));
    // Gray is the truncated mean of red, green and blue with alpha kept: (16+32+48)/3 = 32 for the
    // cleared pixels, and (255+255+254)/3 = 254.67 becomes 254 at (2,0) with its alpha 128
    // untouched.
    b.GrayScale(Rect(b));
    EXPECT_EQ(b.Pixel(Point(0, 0)), Rgba(32, 32, 32, 255));
    EXPECT_EQ(b.Pixel(Point(2, 0)), Rgba(254, 254, 254, 128));
    b.Clear(0xFF808080u);
    // With stipple on, pixels inside the 2x2 rectangle where x+y is odd get their alpha halved,
    // 255 to 127, while (0,0) and (1,1) keep 255; (2,1) lies outside the rectangle and stays 255.
    b.GrayScale(Rect(0, 0, 2, 2), true);
    EXPECT_EQ(b.Pixel(Point(0, 0)).a, 255);
    EXPECT_EQ(b.Pixel(Point(1, 1)).a, 255);
    EXPECT_EQ(b.Pixel(Point(1, 0)).a, 127);
    EXPECT_EQ(b.Pixel(Point(0, 1)).a, 127);
    EXPECT_EQ(b.Pixel(Point(2, 1)).a, 255);
    // On 24-bit bitmaps the stippled pixels blend gray with the old value.
    Bitmap c(Size(2, 1), Bitmap::Rgb24, nullptr);
    c.Clear(Rgba(90, 0, 0, 255).Value());
    // Red 90 alone averages to gray 30. At (1,0), where x+y is odd, each channel is half gray and
    // half the old value, so red is 15 + 45 = 60 and green and blue are 15.
    c.GrayScale(Rect(c), true, Rect(c));
    EXPECT_EQ(c.Pixel(Point(0, 0)), Rgba(30, 30, 30, 255));
    EXPECT_EQ(c.Pixel(Point(1, 0)), Rgba(30 * 128 / 256 + 90 * 128 / 256, 30 * 128 / 256, 30 * 128 / 256, 255));
}

TEST(BitmapTone, StippleFillsTheEvenSquares)
{
    Bitmap b(Size(5, 5), Bitmap::Argb32, nullptr);
    b.Clear(0);
    b.Stipple(Rect(0, 0, 4, 2), PackedColor::white, Rect(b));
    b.Stipple(Rect(0, 3, 1, 5), PackedColor::white, Rect(b));
    b.Stipple(Rect(1, 3, 9, 1), PackedColor::white, Rect(0, 0, 4, 5));
    // The filled pixels form a checkerboard: row 0 has columns 0 and 2, rows 1 and 3 have columns
    // 1 and 3, so x+y is even at every filled pixel.
    EXPECT_GRID(b, {"#.#..", ".#.#.", ".....", ".#.#.", "....."});
}

TEST(BitmapTone, ColorizeMakesAMaskOfOneColour)
{
    Bitmap b(Size(2, 1), Bitmap::Argb32B, nullptr);
    b.Clear(0);
    b.Pixel(Point(0, 0), Rgba(0, 0, 128, 0));
    // In this format the third component given to Rgba becomes the mask's alpha: 128 here. A
    // cleared pixel has 0 there, so it stays all zero, as checked on the next line but one.
    b.Colorize(Rgba(0, 255, 0, 255));
    EXPECT_EQ(b.Pixel(Point(0, 0)), Rgba(0, 255, 0, 128));
    EXPECT_EQ(b.Pixel(Point(1, 0)).Value(), 0u);
    b.Pixel(Point(1, 0), Rgba(1, 1, 77, 1));
    // The colour's own alpha scales the result: white at alpha 128 gives 128 in each channel,
    // while the third component 77 again becomes the alpha.
    b.Colorize(Rgba(255, 255, 255, 128));
    EXPECT_EQ(b.Pixel(Point(1, 0)), Rgba(128, 128, 128, 77));
    Bitmap c(Size(1, 1), Bitmap::Rgb24, nullptr);
    c.Clear(0xFF010203u);
    // A 24-bit bitmap has no alpha to build a mask from, so Colorize leaves the pixel bit for bit.
    c.Colorize(Rgba(0, 255, 0, 255));
    EXPECT_EQ(c.Pixel(Point(0, 0)).Value(), 0xFF010203u);
}

TEST(BitmapTone, TransparencyScalesAlpha)
{
    struct Case {
        float factor;
        int alpha;
    } cases[] = {{0.5f, 126}, {1.0f, 254}, {-1.0f, 0}, {7.0f, 254}, {NAN, 0}, {0.0f, 0}};
    for (const Case& k : cases) {
        Bitmap b(Size(2, 1), Bitmap::Argb32, nullptr);
        b.Clear(0xFF102030u);
        b.Pixel(Point(1, 0), Rgba(1, 2, 3, 0));
        EXPECT_TRUE(b.SetTransparency(k.factor));
        EXPECT_EQ(b.Pixel(Point(0, 0)), Rgba(0x10, 0x20, 0x30, k.alpha)) << k.factor;
        EXPECT_EQ(b.Pixel(Point(1, 0)), Rgba(1, 2, 3, 0));
    }
    Bitmap c(Size(1, 1), Bitmap::Rgb24, nullptr);
    // Rgb24 has no alpha channel, so SetTransparency reports failure.
    EXPECT_FALSE(c.SetTransparency(0.5f));
}
