// Surfaces: keyed, clipped and stretched blits, mirrors, lost surfaces, text
// and boxes.
#include "window/Surface.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace {

using window::BlitResult;
using window::Rect;
using window::Surface;

// The value reads the same in either channel order, so it works as a key whether it is treated as
// a pixel or as a colour value.
constexpr std::uint32_t kMagenta = 0x00FF00FF;

// A surface whose pixel (x, y) is 0x00YYXX + 1, so every pixel differs.
Surface numbered(int w, int h)
{
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.image().at(x, y) = static_cast<std::uint32_t>((y << 8) | x) + 1;
    return s;
}

std::uint32_t numberOf(int x, int y)
{
    // The +1 keeps every numbered pixel non-zero, unlike an unfilled surface, so a copied pixel
    // never looks untouched; for example (9, 9) gives 0x90A. Both functions agree only while x
    // stays below 256.
    return static_cast<std::uint32_t>((y << 8) | x) + 1;
}

TEST(Surface, ResizingThroughAnEmptySideKeepsTheOverlapAndFillsTheRest)
{
    Surface surface(4, 3, 0x112233);
    // The width drops to zero while the height stays at three.
    surface.resize(0, 3, 0x445566); // a box squeezed to no width still has its rows
    EXPECT_EQ(surface.size(), QSize(0, 3));
    // Nothing survived at zero width, so every pixel of the regrown surface takes the new fill.
    surface.resize(4, 3, 0x778899);
    EXPECT_EQ(surface.image().at(3, 2), 0x778899u);
    surface.resize(4, 0);
    surface.resize(2, 2, 0x010203);
    EXPECT_EQ(surface.image().at(1, 1), 0x010203u);
    // Widening keeps the overlapping 2x2 block and fills only the new third column.
    surface.resize(3, 2, 0xaabbcc);
    EXPECT_EQ(surface.image().at(1, 1), 0x010203u);
    EXPECT_EQ(surface.image().at(2, 1), 0xaabbccu);
}

TEST(Surface, KeyedBlitSkipsExactlyTheKeyColour)
{
    Surface logo(3, 1);
    logo.image().at(0, 0) = kMagenta;
    logo.image().at(1, 0) = 0x00FE00FF; // near magenta stays
    logo.image().at(2, 0) = 0x00123456;
    logo.setSourceColourKey(kMagenta);

    Surface view(3, 1, 0x00777777);
    // Only a pixel exactly equal to the key is skipped; 0x00FE00FF differs by one and is copied.
    EXPECT_EQ(view.blitFast(0, 0, logo, logo.rect(), true), BlitResult::Done);
    EXPECT_EQ(view.image().at(0, 0), 0x00777777u);
    EXPECT_EQ(view.image().at(1, 0), 0x00FE00FFu);
    EXPECT_EQ(view.image().at(2, 0), 0x00123456u);

    // Without asking for the key every pixel is copied.
    view.blitFast(0, 0, logo, logo.rect(), false);
    EXPECT_EQ(view.image().at(0, 0), kMagenta);
}

TEST(Surface, BlitsAreClippedToBothSurfaces)
{
    struct Case {
        const char* what;
        Rect to;
        Rect from;
        int probeX, probeY;
        std::uint32_t expected;
    };
    // Rects are left, top, right, bottom. In the first case destination x 0 lies ten pixels into
    // the rect, so it gets source (10, 0). In the third, only source columns 30 to 39 and rows 20
    // to 29 exist, so destination (9, 9) gets source (39, 29).
    const Case cases[] = {
        {"cut at the left", {-10, 5, 30, 35}, {0, 0, 40, 30}, 0, 5, numberOf(10, 0)},
        {"cut at the right and bottom", {290, 90, 330, 120}, {0, 0, 40, 30}, 299, 99, numberOf(9, 9)},
        {"source rectangle beyond the source", {0, 0, 40, 30}, {30, 20, 70, 50}, 9, 9, numberOf(39, 29)},
        {"wholly outside", {400, 0, 440, 30}, {0, 0, 40, 30}, 0, 0, 0},
    };
    const Surface logo = numbered(40, 30);
    for (const Case& c : cases) {
        Surface view(300, 100);
        view.blit(c.to, logo, c.from);
        EXPECT_EQ(view.image().at(c.probeX, c.probeY), c.expected) << c.what;
    }
    // Beyond the source nothing is read: the pixel right of the copied part stays.
    Surface view(300, 100);
    view.blit({0, 0, 40, 30}, logo, {30, 20, 70, 50});
    // The clipped 10x10 part is copied at its own size, not stretched over the 40x30 destination,
    // so column 10 stays zero.
    EXPECT_EQ(view.image().at(10, 0), 0u);
}

TEST(Surface, StretchingBlitTakesTheNearestPixel)
{
    const Surface small = numbered(2, 2);
    Surface big(4, 4);
    // Doubling makes each source pixel cover a 2x2 block, so (2, 1) comes from source (1, 0).
    big.blit(big.rect(), small, small.rect());
    EXPECT_EQ(big.image().at(0, 0), numberOf(0, 0));
    EXPECT_EQ(big.image().at(1, 1), numberOf(0, 0));
    EXPECT_EQ(big.image().at(2, 1), numberOf(1, 0));
    EXPECT_EQ(big.image().at(3, 3), numberOf(1, 1));

    // Squeezing keeps every other column.
    const Surface wide = numbered(4, 1);
    Surface narrow(2, 1);
    // Destination x maps to source 2x, which gives columns 0 and 2.
    narrow.blit(narrow.rect(), wide, wide.rect());
    EXPECT_EQ(narrow.image().at(0, 0), numberOf(0, 0));
    EXPECT_EQ(narrow.image().at(1, 0), numberOf(2, 0));
}

TEST(Surface, BlitWithinOneSurfaceReadsTheOriginal)
{
    Surface s = numbered(4, 1);
    // The copy overlaps its source one pixel to the right. Reading pixels that had already been
    // written would spread numberOf(0, 0) along the whole row.
    s.blitFast(1, 0, s, {0, 0, 3, 1});
    EXPECT_EQ(s.image().at(1, 0), numberOf(0, 0));
    EXPECT_EQ(s.image().at(2, 0), numberOf(1, 0));
    EXPECT_EQ(s.image().at(3, 0), numberOf(2, 0));
}

TEST(Surface, MirrorsAndTurns)
{
    Surface s = numbered(3, 2);
    s.mirror(true, false);
    EXPECT_EQ(s.image().at(0, 0), numberOf(2, 0));
    EXPECT_EQ(s.image().at(2, 1), numberOf(0, 1));

    Surface t = numbered(3, 2);
    // Flipping both ways turns the surface half round: (1, 0) takes what was at (1, 1).
    t.mirror(true, true);
    EXPECT_EQ(t.image().at(0, 0), numberOf(2, 1));
    EXPECT_EQ(t.image().at(2, 1), numberOf(0, 0));
    EXPECT_EQ(t.image().at(1, 0), numberOf(1, 1));
}

TEST(Surface, LostSurfacesRefuseBlitsUntilRestored)
{
    Surface a(2, 2), b(2, 2, 0x00FFFFFF);
    b.markLost();
    // The blit is refused whether the lost surface is the source or the target, and nothing is
    // written.
    EXPECT_EQ(a.blitFast(0, 0, b, b.rect()), BlitResult::SurfaceLost);
    EXPECT_EQ(b.blitFast(0, 0, a, a.rect()), BlitResult::SurfaceLost);
    EXPECT_EQ(a.image().at(0, 0), 0u);
    // After the restore, b's white fill is still there to copy.
    b.restore();
    EXPECT_EQ(a.blitFast(0, 0, b, b.rect()), BlitResult::Done);
    EXPECT_EQ(a.image().at(1, 1), 0x00FFFFFFu);
}

TEST(Surface, TextIsDrawnInTheForeColourAndKeepsTheTopByteZero)
{
    // Text needs the Qt application for its fonts.
    testing_support::qtTestApplication();
    Surface s(120, 40, kMagenta);
    s.setFont({"Arial", 14, true});
    s.setForeColour(0x0000FF); // red, as a colour value
    s.drawText(2, 2, "Wg");
    int red = 0;
    for (std::uint32_t p : s.image().pixels) {
        EXPECT_EQ(p >> 24, 0u);
        // Only the background and pure red appear, so the glyphs are drawn without blended edge
        // pixels; the colour value 0x0000FF lands as pixel 0x00FF0000.
        EXPECT_TRUE(p == kMagenta || p == 0x00FF0000) << std::hex << p; // no blended fringes
        red += p == 0x00FF0000;
    }
    // More than twenty red pixels shows the text was really drawn.
    EXPECT_GT(red, 20);
}

TEST(Surface, TextMeasuresInPixelSizedFonts)
{
    testing_support::qtTestApplication();
    // Each size equals points times 4/3, rounded to the nearest whole number: 8 gives 10.67, so
    // 11, and 24 gives 32.
    EXPECT_EQ(window::fontPixelSize(8), 11);
    EXPECT_EQ(window::fontPixelSize(10), 13);
    EXPECT_EQ(window::fontPixelSize(24), 32);
    EXPECT_EQ(window::fontFamilyFor("ARIAL"), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(window::fontFamilyFor("Courier New"), QStringLiteral("Liberation Mono"));

    Surface s(10, 10);
    s.setFont({"Arial", 24});
    const QSize empty = s.measureText("");
    EXPECT_EQ(empty.width(), 0);
    EXPECT_GE(empty.height(), 32); // an empty text still has the font's height
    // "\r\n" breaks the text into two lines, each as tall as an empty text.
    EXPECT_EQ(s.measureText("a\r\nb").height(), 2 * empty.height());
}

TEST(Surface, BoxesOutlineFillAndHatch)
{
    Surface s(10, 10, 0);
    s.setForeColour(0xFFFFFF);
    s.setPenStyle(window::PenStyle::Dot);
    // With the dotted pen, every other pixel along the outline is set, and the inside is left
    // unfilled.
    s.drawBox(0, 0, 10, 10);
    EXPECT_EQ(s.image().at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(s.image().at(1, 0), 0u);
    EXPECT_EQ(s.image().at(2, 0), 0x00FFFFFFu);
    EXPECT_EQ(s.image().at(5, 5), 0u); // not filled

    Surface f(4, 4, 0);
    f.setFillStyle(window::FillStyle::Solid);
    f.setFillColour(0x00FF00); // green colour value
    f.setPenStyle(window::PenStyle::Invisible);
    // The right and bottom edges are exclusive, so only pixels 1 and 2 of each axis are filled.
    f.drawBox(1, 1, 3, 3);
    EXPECT_EQ(f.image().at(1, 1), 0x0000FF00u);
    EXPECT_EQ(f.image().at(3, 3), 0u); // the far corner is outside

    Surface h(16, 16, 0);
    h.setFillStyle(window::FillStyle::UpwardDiagonal);
    h.setFillColour(0x808080);
    h.setPenStyle(window::PenStyle::Invisible);
    h.drawBox(0, 0, 16, 16);
    // The hatch sets (7, 1) but not (7, 2), the pixel just below it.
    EXPECT_EQ(h.image().at(7, 1), 0x00808080u);
    EXPECT_EQ(h.image().at(7, 2), 0u);

    Surface inv(2, 1, 0x00102030);
    inv.setDrawMode(window::DrawMode::Invert);
    inv.drawLine(0, 0, 2, 0);
    // Invert takes each channel from 255, so 0x10 becomes 0xEF, while the top byte stays zero.
    EXPECT_EQ(inv.image().at(0, 0), 0x00EFDFCFu);
}

} // namespace
