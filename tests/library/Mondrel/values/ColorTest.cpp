// Colour values: the packed byte order and constants, both HSV conversions
// on the reference colours, and the blend table's values and layout.
#include "Qor/Mondrel/values/BlendTable.h"
#include "Qor/Mondrel/values/Color.h"
#include "Qor/Mondrel/values/PackedColor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

using namespace Qor;

// The constructor takes red, green, blue and alpha in that order: here 0x12 is red, 0x34 green,
// 0x56 blue and 0x78 alpha, which Value() packs as 0x78123456.
TEST(PackedColor, ReadsAsAARRGGBBWithItsNamedConstants)
{
    const PackedColor c(0x12, 0x34, 0x56, 0x78);
    std::uint8_t bytes[4];
    // Copying the raw bytes pins the order in memory, not only the packed number that Value()
    // returns.
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x56); // blue first
    EXPECT_EQ(bytes[3], 0x78); // alpha last
    EXPECT_EQ(c.Value(), 0x78123456u);
    // FromValue must undo Value() exactly, as judged by PackedColor's equality.
    EXPECT_EQ(PackedColor::FromValue(0x78123456u), c);

    const struct {
        PackedColor colour;
        std::uint32_t value;
    } constants[] = {
        {PackedColor::black, 0xFF000000u},   {PackedColor::white, 0xFFFFFFFFu},
        {PackedColor::red, 0xFFFF0000u},     {PackedColor::green, 0xFF00FF00u},
        {PackedColor::blue, 0xFF0000FFu},    {PackedColor::yellow, 0xFFFFFF00u},
        {PackedColor::cyan, 0xFF00FFFFu},    {PackedColor::magenta, 0xFFFF00FFu},
        {PackedColor::orange, 0xFFFFC800u},  {PackedColor::pink, 0xFFFF40C8u},
        {PackedColor::darkGray, 0xFF404040u}, {PackedColor::gray, 0xFF808080u},
        {PackedColor::lightGray, 0xFFC0C0C0u},
    };
    // The table rows carry no names, so the expected value is streamed in hex to show which
    // constant failed.
    for (const auto& k : constants)
        EXPECT_EQ(k.colour.Value(), k.value) << std::hex << k.value;
}

TEST(HSVColor, ConvertsTheReferenceColours)
{
    // Hues are fractions of a full turn, so green is 1/3 and blue is 2/3. A hue of -1 marks a grey
    // with no hue, and the first row also shows that the input alpha plays no part.
    const struct {
        Color colour;
        float h, s, v;
    } rows[] = {
        {{0.5f, 0.5f, 0.5f, 0.3f}, -1, 0, 0.5f},
        {{0, 0, 0}, -1, 0, 0},
        {{1, 0, 0}, 0, 1, 1},
        {{0, 1, 0}, 1.0f / 3, 1, 1},
        {{0, 0, 1}, 2.0f / 3, 1, 1},
        {{1, 0, 1}, 5.0f / 6, 1, 1},
        {{0.5f, 0.25f, 0.25f}, 0, 0.5f, 0.5f},
        // A tie of red and green takes the red formula: 60 degrees.
        {{1, 1, 0}, 1.0f / 6, 1, 1},
        // Red over green over blue but magenta-ward: a negative angle wraps.
        {{1, 0, 0.5f}, 1 - 0.5f / 6, 1, 1},
    };
    for (const auto& row : rows) {
        HSVColor hsv;
        // Convert returns the object it was called on, so the address comparison checks for a
        // reference to hsv rather than a copy.
        EXPECT_EQ(&hsv.Convert(row.colour), &hsv);
        EXPECT_NEAR(hsv.h, row.h, 1e-6f) << row.colour.r << " " << row.colour.g << " " << row.colour.b;
        // Saturation and value are compared exactly. For (0.5, 0.25, 0.25) the value is the
        // largest channel, 0.5, and the saturation is (0.5 - 0.25) / 0.5 = 0.5.
        EXPECT_FLOAT_EQ(hsv.s, row.s);
        EXPECT_FLOAT_EQ(hsv.v, row.v);
    }
    // The degree scale is the single-precision 1/360 the stored hues use.
    HSVColor blue;
    blue.Convert(Color(0, 0, 1));
    // EXPECT_EQ demands the exact bits, so the hue must equal 240 multiplied by this float.
    EXPECT_EQ(blue.h, 240.0f * std::bit_cast<float>(0x3B360B61u));
}

TEST(Color, ConvertsFromHSVBySector)
{
    // Each row is an HSV input with the red, green and blue it must give. For h = 1/12, half way
    // into sector 0, v = 0.8 and s = 0.5 give red v = 0.8, blue v(1 - s) = 0.4, and green half way
    // between at 0.6.
    const struct {
        HSVColor hsv;
        float r, g, b;
    } rows[] = {
        {{-1, 0, 0.5f}, 0.5f, 0.5f, 0.5f},
        {{0.3f, 0, 0.25f}, 0.25f, 0.25f, 0.25f}, // no saturation: the hue is ignored
        {{0, 1, 1}, 1, 0, 0},
        {{1, 1, 1}, 1, 0, 0}, // a full turn is sector 0
        {{1.0f / 6, 1, 1}, 1, 1, 0},
        {{2.0f / 6, 1, 1}, 0, 1, 0},
        {{3.0f / 6, 1, 1}, 0, 1, 1},
        {{4.0f / 6, 1, 1}, 0, 0, 1},
        {{5.0f / 6, 1, 1}, 1, 0, 1},
        {{1.0f / 12, 0.5f, 0.8f}, 0.8f, 0.6f, 0.4f},
        {{11.0f / 12, 1, 1}, 1, 0, 0.5f},
        // Between -1/6 and 0 truncation toward zero keeps sector 0 with a
        // negative fraction.
        {{-1.0f / 12, 1, 1}, 1, -0.5f, 0},
    };
    for (const auto& row : rows) {
        // Starting from 9s with alpha 0 exposes any channel Convert fails to write, and the alpha
        // check below shows that alpha is set to 1.
        Color c(9, 9, 9, 0);
        EXPECT_EQ(&c.Convert(row.hsv), &c);
        EXPECT_NEAR(c.r, row.r, 1e-6f) << row.hsv.h;
        EXPECT_NEAR(c.g, row.g, 1e-6f) << row.hsv.h;
        EXPECT_NEAR(c.b, row.b, 1e-6f) << row.hsv.h;
        EXPECT_EQ(c.a, 1.0f);
    }
    // Outside the six sectors only alpha is set, also for a hue far out.
    for (float h : {1.5f, -1.0f / 6, -1.0f, 1e30f, -1e30f}) {
        // Distinct channel values make any write to red, green or blue visible in the equality
        // below, which compares all four channels.
        Color c(0.1f, 0.2f, 0.3f, 0);
        c.Convert(HSVColor(h, 1, 1));
        EXPECT_EQ(c, Color(0.1f, 0.2f, 0.3f, 1)) << h;
    }
}

TEST(Color, SurvivesAnHSVRoundTrip)
{
    for (int r = 0; r <= 4; ++r)
        for (int g = 0; g <= 4; ++g)
            for (int b = 0; b <= 4; ++b) {
                // Quarter steps give 125 colours, including black and the greys that take the hue
                // -1 path. HSVColor carries no alpha, so the 0.5 going in comes back as 1.
                const Color in(r / 4.0f, g / 4.0f, b / 4.0f, 0.5f);
                HSVColor hsv;
                hsv.Convert(in);
                Color out;
                out.Convert(hsv);
                // The tolerance allows for rounding in both conversions.
                EXPECT_NEAR(out.r, in.r, 2e-6f);
                EXPECT_NEAR(out.g, in.g, 2e-6f);
                EXPECT_NEAR(out.b, in.b, 2e-6f);
                EXPECT_EQ(out.a, 1.0f);
            }
}

TEST(BlendTable, HoldsRoundedProductsInAlignedRows)
{
    const struct {
        int i, j, value;
    } rows[] = {{128, 128, 64}, {127, 255, 127}, {1, 127, 0}, {1, 128, 1}, {255, 0, 0}, {200, 100, 78}};
    for (const auto& row : rows)
        EXPECT_EQ(BlendTable::Get(std::uint8_t(row.i), std::uint8_t(row.j)), row.value) << row.i << "," << row.j;
    // The table's start must sit on a 256-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(BlendTable::Table()) % 256, 0u);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            const int expected = (i * j + 127) / 255;
            // ASSERT stops at the first mismatch instead of reporting up to 65536 failures.
            ASSERT_EQ(BlendTable::Table()[i * 256 + j], expected) << i << "," << j;
            ASSERT_EQ(BlendTable::Row(std::uint8_t(i))[j], BlendTable::Get(std::uint8_t(j), std::uint8_t(i)));
        }
    for (int j = 0; j < 256; ++j) {
        // 255 acts as one, since (255 * j + 127) / 255 is j whenever 127 is below 255; 0 acts as
        // zero.
        EXPECT_EQ(BlendTable::Get(255, std::uint8_t(j)), j);
        EXPECT_EQ(BlendTable::Get(0, std::uint8_t(j)), 0);
    }
}
