// The colouring formula against the exact rational, and the two row loops.
#include "document/core/PixelFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using document::multiplyChannel;

// s x c / 255 rounded to the nearest integer, halves to even, in integers.
unsigned exactRounded(unsigned s, unsigned c)
{
    const unsigned n = s * c;
    unsigned q = n / 255;
    const unsigned twiceRest = 2 * (n % 255);
    if (twiceRest > 255 || (twiceRest == 255 && q % 2 == 1))
        ++q;
    return q;
}

TEST(PixelFormula, EveryPairMatchesTheExactQuotientAndTheDoubleForm)
{
    // All 65536 pairs go through the row loop (vector body and tail alike),
    // shading in every channel, colour in every channel.
    std::vector<std::uint32_t> shading, colour;
    for (unsigned s = 0; s < 256; ++s)
        for (unsigned c = 0; c < 256; ++c) {
            shading.push_back((s << 16) | (s << 8) | s);
            colour.push_back((c << 16) | (((255 - c)) << 8) | c);
        }
    std::vector<std::uint32_t> out(shading.size(), 0xAB000000u);
    document::multiplyRow(out.data(), shading.data(), colour.data(), int(out.size()) - 3);
    document::multiplyRow(out.data() + out.size() - 3, shading.data() + out.size() - 3, colour.data() + out.size() - 3, 3);

    for (unsigned s = 0; s < 256; ++s)
        for (unsigned c = 0; c < 256; ++c) {
            const std::uint32_t p = out[s * 256 + c];
            const unsigned expected = exactRounded(s, c);
            ASSERT_EQ(expected, unsigned(std::nearbyint(double(s) / 255.0 * double(c)))) << s << " " << c;
            ASSERT_EQ(expected, multiplyChannel(s, c)) << s << " " << c;
            ASSERT_EQ(expected, (p >> 16) & 0xFF) << s << " " << c;
            ASSERT_EQ(exactRounded(s, 255 - c), (p >> 8) & 0xFF) << s << " " << c;
            ASSERT_EQ(expected, p & 0xFF) << s << " " << c;
            ASSERT_EQ(0xABu, p >> 24) << "the fourth byte is left as it was";
        }
}

TEST(PixelFormula, ValuesOfTheDocument)
{
    EXPECT_EQ(128, multiplyChannel(128, 255));
    EXPECT_EQ(0, multiplyChannel(128, 0));
    EXPECT_EQ(50, multiplyChannel(100, 128));
    for (unsigned c = 0; c < 256; ++c)
        EXPECT_EQ(c, multiplyChannel(255, c));
    EXPECT_EQ(0x00800000u, document::multiplyPixel(0x00808080u, 0x00FF0000u));
}

TEST(PixelFormula, RecolourRowTouchesOnlyTheGivenMaskColour)
{
    // Nine pixels: a vector body and a tail; mask bytes above the colour are
    // not part of it.
    const std::vector<std::uint32_t> shading(9, 0x00FFFFFFu);
    const std::vector<std::uint32_t> mask{0x00102030u, 0xFF102030u, 0x00102031u, 0,          0x00102030u,
                                          0x00000000u, 0x00102030u, 0x00FFFFFFu, 0x00102030u};
    std::vector<std::uint32_t> out(9, 0x11000001u);
    document::recolourRowWhere(out.data(), shading.data(), mask.data(), 9, 0x00C08040u, 0x00102030u);
    const std::vector<std::uint32_t> expected{0x11C08040u, 0x11C08040u, 0x11000001u, 0x11000001u, 0x11C08040u,
                                              0x11000001u, 0x11C08040u, 0x11000001u, 0x11C08040u};
    EXPECT_EQ(expected, out);
}

} // namespace
