// The tone table and the saturation change: the table's values after each
// setup, composition, the formats refused, and pixels through Process and
// AdjustColor.
#include "Qor/Mondrel/bitmaps/ImageProcessing.h"
#include "BitmapMaking.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qor;

namespace {

using bitmaptest::Rgba;

// A NaN argument skips that setup, so With(NaN, NaN) is the untouched identity table. Brightness
// is applied before contrast.
ImageProcessing With(float brightness, float contrast)
{
    ImageProcessing p;
    if (!std::isnan(brightness))
        p.SetupBrightness(brightness);
    if (!std::isnan(contrast))
        p.SetupContrast(contrast);
    return p;
}

} // namespace

TEST(ImageProcessing, TableEntriesAfterEachSetup)
{
    struct Case {
        float brightness, contrast;
        int in, out;
    } cases[] = {
        {1, NAN, 77, 77},   {0, NAN, 200, 0},   {2, NAN, 3, 255},    {5, NAN, 3, 255},   {-1, NAN, 250, 0},
        {1.5, NAN, 100, 227}, {1.5, NAN, 200, 255}, {0.5, NAN, 100, 0}, {0.5, NAN, 200, 73},
        {NAN, 0, 3, 128},   {NAN, 2, 64, 0},    {NAN, 2, 100, 72},   {NAN, 2, 128, 128}, {NAN, 2, 192, 255},
        // Composed: contrast applies to the brightened values.
        {1.5, 2, 10, 2 * (10 + 127) - 128},
    };
    // Brightness 1.5 adds 127 (100 to 227), 0.5 subtracts 127 (200 to 73), and 2 or more
    // saturates, all clamped to 0..255. Contrast c maps v to c*(v-128)+128: with c = 2, 100 gives
    // 72, 64 gives 0 and 192 clamps to 255, while contrast 0 sends everything to 128. In the
    // composed row, 10 is first brightened to 137 and then stretched to 146.
    for (const Case& c : cases)
        EXPECT_EQ(With(c.brightness, c.contrast).Entry(c.in), c.out) << c.brightness << " " << c.contrast << " " << c.in;
    // NaN setups change nothing, so entry 99 still maps to 99.
    ImageProcessing p;
    p.SetupBrightness(NAN);
    p.SetupContrast(NAN);
    EXPECT_EQ(p.Entry(99), 99);
}

TEST(ImageProcessing, ProcessMapsColourBytesAndKeepsAlpha)
{
    Bitmap b(Size(2, 2), Bitmap::Argb32, nullptr);
    b.Clear(Rgba(100, 200, 30, 40).Value());
    // A default processor is the identity. Brightness 0 then zeroes red, green and blue, but the
    // alpha byte 40 goes through unmapped.
    EXPECT_TRUE(ImageProcessing().Process(b));
    EXPECT_EQ(b.Pixel(Point(1, 1)), Rgba(100, 200, 30, 40));
    EXPECT_TRUE(With(0, NAN).Process(b));
    EXPECT_EQ(b.Pixel(Point(1, 1)), Rgba(0, 0, 0, 40));
    // Only Argb32 is processed. Both Process and AdjustColor return false on these formats and
    // leave the pixel's value exactly as it was.
    for (Bitmap::Format f : {Bitmap::Rgb24, Bitmap::Rgb565, Bitmap::Argb32B}) {
        Bitmap other(Size(1, 1), f, nullptr);
        other.Clear(0xFF102030u);
        const std::uint32_t before = other.Pixel(Point(0, 0)).Value();
        EXPECT_FALSE(With(0, NAN).Process(other));
        EXPECT_FALSE(ImageProcessing().AdjustColor(0, other));
        EXPECT_EQ(other.Pixel(Point(0, 0)).Value(), before);
    }
}

TEST(ImageProcessing, AdjustColorPullsTowardsOrAwayFromGray)
{
    struct Case {
        float saturation;
        PackedColor out;
    } cases[] = {{2, Rgba(255, 100, 0, 9)}, {0, Rgba(100, 100, 100, 9)}, {1.5, Rgba(250, 100, 0, 9)},
                 {1, Rgba(200, 100, 0, 9)}, {-1, Rgba(0, 100, 200, 9)}, {NAN, Rgba(200, 100, 0, 9)},
                 {1e30f, Rgba(255, 100, 0, 9)}};
    for (const Case& c : cases) {
        Bitmap b(Size(1, 1), Bitmap::Argb32, nullptr);
        b.Clear(Rgba(200, 100, 0, 9).Value());
        EXPECT_TRUE(ImageProcessing().AdjustColor(c.saturation, b));
        EXPECT_EQ(b.Pixel(Point(0, 0)), c.out) << c.saturation;
    }
}
