// Recolouring a rectangle through the colour map and one mask region.
#include "document/core/Recolouring.h"

#include "document/core/PixelFormula.h"

#include "program/document/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

using document::ColouringResult;
using document::Rect;
using document::Rgb;
using fixtures::imageOf;
using fixtures::rgbOf;

constexpr std::uint32_t kMaskRegionA = 0x00C80000u;  // a mask region
constexpr std::uint32_t kMaskRegionB = 0x000C8007u;  // another

// Keeps every value passed to update, so a test can see when progress moved; show and hide do
// nothing.
struct RecordedUpdates : document::Progress {
    std::vector<int> updates;
    void show(int, document::ProgressCaption, int, const std::string&) override {}
    void update(int value) override { updates.push_back(value); }
    void hide() override {}
};

TEST(Recolouring, RectangleThroughTheColourMap)
{
    // Black in the top-left corner has no entry, like region B: both keep the
    // shading exactly as it is.
    const host::Image shading = imageOf({{0x808080, 0x808080, 0x646464}, {0xFFFFFF, 0xFFFFFF, 0x102030}});
    const host::Image mask = imageOf({{0, kMaskRegionA, kMaskRegionA}, {kMaskRegionA, kMaskRegionB, kMaskRegionB}});
    document::ColourMap map;
    map.set(Rgb::fromPixel(kMaskRegionA), {255, 0, 128});
    // Worked example: shading 128 under the colour {255, 0, 128} gives 128, 0 and 128 x 128 / 255
    // = 64.25, rounded to 64, so 0x800040. Shading 100 gives 0x640032 the same way. The top byte
    // 0xEE of out is kept.
    host::Image out(3, 2, 0xEE000000u);
    EXPECT_EQ(ColouringResult::Done,
              document::ColourSurfaceFromColourMap(&out, Rect::of(out), &shading, Rect::of(shading), &mask, map));
    const std::vector<std::uint32_t> expected{0x808080, 0x800040, 0x640032, 0xFF0080, 0xFFFFFF, 0x102030};
    EXPECT_EQ(expected, rgbOf(out));
    EXPECT_EQ(0xEEu, out.at(1, 1) >> 24);
}

TEST(Recolouring, WideRowsAgreeWithThePixelFormula)
{
    // Long runs, runs that change inside a block of pixels, lone pixels and
    // a ragged tail: every path of the row loop meets every other.
    const int width = 1003;
    host::Image shading(width, 3), mask(width, 3);
    document::ColourMap map;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) {
            // The shading comes from a multiplicative hash of x, so neighbours differ. Mask
            // regions run as one up to column 300, change every 5 columns up to 600, every column
            // up to 700 (0 being black), then one region per row. Odd columns also carry a set top
            // byte in the mask.
            shading.at(x, y) = std::uint32_t(x * 2654435761u) & 0xFFFFFFu;
            const int region = x < 300 ? 1 : x < 600 ? (x / 5) % 3 + 1 : x < 700 ? x % 7 : 2 + y;
            mask.at(x, y) = std::uint32_t(region) * 0x00010203u | (x % 2 ? 0xFF000000u : 0);
        }
    for (std::uint8_t r = 1; r < 7; ++r)
        if (r != 4)  // region 4 has no entry: white
            map.set(Rgb::fromPixel(r * 0x00010203u), {std::uint8_t(r * 40), std::uint8_t(255 - r * 30), std::uint8_t(r * 7)});
    // Every pixel must equal multiplyPixel of its shading and the map's colour for its mask pixel,
    // with out's top byte 0x5A left in place.
    host::Image out(width, 3, 0x5A000000u);
    const auto expectFormula = [&](const char* pass) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t expected = document::multiplyPixel(shading.at(x, y), map.lookupPixel(mask.at(x, y)));
                ASSERT_EQ(0x5A000000u | expected, out.at(x, y)) << pass << " " << x << "," << y;
            }
    };
    document::ColourSurfaceFromColourMap(&out, Rect::of(out), &shading, Rect::of(shading), &mask, map);
    expectFormula("first");
    // Coloured again where it already holds the colours, except for lone
    // pixels changed in one channel and short stretches of other pixels: each
    // of them, in a block of its own or among unchanged ones, is coloured.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 97 == y || (x / 16) % 9 == 4)
                out.at(x, y) ^= x % 2 ? 0x00000100u : 0x00FFFFFFu;
    // Before this second pass, odd columns have one bit of one channel flipped and even columns
    // all three channels. This happens for lone pixels (every 97th column, offset by row) and for
    // 16-pixel stretches; the pass must repaint each of them.
    document::ColourSurfaceFromColourMap(&out, Rect::of(out), &shading, Rect::of(shading), &mask, map);
    expectFormula("again");
}

TEST(Recolouring, MaskMissingOrOfAnotherSizeIsReportedAndNothingChanges)
{
    const host::Image shading(4, 4, 0x808080);
    const host::Image smaller(4, 3, kMaskRegionA);
    const host::Image wider(5, 4, kMaskRegionA);
    document::ColourMap map;
    map.set(Rgb::fromPixel(kMaskRegionA), {0, 0, 0});
    // Three masks are tried: none, one a row short and one a column wide. Both functions report
    // MaskUnusable for each, and out keeps 0x123456 everywhere.
    for (const host::Image* mask : {static_cast<const host::Image*>(nullptr), &smaller, &wider}) {
        host::Image out(4, 4, 0x123456);
        EXPECT_EQ(ColouringResult::MaskUnusable,
                  document::ColourSurfaceFromColourMap(&out, Rect::of(out), &shading, Rect::of(shading), mask, map));
        EXPECT_EQ(ColouringResult::MaskUnusable,
                  document::RecolourMaskRegion(&out, Rect::of(out), &shading, Rect::of(shading), mask, {1, 2, 3},
                                               Rgb::fromPixel(kMaskRegionA)));
        EXPECT_EQ(std::vector<std::uint32_t>(16, 0x123456), rgbOf(out));
    }
    host::Image out(4, 4);
    // With no shading and a mask of the wrong size, the result is NothingToColour, so missing
    // shading is reported ahead of the mask.
    EXPECT_EQ(ColouringResult::NothingToColour,
              document::ColourSurfaceFromColourMap(&out, Rect::of(out), nullptr, Rect::of(out), &smaller, map));
}

TEST(Recolouring, MaskRegionTakesOneColourAndBlackNone)
{
    const host::Image shading = imageOf({{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}});
    const host::Image mask = imageOf({{kMaskRegionA, kMaskRegionB, 0}});
    host::Image out = imageOf({{1, 2, 3}});
    // Only the pixel whose mask is region B takes {9, 8, 7}, and white shading leaves it 0x090807.
    // Asking for black as the region changes nothing, so black mask pixels are not recoloured even
    // on request.
    document::RecolourMaskRegion(&out, Rect::of(out), &shading, Rect::of(shading), &mask, {9, 8, 7},
                                 Rgb::fromPixel(kMaskRegionB));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 0x090807, 3}), rgbOf(out));
    document::RecolourMaskRegion(&out, Rect::of(out), &shading, Rect::of(shading), &mask, {9, 8, 7}, {0, 0, 0});
    EXPECT_EQ((std::vector<std::uint32_t>{1, 0x090807, 3}), rgbOf(out));
}

TEST(Recolouring, RectanglesAreClippedAndNegativeOnesRefused)
{
    const host::Image shading(3, 3, 0xFFFFFF);
    const host::Image mask(3, 3, kMaskRegionA);
    document::ColourMap map;
    map.set(Rgb::fromPixel(kMaskRegionA), {1, 1, 1});
    host::Image out(2, 2, 0);
    // A rectangle reaching past the destination colours only what lies inside.
    document::ColourSurfaceFromColourMap(&out, {1, 1, 3, 3}, &shading, Rect::of(shading), &mask, map);
    // Only pixel (1,1) of the 2 x 2 output lies inside {1, 1, 3, 3}, and {1, 1, 1} over white
    // gives 0x010101.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0, 0x010101}), rgbOf(out));
    host::Image untouched(2, 2, 0);
    // A rectangle with a negative left is refused whole rather than clipped, so nothing changes.
    document::ColourSurfaceFromColourMap(&untouched, {-1, 0, 2, 2}, &shading, Rect::of(shading), &mask, map);
    EXPECT_EQ(std::vector<std::uint32_t>(4, 0), rgbOf(untouched));
}

TEST(Recolouring, ProgressEverySixteenRows)
{
    const host::Image shading(2, 40, 0xFFFFFF);
    const host::Image mask(2, 40, kMaskRegionA);
    host::Image out(2, 40);
    RecordedUpdates progress;
    // With an empty map over 40 rows, update receives 0, 16 and 32: one call per sixteen rows.
    document::ColourSurfaceFromColourMap(&out, Rect::of(out), &shading, Rect::of(shading), &mask, {}, &progress);
    EXPECT_EQ((std::vector<int>{0, 16, 32}), progress.updates);
}

} // namespace
