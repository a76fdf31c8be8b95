// "skin.dat" and "colormap.dat": the bytes written for layers with a clone
// pair and a logo, against files written by hand; reading them back with
// their links; files older than 1.2; files at the readers' bound; and the
// value forms of a line.
#include "skinprojects/core/SkinProjectFiles.h"
#include "skinprojects/core/ValueLines.h"
#include "skinprojects/core/VersionText.h"

#include "CloneLayers.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include "host/BoundedRead.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace skinprojects;
using document::clsFontLayers;
using document::clsFontProperties;
using document::clsImageLayers;

const std::string kSkinProjectFixtures =
    std::string(DAPPLEX_SOURCE_ROOT) + "/tests/program/skinprojects/core/fixtures/";

std::string fixture(const std::string& name)
{
    std::string bytes;
    EXPECT_TRUE(host::readWholeFile(kSkinProjectFixtures + name, bytes, SIZE_MAX)) << name;
    return bytes;
}

TEST(SkinProjectFiles, SkinFileOfAClonePairAndALogoIsWrittenByteForByte)
{
    clsFontLayers fonts;
    clsImageLayers images;
    testing_support::addCloneLayers(fonts, images);
    testing_support::TempFolder temp;
    ASSERT_TRUE(WriteSkinFile(temp / "skin.dat", "<kuid:294117:102>", "<kuid:294117:101>", fonts, images));
    std::string written;
    ASSERT_TRUE(host::readWholeFile(temp / "skin.dat", written, SIZE_MAX));
    EXPECT_EQ(written, fixture("layers-skin.dat"));
}

TEST(SkinProjectFiles, SkinFileReadsBackWithItsLinks)
{
    SkinFileContents read = ParseSkinFile(fixture("layers-skin.dat"));
    RelinkLayers(read);
    EXPECT_EQ(read.version, "1.6");
    ASSERT_EQ(read.fonts.Count(), 2u);
    ASSERT_EQ(read.images.Count(), 1u);
    clsFontProperties* left = read.fonts.Item(1);
    clsFontProperties* right = read.fonts.Item(2);
    EXPECT_EQ(left->LayerText, "BLUE LINE");
    EXPECT_EQ(left->Key, "t1");
    EXPECT_TRUE(left->FontBold);
    EXPECT_EQ(left->FontColor, 0xFF0000u);
    EXPECT_EQ(left->FontName, "Arial");
    EXPECT_FLOAT_EQ(left->Y, 8.25f);
    EXPECT_FLOAT_EQ(left->MirrorStyle, 1);
    EXPECT_EQ(right->DisplayView, 4);
    EXPECT_EQ(left->LinkedLayer, right);
    EXPECT_EQ(right->LinkedLayer, left);
    const auto& logo = *read.images.Item(1);
    EXPECT_EQ(logo.path, "/opt/logos/crest.bmp");
    EXPECT_FLOAT_EQ(logo.X, -4);
    EXPECT_EQ(logo.LinkedLayer, nullptr);
    EXPECT_FALSE(read.imageLinks[0]);

    // Written again, the same bytes.
    EXPECT_EQ(SkinFileBytes("<kuid:294117:102>", "<kuid:294117:101>", read.fonts, read.images), fixture("layers-skin.dat"));
}

TEST(SkinProjectFiles, VersionOneOneFileReadsWithoutLinks)
{
    // 13 lines a text layer, 7 a logo layer, no link blocks; "," decimals as
    // a file written under another locale carries them.
    const std::string v11 =
        "1.1\r\n<kuid:1:2>\\<kuid:1:3>\r\n 1 \r\nNOTHING\r\n 2 \r\nFalse\r\n 255 \r\n 0 \r\nTrue\r\nArial\r\n 12,5 \r\n"
        "False\r\nTrue\r\nk\r\n 3,75 \r\n 4 \r\n 1 \r\nlogo\r\n 1 \r\nk2\r\nc:\\logos\\a.bmp\r\n 2 \r\n 5 \r\n 6 \r\n";
    SkinFileContents read = ParseSkinFile(v11);
    RelinkLayers(read);
    ASSERT_EQ(read.fonts.Count(), 1u);
    ASSERT_EQ(read.images.Count(), 1u);
    const clsFontProperties& text = *read.fonts.Item(1);
    EXPECT_EQ(text.LayerText, "NOTHING");  // an ordinary text in the first field
    EXPECT_TRUE(text.FontItalic);
    EXPECT_FLOAT_EQ(text.FontSize, 12.5f);
    EXPECT_FLOAT_EQ(text.X, 3.75f);
    EXPECT_FALSE(text.UseBackColor);
    EXPECT_FLOAT_EQ(text.MirrorStyle, 0);
    EXPECT_EQ(text.LinkedLayer, nullptr);
    EXPECT_FALSE(read.fontLinks[0]);
    const auto& logo = *read.images.Item(1);
    EXPECT_FLOAT_EQ(logo.Mirroring, 2);
    EXPECT_FLOAT_EQ(logo.Y, 6);
    EXPECT_EQ(logo.LinkedLayer, nullptr);
}

TEST(SkinProjectFiles, DamagedFilesGiveWhatCouldBeRead)
{
    // A count far beyond what follows, a count beyond 16 bits, no file.
    SkinFileContents shortFile = ParseSkinFile("1.6\r\nx\r\n 5 \r\nonly\r\n 1 \r\n");
    EXPECT_EQ(shortFile.fonts.Count(), 1u);
    EXPECT_EQ(shortFile.fonts.Item(1)->DisplayView, 1);
    EXPECT_EQ(ParseSkinFile("1.6\r\nx\r\n 40000 \r\na\r\n").fonts.Count(), 0u);
    EXPECT_EQ(ReadSkinFile("/nonexistent/skin.dat").fonts.Count(), 0u);
}

TEST(SkinProjectFiles, ALinkThatDescribesNoLayerKeepsItsPlaceholderThroughTheNextSave)
{
    // The clone's partner was removed from the list before saving; so the
    // link of each kind names a layer that is not there.
    const std::string bytes =
        "1.6\r\nt\\b\r\n 1 \r\nBLUE\r\n 1 \r\nFalse\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\nArial\r\n 12 \r\n"
        "False\r\nFalse\r\nt1\r\n 3 \r\n 4 \r\n 1 \r\nHUGE\r\nBLUE\r\n 4 \r\n 3 \r\n 4.5 \r\n"
        " 1 \r\ncrest\r\n 0 \r\nl1\r\n/logos/crest.bmp\r\n 0 \r\n 5 \r\n 6 \r\n 2 \r\nGONE\r\ncrest\r\n 2 \r\n-7 \r\n 6 \r\n";
    SkinFileContents read = ParseSkinFile(bytes);
    RelinkLayers(read);
    ASSERT_EQ(read.fonts.Count(), 1u);
    ASSERT_EQ(read.images.Count(), 1u);
    const clsFontProperties* text = read.fonts.Item(1)->LinkedLayer;
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(read.fonts.contains(text));
    EXPECT_EQ(text->Key, "HUGE");
    EXPECT_EQ(text->DisplayView, 4);
    EXPECT_FLOAT_EQ(text->Y, 4.5f);
    const document::clsImageProperties* logo = read.images.Item(1)->LinkedLayer;
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(read.images.contains(logo));
    EXPECT_EQ(logo->Key, "GONE");
    EXPECT_FLOAT_EQ(logo->X, -7);

    // Moved into the open skin's lists, as the open road does, and saved.
    clsFontLayers fonts = std::move(read.fonts);
    clsImageLayers images = std::move(read.images);
    EXPECT_EQ(SkinFileBytes("t", "b", fonts, images), bytes);
}

TEST(SkinProjectFiles, ALinkWhoseKeyWritesAsNothingIsSavedAsNoLink)
{
    // The key line of a link block written as "NOTHING" would read back as
    // no link, and the rest of the block as the next layers: a placeholder
    // read from a key line "\rNOTHING" (ended by LF alone), and a link made
    // to a layer whose key is "NOTHING".
    const std::string text = "BLUE\r\n 1 \r\nFalse\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\nArial\r\n 12 \r\n"
                             "False\r\nFalse\r\nt1\r\n 3 \r\n 4 \r\n 1 \r\n";
    SkinFileContents read =
        ParseSkinFile("1.6\r\nt\\b\r\n 1 \r\n" + text + "\rNOTHING\n 7 \r\n 4 \r\n 3 \r\n 4.5 \r\n 0 \r\n");
    RelinkLayers(read);
    ASSERT_EQ(read.fonts.Count(), 1u);
    ASSERT_NE(read.fonts.Item(1)->LinkedLayer, nullptr);
    EXPECT_EQ(SkinFileBytes("t", "b", read.fonts, read.images),
              "1.6\r\nt\\b\r\n 1 \r\n" + text + "NOTHING\r\n 0 \r\n");

    clsFontLayers fonts;
    clsFontProperties* linking = fonts.Add("t1", "BLUE");
    linking->LinkedLayer = fonts.Add("NOTHING", " 2 ");
    const SkinFileContents again = ParseSkinFile(SkinFileBytes("t", "b", fonts, clsImageLayers{}).value());
    ASSERT_EQ(again.fonts.Count(), 2u);
    EXPECT_EQ(again.fonts.Item(2)->Key, "NOTHING");
    EXPECT_EQ(again.fonts.Item(2)->LayerText, " 2 ");
    EXPECT_EQ(again.images.Count(), 0u);
    EXPECT_FALSE(again.fontLinks.at(0));
}

TEST(SkinProjectFiles, ColourMapRoundTrip)
{
    const std::vector<std::string> entries = {"64\t0\t0\t0\t32\t160", "0\t64\t0\t200\t200\t0", "12\t200\t7\t255\t0\t0"};
    EXPECT_EQ(ColourMapFileBytes(entries), fixture("three-entries-colormap.dat"));
    EXPECT_EQ(ParseColourMapFile(fixture("three-entries-colormap.dat")), entries);
}

// What is written is what the open reads back: a file at the readers' bound
// is written and read whole, one past it (a byte more, a layer more than a
// list's count reads) is not made, and the file already there stays.
TEST(SkinProjectFiles, AFileIsWrittenOnlyWhereItsReaderTakesItBackWhole)
{
    testing_support::TempFolder temp;
    const std::string colours = temp / "colormap.dat";
    // The version line and long entries (the writer takes any text), with
    // their line ends, one shorter entry filling the file to its last byte.
    constexpr std::size_t kLine = 4096;
    std::vector<std::string> entries((kMostProjectFileBytes - 5) / kLine, std::string(kLine - 2, '7'));
    entries.push_back(std::string((kMostProjectFileBytes - 5) % kLine - 2, '7'));
    int cause = -1;
    ASSERT_TRUE(WriteColourMapFile(colours, entries, &cause));
    EXPECT_EQ(std::filesystem::file_size(colours), kMostProjectFileBytes);
    EXPECT_EQ(ReadColourMapFile(colours, &cause), entries);
    EXPECT_EQ(cause, 0);
    entries.back() += '7';
    cause = 0;
    EXPECT_FALSE(WriteColourMapFile(colours, entries, &cause));
    EXPECT_EQ(cause, EFBIG);
    EXPECT_EQ(std::filesystem::file_size(colours), kMostProjectFileBytes);

    const std::string skin = temp / "skin.dat";
    clsFontLayers fonts;
    for (long i = 0; i < kMostLayers; ++i)
        fonts.Add("", "t");
    ASSERT_TRUE(WriteSkinFile(skin, "t", "b", fonts, clsImageLayers{}));
    const std::string before = testing_support::fileBytes(skin);
    EXPECT_EQ(ReadSkinFile(skin).fonts.Count(), std::size_t(kMostLayers));
    fonts.Add("", "t");
    clsImageLayers images;
    for (long i = 0; i <= kMostLayers; ++i)
        images.Add("", "i");
    struct Case {
        const char* what;
        const clsFontLayers& fonts;
        const clsImageLayers& images;
    };
    for (const Case& c : {Case{"text layers", fonts, clsImageLayers{}}, Case{"logo layers", clsFontLayers{}, images}}) {
        cause = 0;
        EXPECT_FALSE(WriteSkinFile(skin, "t", "b", c.fonts, c.images, &cause)) << c.what;
        EXPECT_EQ(cause, EFBIG) << c.what;
        EXPECT_EQ(testing_support::fileBytes(skin), before) << c.what;
    }
}

TEST(SkinProjectFiles, ValueForms)
{
    EXPECT_EQ(formatWholeNumber(7), " 7 ");
    EXPECT_EQ(formatWholeNumber(-1), "-1 ");
    EXPECT_EQ(formatSingle(120), " 120 ");
    EXPECT_EQ(formatSingle(8.25f), " 8.25 ");
    EXPECT_EQ(formatSingle(-0.5f), "-0.5 ");
    EXPECT_EQ(formatSingle(1.0f / 3), " 0.3333333 ");
    // Layer texts lose their line breaks and go out in Windows-1252.
    clsFontLayers fonts;
    fonts.Add("k", "CAF\xC3\x89\r\nLINE");
    const std::string bytes = SkinFileBytes("a", "b", fonts, clsImageLayers{}).value();
    EXPECT_NE(bytes.find("\r\nCAF\xC9LINE\r\n"), std::string::npos);

    EXPECT_EQ(parseWholeNumber(" 2.5 ", -10, 10), 2);  // halves to even
    EXPECT_EQ(parseWholeNumber("3,5", -10, 10), 4);
    EXPECT_EQ(parseWholeNumber("x", -10, 10), std::nullopt);
    EXPECT_EQ(parseBoolean(" TRUE "), true);
    EXPECT_EQ(parseBoolean("0"), false);
    EXPECT_EQ(parseBoolean("-1"), true);
    EXPECT_EQ(parseCount(" 12abc"), 12);
    EXPECT_EQ(parseCount("abc"), 0);
}

TEST(SkinProjectFiles, VersionComparison)
{
    struct Case {
        const char* first;
        const char* second;
        std::optional<bool> newer;
    };
    for (const Case& c : {Case{"1.2", "1.6", true}, Case{"1.2", "1.2", false}, Case{"1.2", "2.0", true},
                          Case{"1.2", "1.10", true}, Case{"1.2", "0.9", false}, Case{"", "1.6", false}, Case{"1.2", "", false},
                          Case{"1.2", "abc", std::nullopt}})
        EXPECT_EQ(IsVersionNewer(c.first, c.second), c.newer) << c.first << " " << c.second;
    EXPECT_TRUE(CarriesVersion12Fields("1.2"));
    EXPECT_TRUE(CarriesVersion12Fields("1.6"));
    EXPECT_FALSE(CarriesVersion12Fields("1.1"));
    EXPECT_TRUE(CarriesVersion12Fields("garbled"));
}

} // namespace
