// Clipping logos at a view's edges, mirroring them, and the magenta key.
#include "document/core/LogoBlit.h"

#include "program/document/ImageFixtures.h"

#include "document/core/WholeNumber.h"

#include "TempFolder.h"
#include "host/Bmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using document::Rect;
using fixtures::imageOf;
using fixtures::rgbOf;

// Only Width and Height are set; the tests pass the position to logoRect separately.
document::clsImageProperties logoOfSize(float w, float h)
{
    document::clsImageProperties layer;
    layer.Width = w;
    layer.Height = h;
    return layer;
}

TEST(LogoBlit, ClippingAtTheEdgesOfAView)
{
    const auto layer = logoOfSize(40, 30);
    const Rect view{0, 0, 300, 100};
    struct Case {
        float x, y;
        bool turned;
        Rect destination, source;
    };
    // A 40 x 30 logo in a 300 x 100 view. At x -10 the destination begins at 0 and is 30 wide, so
    // the unturned source skips its first 10 columns (10 to 40). At y -4 the top 4 source rows are
    // skipped. Turned, the source stays 0 to 40 while the destination is still cut to 30.
    const std::vector<Case> cases{
        {-10, 5, false, {0, 5, 30, 35}, {10, 0, 40, 30}},
        {290, 90, false, {290, 90, 300, 100}, {0, 0, 10, 10}},
        {100, -4, false, {100, 0, 140, 26}, {0, 4, 40, 30}},
        {10, 10, false, {10, 10, 50, 40}, {0, 0, 40, 30}},
        // Turned: the source keeps its left edge.
        {-10, 5, true, {0, 5, 30, 35}, {0, 0, 40, 30}},
    };
    for (const Case& c : cases) {
        const auto r = document::ClipBlitRects(document::logoRect(c.x, c.y, layer), {0, 0, 40, 30}, view, layer, c.turned);
        EXPECT_EQ(c.destination, r.destination) << c.x << "," << c.y;
        EXPECT_EQ(c.source, r.source) << c.x << "," << c.y;
    }
}

// Only exact magenta is skipped, so the view keeps 0xAAAAAA there. 0xFE00FF, one step off in red,
// is copied like any other colour.
TEST(LogoBlit, MagentaAloneIsTransparent)
{
    const host::Image logo = imageOf({{0xFF00FF, 0xFE00FF, 0x123456}});
    host::Image view(3, 1, 0xAAAAAA);
    document::blitKeyed(view, {0, 0, 3, 1}, logo, {0, 0, 3, 1});
    EXPECT_EQ((std::vector<std::uint32_t>{0xAAAAAA, 0xFE00FF, 0x123456}), rgbOf(view));
}

TEST(LogoBlit, SqueezedBlitAndBlitsOutsideTheImagesStayInside)
{
    const host::Image logo = imageOf({{1, 2, 3, 4}});
    host::Image view(3, 1, 0);
    // Four source columns go into two destination columns, and the output takes source columns 0
    // and 2 (values 1 and 3). The source is stepped by its width over the destination's width, and
    // the third view pixel stays 0.
    document::blitKeyed(view, {0, 0, 2, 1}, logo, {0, 0, 4, 1});
    EXPECT_EQ((std::vector<std::uint32_t>{1, 3, 0}), rgbOf(view));
    // Both rectangles reach far outside their images, and the call must clip to both; the test
    // shows this only by finishing.
    document::blitKeyed(view, {-5, -5, 50, 50}, logo, {-2, 0, 40, 9});
    SUCCEED() << "nothing read or written outside either image";
}

// Positions reach the blit from projects, placement files and the arrow
// keys, which move a layer without limit.
TEST(LogoBlit, PositionsOfAnySizeStayOffThePictureWithoutOverflow)
{
    // Each case is drawn unturned and turned into a black 3 x 2 view. Only a finite x beyond a
    // million is checked to leave all six pixels black; the other cases (NaN positions and widths,
    // huge widths, the int limits) need only finish.
    const host::Image logo = imageOf({{5, 6}, {7, 8}});
    const double far = 1e30, nan = std::nan("");
    struct Case {
        double x, y;
        float width;
    } cases[] = {{far, 0, 2}, {-far, 0, 2}, {0, far, 2}, {0, -far, 2}, {nan, nan, 2}, {-2147483648.0, 0, 2},
                 {2147483647.0, 2147483647.0, 2}, {0, 0, 3e38f}, {-far, -far, -3e38f}, {-1, 0, nanf("")}};
    for (const Case& c : cases) {
        auto layer = logoOfSize(c.width, 2);
        host::Image view(3, 2, 0);
        const auto r = document::ClipBlitRects(document::logoRect(c.x, c.y, layer), Rect::of(logo), Rect::of(view), layer, false);
        document::blitKeyed(view, r.destination, logo, r.source);
        const auto turned = document::ClipBlitRects(document::logoRect(c.x, c.y, layer), Rect::of(logo), Rect::of(view), layer, true);
        document::blitKeyed(view, turned.destination, logo, turned.source);
        if (std::isfinite(c.x) && std::fabs(c.x) > 1e6) {
            EXPECT_EQ((std::vector<std::uint32_t>(6, 0)), rgbOf(view)) << c.x << "," << c.y;
        }
    }
    // Not a number is 0; beyond the range a position is as far as the limit.
    EXPECT_EQ(0, document::toWhole(nan));
    EXPECT_EQ(int(document::kMostWhole), document::toWhole(far));
    EXPECT_EQ(-int(document::kMostWhole), document::toWhole(-std::numeric_limits<double>::infinity()));
    // 2.5 becomes 2, not 3.
    EXPECT_EQ(2, document::toWhole(2.5));

    // Rectangles at the ends of the int range.
    host::Image view(3, 2, 0);
    // This destination spans the whole int range, where right minus left in int arithmetic would
    // overflow; blitKeyed must still return without touching memory outside either image.
    document::blitKeyed(view, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, logo, {INT_MIN, 0, INT_MAX, 2});
    const auto layer = logoOfSize(2, 2);
    // A logo rectangle lying wholly at INT_MIN is far left of the view. The clipped source starts
    // at INT_MAX, and the blit that follows leaves all six pixels black.
    const auto r = document::ClipBlitRects({INT_MIN, INT_MIN, INT_MIN + 2, INT_MIN + 2}, {0, 0, 2, 2}, Rect::of(view), layer, false);
    EXPECT_EQ(INT_MAX, r.source.left);
    document::blitKeyed(view, r.destination, logo, r.source);
    EXPECT_EQ((std::vector<std::uint32_t>(6, 0)), rgbOf(view));
}

// Horizontal mirroring swaps the columns of each row, vertical mirroring swaps the rows, and both
// together reverse the four pixels of the 2 x 2 image.
TEST(LogoBlit, MirroringBits)
{
    const host::Image logo = imageOf({{1, 2}, {3, 4}});
    struct Case {
        bool horizontal, vertical;
        std::vector<std::uint32_t> expected;
    };
    for (const Case& c : std::vector<Case>{{true, false, {2, 1, 4, 3}}, {false, true, {3, 4, 1, 2}}, {true, true, {4, 3, 2, 1}}}) {
        host::Image m = logo;
        document::MirrorSurface(m, c.horizontal, c.vertical);
        EXPECT_EQ(c.expected, rgbOf(m));
    }
}

// "skin.dat" stores the bits as a float, which may hold any number.
TEST(LogoBlit, ALogoIsMirroredByTheWholeNumberOfItsMirroringBits)
{
    // loadLogoSurface reads the bitmap at layer.path and applies the whole-number form of
    // Mirroring: 1 flips horizontally, 2 vertically and 3 both. 2.6 is taken as 3, so it flips
    // both ways.
    testing_support::TempFolder folder;
    ASSERT_TRUE(host::writeBmp24(folder / "logo.bmp", imageOf({{1, 2}, {3, 4}})));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float mirroring;
        std::vector<std::uint32_t> expected;
    } cases[] = {{1, {2, 1, 4, 3}}, {2, {3, 4, 1, 2}}, {3, {4, 3, 2, 1}}, {2.6f, {4, 3, 2, 1}},
                 // Beyond the whole pixels' range the bits of the limit (none), not a number none.
                 {1e30f, {1, 2, 3, 4}}, {-1e30f, {1, 2, 3, 4}}, {inf, {1, 2, 3, 4}}, {-inf, {1, 2, 3, 4}},
                 {std::nanf(""), {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        document::clsImageProperties layer;
        layer.path = folder / "logo.bmp";
        layer.Mirroring = c.mirroring;
        const auto surface = document::loadLogoSurface(layer);
        ASSERT_TRUE(surface) << c.mirroring;
        EXPECT_EQ(c.expected, rgbOf(*surface)) << c.mirroring;
    }
}

// Logos are drawn in list order, so "front" at X 1 covers the second pixel with 7, while its
// magenta first pixel lets "back"'s 5 show. "other" is on view 2 and is skipped. The last pixel is
// 0, from the image passed second, not the 9 that out held, so the picture is rebuilt from that
// image.
TEST(LogoBlit, ViewPictureDrawsOnlyTheViewsLogosInListOrder)
{
    document::clsImageLayers layers;
    auto* back = layers.Add("", "back");
    back->Surface = std::make_shared<host::Image>(imageOf({{5, 5}}));
    back->Width = 2, back->Height = 1;
    auto* front = layers.Add("", "front");
    front->Surface = std::make_shared<host::Image>(imageOf({{0xFF00FF, 7}}));
    front->Width = 2, front->Height = 1, front->X = 1;
    auto* other = layers.Add("", "other");
    other->Surface = back->Surface;
    other->Width = 2, other->Height = 1, other->DisplayView = 2;
    host::Image out(4, 1, 9);
    document::composeViewPicture(out, host::Image(4, 1, 0), layers, 0);
    EXPECT_EQ((std::vector<std::uint32_t>{5, 5, 7, 0}), rgbOf(out));
}

} // namespace
