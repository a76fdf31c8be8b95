// The export of a decorated bitmap on a fixture of tiny BMP files.
#include "document/core/DecoratedExport.h"
#include "document/core/ViewIndex.h"

#include "program/document/ImageFixtures.h"
#include "TempFolder.h"

#include "host/Bmp.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using document::ExportResult;

constexpr std::uint32_t kRegion = 0x00C00000u;
constexpr std::uint32_t kLogoPixel = 0x00123456u;
constexpr std::uint32_t kTextPixel = 0x000000FFu;  // FontColor 0xFF0000 is blue

// A 12 x 8 "main" bitmap painted grey, the left view placed at (2, 1), the
// front view held turned at (4, 2), and a 3 x 2 logo whose last pixel is
// magenta.
class DecoratedExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host::writeBmp24(skin / "main.bmp", host::Image(12, 8, 0xFFFFFF)));
        ASSERT_TRUE(host::writeBmp24(skin / "left.bmp", host::Image(4, 4, 0xFFFFFF)));
        host::Image mask(12, 8, kRegion);
        mask.at(0, 0) = 0;
        ASSERT_TRUE(host::writeBmp24(templ / "main_mask.bmp", mask));
        ASSERT_TRUE(host::writeBmp24(skin / "logo.bmp", fixtures::imageOf({{kLogoPixel, kLogoPixel, kLogoPixel},
                                                                            {kLogoPixel, kLogoPixel, 0xFF00FF}})));
        std::ofstream(skin / "left.txt") << "// where the left side lies\r\nx=2\r\ny = 1\r\n";
        std::ofstream(skin / "front.txt") << "x=4\ny=2\nFLIPPED\n";
        colourMap.set(document::Rgb::fromPixel(kRegion), {128, 128, 128});
        request = {skin.path(), templ.path(), "main", out.path(), true, skin.path()};
    }

    document::clsImageProperties* addLogo(int view, float x, float y)
    {
        auto* layer = logos.Add("", "logo");
        layer->path = skin / "logo.bmp";
        layer->DisplayView = std::int16_t(view);
        layer->X = x;
        layer->Y = y;
        return layer;
    }

    document::clsFontProperties* addText(int view, float x, float y)
    {
        auto* layer = texts.Add("", "ab");
        layer->FontColor = 0xFF0000;
        layer->DisplayView = std::int16_t(view);
        layer->X = x;
        layer->Y = y;
        return layer;
    }

    host::Image written() const
    {
        auto image = host::readBmp(out / "main.bmp");
        EXPECT_TRUE(image);
        return image ? *image : host::Image();
    }

    // Draws a text as a 2 x 1 block of its colour, the first column brighter
    // so that a turn shows.
    static void drawBlock(host::Image& image, const document::clsFontProperties& layer, int x, int y)
    {
        for (int dx = 0; dx < 2; ++dx)
            if (x + dx >= 0 && x + dx < image.width && y >= 0 && y < image.height)
                image.at(x + dx, y) = host::fromColourValue(layer.FontColor) | (dx == 0 ? 0x00800000u : 0);
    }

    testing_support::TempFolder skin, templ, out;
    document::ColourMap colourMap;
    document::clsFontLayers texts;
    document::clsImageLayers logos;
    document::ExportRequest request;
};

TEST_F(DecoratedExport, LogosAndTextOnAPlacedAndATurnedView)
{
    addLogo(document::ViewLeft, 1, 1);
    addLogo(document::ViewFront, 1, 1);
    addText(document::ViewLeft, 0, 5);
    addText(document::ViewFront, 0, 0);
    ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    const host::Image image = written();
    ASSERT_EQ(12, image.width);
    ASSERT_EQ(8, image.height);

    std::vector<std::uint32_t> expected(96, 0x808080);
    auto at = [&](int x, int y) -> std::uint32_t& { return expected[std::size_t(y * 12 + x)]; };
    at(0, 0) = 0xFFFFFF;  // black in the mask: the shading unchanged
    // Left view logo at (1 + 2, 1 + 1), its magenta corner transparent.
    for (int y = 2; y < 4; ++y)
        for (int x = 3; x < 6; ++x)
            if (!(x == 5 && y == 3))
                at(x, y) = kLogoPixel;
    // Front view logo at (5, 3) in the turned bitmap: corner at
    // (12 - 5 - 3, 8 - 3 - 2) = (4, 3), turned by 180 degrees.
    for (int y = 3; y < 5; ++y)
        for (int x = 4; x < 7; ++x)
            if (!(x == 4 && y == 3))
                at(x, y) = kLogoPixel;
    // Texts: left at (2, 6); front at (4, 2) turned lands at (6, 5), reversed.
    at(2, 6) = kTextPixel | 0x800000, at(3, 6) = kTextPixel;
    at(7, 5) = kTextPixel | 0x800000, at(6, 5) = kTextPixel;
    EXPECT_EQ(expected, fixtures::rgbOf(image));
}

// A placed view whose placement file cannot be read would put its layers at
// the origin: the export writes nothing instead, whether the layer is a logo
// or a text; a view without a file keeps the origin.
TEST_F(DecoratedExport, AViewWhosePlacementFileCannotBeReadWritesNothing)
{
    std::filesystem::remove(skin / "left.txt");
    std::filesystem::create_directory(skin / "left.txt");
    for (const bool logo : {true, false}) {
        SCOPED_TRACE(logo ? "logo" : "text");
        logos.Clear();
        texts.Clear();
        if (logo)
            addLogo(document::ViewLeft, 1, 1);
        else
            addText(document::ViewLeft, 0, 5);
        EXPECT_EQ(ExportResult::PlacementUnreadable,
                  document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
        EXPECT_FALSE(std::filesystem::exists(out / "main.bmp"));
    }
    logos.Clear();
    texts.Clear();
    addLogo(document::ViewTop, 0, 0);
    EXPECT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    EXPECT_EQ(kLogoPixel, written().at(1, 0));
}

TEST_F(DecoratedExport, ClonesWithoutAViewAndUnloadableLogosAreLeftOut)
{
    addLogo(document::kNoView, 0, 0);
    addText(document::kNoView, 0, 0);
    addLogo(document::ViewLeft, 0, 0)->path = skin / "missing.bmp";
    ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    std::vector<std::uint32_t> plain(96, 0x808080);
    plain[0] = 0xFFFFFF;
    EXPECT_EQ(plain, fixtures::rgbOf(written()));

    addLogo(document::ViewLeft, 0, 0);
    request.saveDecoration = false;
    ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    EXPECT_EQ(plain, fixtures::rgbOf(written()));
}

TEST_F(DecoratedExport, LogoOverTheEdgeIsCutAndOnATurnedViewSqueezed)
{
    // Left view: X = 8 puts the logo at 10, so one column hangs over.
    addLogo(document::ViewLeft, 8, 0);
    ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, nullptr, nullptr));
    const host::Image cut = written();
    EXPECT_EQ(kLogoPixel, cut.at(10, 1) & 0xFFFFFF);
    EXPECT_EQ(kLogoPixel, cut.at(11, 1) & 0xFFFFFF);

    // Front view: X = -5 puts the logo at column -1 of the turned bitmap.
    // Its source keeps its left edge, so the logo's three columns are
    // squeezed into the two that lie inside instead of losing the first.
    logos.Clear();
    addLogo(document::ViewFront, -5, 0);
    ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, nullptr, nullptr));
    const host::Image squeezed = written();
    // Turned columns 0 and 1, rows 2 and 3, are columns 11 and 10, rows 5
    // and 4. A cut logo would show its magenta corner at (10, 4).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{11, 5}, {10, 5}, {11, 4}, {10, 4}})
        EXPECT_EQ(kLogoPixel, squeezed.at(x, y) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(0x808080u, squeezed.at(9, 5) & 0xFFFFFF);
}

TEST_F(DecoratedExport, PlacementNumbersBeyondAnyPixelCountAsNone)
{
    std::ofstream(skin / "left.txt", std::ios::trunc) << "x=1e400\ny=-1e400\n";
    std::ofstream(skin / "front.txt", std::ios::trunc) << "x=nan\ny=inf\nflipped\n";
    addLogo(document::ViewLeft, 1, 1);
    addText(document::ViewFront, 0, 0);
    ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    const host::Image image = written();
    // The logo at its own (1, 1); the text at (0, 0) of the turned bitmap.
    EXPECT_EQ(kLogoPixel, image.at(1, 1) & 0xFFFFFF);
    EXPECT_EQ(kLogoPixel, image.at(3, 1) & 0xFFFFFF);
    EXPECT_EQ(kTextPixel | 0x800000, image.at(11, 7) & 0xFFFFFF);
}

// What a progress display is told, as text.
struct RecordedProgress : document::Progress {
    std::string calls;
    void show(int maximum, document::ProgressCaption caption, int, const std::string& name) override
    {
        calls += "show " + std::to_string(maximum) + " " + document::progressCaptionKey(caption) + " " + name + "\n";
    }
    void update(int value) override { calls += std::to_string(value) + " "; }
    void hide() override { calls += "hide\n"; }
};

using testing_support::fileBytes;

// An export without layers goes a band of rows at a time; it must write the
// bytes that composing the whole bitmap and encoding it give, and tell the
// progress display the same, on a bitmap of several bands whose mask is
// stored top-down and changes region along rows and between them.
TEST_F(DecoratedExport, WithoutLayersWritesWhatTheComposedBitmapHolds)
{
    const int width = 301, height = 517;
    host::Image shading(width, height), mask(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            shading.at(x, y) = std::uint32_t(x * 0x030507 + y * 0x070301) & 0x00FFFFFF;
            mask.at(x, y) = (x / 7 + y / 5) % 3 == 0 ? 0 : (x + y) % 2 ? kRegion : 0x0000C000u;
        }
    ASSERT_TRUE(host::writeBmp24(skin / "preview.bmp", shading));
    std::string topDown = host::encodeBmp24(mask);
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    std::string rows = topDown.substr(54);
    for (int y = 0; y < height; ++y)
        rows.replace(std::size_t(y) * stride, stride, topDown, 54 + std::size_t(height - 1 - y) * stride, stride);
    topDown.replace(54, rows.size(), rows);
    for (int i = 0; i < 4; ++i)
        topDown[22 + std::size_t(i)] = char((std::uint32_t(-height) >> (8 * i)) & 0xFF);
    std::ofstream(templ / "preview_mask.bmp", std::ios::binary) << topDown;
    ASSERT_EQ(host::readBmp(templ / "preview_mask.bmp")->pixels, mask.pixels);
    colourMap.set(document::Rgb::fromPixel(0x0000C000u), {10, 200, 30});

    request.filename = "preview";
    for (const bool decoration : {false, true}) {
        request.saveDecoration = decoration;
        RecordedProgress streamed, composed;
        ASSERT_EQ(ExportResult::Written, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, &streamed));
        host::Image whole;
        ASSERT_EQ(ExportResult::Written,
                  document::composeDecoratedBitmap(request, colourMap, texts, logos, drawBlock, &composed, whole));
        EXPECT_TRUE(fileBytes(out / "preview.bmp") == host::encodeBmp24(whole)) << decoration;
        EXPECT_EQ(streamed.calls, composed.calls + "show 2 ExportingTo preview\n1 2 hide\n") << decoration;
    }
}

TEST_F(DecoratedExport, MissingShadingOrMaskWritesNothing)
{
    request.filename = "preview";
    EXPECT_EQ(ExportResult::NoShading, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    ASSERT_TRUE(host::writeBmp24(skin / "preview.bmp", host::Image(4, 4, 0xFFFFFF)));
    EXPECT_EQ(ExportResult::MaskUnusable, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    ASSERT_TRUE(host::writeBmp24(templ / "preview_mask.bmp", host::Image(4, 3, kRegion)));
    EXPECT_EQ(ExportResult::MaskUnusable, document::SaveBMPFile(request, colourMap, texts, logos, drawBlock, nullptr));
    EXPECT_FALSE(std::filesystem::exists(out / "preview.bmp"));
}

} // namespace
