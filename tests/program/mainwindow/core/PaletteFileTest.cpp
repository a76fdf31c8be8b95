// Palette files: the exact bytes written, reading them back, headers in any
// case, short files, colour lines out of range, and names that must not
// reach outside the palettes folder.
#include "mainwindow/core/PaletteFile.h"

#include "TempFolder.h"

#include "host/AtomicFile.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace mainwindow;

// The title every header starts with; reading checks a file's header against it.
constexpr const char* kTitle = "Brantel Dapplex";

using testing_support::fileBytes;

// Writes the bytes unchanged in binary mode, so line ends are not translated, replacing any file
// at the path.
void spill(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// 131071 times the index, modulo 2^24, spreads the values over 24 bits (cell 1 is 131071). The
// last cell holds the largest value, which is written as 16777215.
std::array<std::uint32_t, 128> sampleColours()
{
    std::array<std::uint32_t, 128> colours{};
    for (int i = 0; i < 128; ++i)
        colours[std::size_t(i)] = std::uint32_t(i) * 131071u % 16777216u;
    colours[127] = kLargestColourValue;
    return colours;
}

TEST(PaletteFile, WrittenBytesAreTheHeaderAndBlankFramedNumbersWithCrLf)
{
    // The header is the title, "Palette File made with version" and major.minor. Each colour
    // follows as " n " with CR LF, so the 128 colours plus the header give 129 line ends.
    const std::string text = formatPaletteFile(sampleColours(), kTitle, 1, 6);
    EXPECT_EQ(text.substr(0, 67), "Brantel Dapplex Palette File made with version 1.6\r\n 0 \r\n 131071 \r\n");
    EXPECT_EQ(text.substr(text.size() - 12), " 16777215 \r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 129);
}

TEST(PaletteFile, SavedAndLoadedBackEqualUnderANameWithADot)
{
    testing_support::TempFolder program;
    const std::string folder = program / "palettes/";
    ASSERT_TRUE(writePaletteFile(folder, "a.b", sampleColours(), kTitle, 1, 6));
    // The listing drops the extension but keeps the dot inside the name.
    EXPECT_EQ(listPaletteNames(folder), std::vector<std::string>{"a.b"});
    const PaletteReadResult read = readPaletteFile(folder, "a.b", kTitle);
    ASSERT_TRUE(read.readable);
    ASSERT_TRUE(read.colours);
    ASSERT_EQ(read.colours->size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ((*read.colours)[std::size_t(i)], sampleColours()[std::size_t(i)]) << "cell " << i;
}

TEST(PaletteFile, HeaderInAnyCaseShortFilesAndLinesThatDoNotCount)
{
    // The header is compared in any case and its version number is not checked. A file of only ten
    // colours reads as ten.
    const std::string capitals = "BRANTEL DAPPLEX PALETTE FILE MADE WITH VERSION 9.9\r\n";
    std::string ten = capitals;
    for (int i = 0; i < 10; ++i)
        ten += " " + std::to_string(i + 1) + " \r\n";
    const auto read = readPaletteText(ten, kTitle);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 10u);
    EXPECT_EQ((*read)[9], 10u);

    // A cut-off header, an empty text and another title are all refused.
    EXPECT_FALSE(readPaletteText("Brantel Dapplex Palette Fil\r\n 1 \r\n", kTitle));
    EXPECT_FALSE(readPaletteText("", kTitle));
    EXPECT_FALSE(readPaletteText("Other Palette File made with version 1.6\r\n 1 \r\n", kTitle));

    struct Case {
        const char* line;
        std::optional<std::uint32_t> colour;
    };
    // A line's colour comes from its leading number. Blanks before it and text after it are
    // ignored. Fractions round half to even (2.5 to 2, 3.5 to 4) and exponents are read. An empty
    // line, words or hex give 0. Values above 16777215, negatives, overflow and 1e400 give no
    // colour, while -0.4 rounds to 0.
    const std::vector<Case> cases = {
        {" 255 ", 255u},         {"   42abc", 42u},          {"2.5", 2u},       {"3.5", 4u},
        {"", 0u},                {"abc", 0u},               {"0x10", 0u},      {"1e3", 1000u},
        {" 16777215 ", 16777215u}, {" 16777216 ", std::nullopt}, {" -1 ", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"1e400", std::nullopt}, {"-0.4", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paletteLineColour(c.line), c.colour) << '"' << c.line << '"';

    // 140 colour lines yield only the first 128.
    std::string many = capitals;
    for (int i = 0; i < 140; ++i)
        many += "7\n";
    EXPECT_EQ(readPaletteText(many, kTitle)->size(), 128u);
}

TEST(PaletteFile, AFileOfAnySizeIsReadOnlyAsFarAsItsColours)
{
    testing_support::TempFolder program;
    const std::string folder = program / "palettes/";
    ASSERT_TRUE(writePaletteFile(folder, "huge", sampleColours(), kTitle, 1, 6));
    // 64 GiB after the 128 colours, sparse: a reader that took the whole
    // file would need that much memory, and the time to read it.
    const std::string path = folder + "huge.dxpal";
    // Grown sparsely to 64 GiB; the reader must stop after the 128 colours.
    std::filesystem::resize_file(path, std::uintmax_t(64) << 30);
    PaletteReadResult read = readPaletteFile(folder, "huge", kTitle);
    ASSERT_TRUE(read.readable);
    ASSERT_TRUE(read.colours);
    ASSERT_EQ(read.colours->size(), 128u);
    EXPECT_EQ(read.colours->back(), kLargestColourValue);

    // Lines longer than the chunks a file is read in, each line end, and a
    // last line without its end: the same colours as the text gives.
    const std::string blanks(200000, ' ');
    // The expected colours traced: the header padded with 200000 blanks still matches, and the
    // blank-led "42xxx" line gives 42. Then come " 7 " ended by a lone CR, " 8 " ended by LF, an
    // empty line giving 0, a blank line giving 0, and " 9" with no line end.
    const std::string bytes = "brantel dapplex palette file made with version 1.6" + blanks + "\r\n" + blanks +
                              "42" + std::string(150000, 'x') + "\r\n 7 \r 8 \n\r\n" + blanks + "\n 9";
    spill(path, bytes);
    read = readPaletteFile(folder, "huge", kTitle);
    ASSERT_TRUE(read.colours);
    const std::vector<std::optional<std::uint32_t>> expected = {42u, 7u, 8u, 0u, 0u, 9u};
    EXPECT_EQ(*read.colours, expected);
    EXPECT_EQ(readPaletteText(bytes, kTitle), expected);

    // A line that runs on past any palette's (here 2 MiB, of blanks and of
    // other bytes) ends the reading there: what follows it is not read.
    for (const char fill : {' ', 'x'}) {
        const std::string runOn = "Brantel Dapplex Palette File made with version 1.6\r\n 5 \r\n 6" +
                                  std::string(std::size_t(2) << 20, fill) + "\r\n 7 \r\n";
        spill(path, runOn);
        read = readPaletteFile(folder, "huge", kTitle);
        ASSERT_TRUE(read.colours);
        // The run-on line still yields its 6 whichever fill follows, but the 7 after it is never
        // reached.
        const std::vector<std::optional<std::uint32_t>> cut = {5u, 6u};
        EXPECT_EQ(*read.colours, cut) << "fill '" << fill << "'";
    }
}

TEST(PaletteNames, HostileNamesAreRefusedAndNothingIsWrittenOutside)
{
    testing_support::TempFolder program;
    const std::string folder = program / "palettes/";
    // Blank names are Empty. Any slash, backslash or colon is a Separator, which takes precedence
    // over "..", so "../outside" is a Separator. ".." anywhere is ParentFolder, NUL, tab and bell
    // are ControlCharacter, and a leading dot is Hidden.
    const std::vector<std::pair<std::string, PaletteNameCheck>> cases = {
        {"", PaletteNameCheck::Empty},
        {"   ", PaletteNameCheck::Empty},
        {"../outside", PaletteNameCheck::Separator},
        {"..", PaletteNameCheck::ParentFolder},
        {"a..b", PaletteNameCheck::ParentFolder},
        {"sub/name", PaletteNameCheck::Separator},
        {"sub\\name", PaletteNameCheck::Separator},
        {"/tmp/abs", PaletteNameCheck::Separator},
        {"c:name", PaletteNameCheck::Separator},
        {"bell\a", PaletteNameCheck::ControlCharacter},
        {std::string("nul\0x", 5), PaletteNameCheck::ControlCharacter},
        {"tab\tname", PaletteNameCheck::ControlCharacter},
        {".hidden", PaletteNameCheck::Hidden},
        {".", PaletteNameCheck::Hidden},
    };
    // Every refused name also fails to write, to make a path and to read.
    for (const auto& [name, check] : cases) {
        EXPECT_EQ(checkPaletteName(name), check) << name;
        EXPECT_FALSE(writePaletteFile(folder, name, sampleColours(), kTitle, 1, 6)) << name;
        EXPECT_FALSE(paletteFilePath(folder, name)) << name;
        EXPECT_FALSE(readPaletteFile(folder, name, kTitle).readable) << name;
    }
    // Nothing at all was made: neither the folder nor a file beside it.
    EXPECT_TRUE(std::filesystem::is_empty(program.path()));
    // Dots and blanks inside a name are allowed as long as no ".." is formed.
    EXPECT_EQ(checkPaletteName("Fire . 2"), PaletteNameCheck::Ok);
}

TEST(PaletteNames, ANameInAnotherCaseNamesTheFileThatIsThere)
{
    testing_support::TempFolder program;
    const std::string folder = program / "palettes/";
    std::filesystem::create_directories(folder);
    // Only the file with a .dxpal extension in another case and no leading dot is listed.
    spill(folder + "Fire.DXPAL", "old");
    spill(folder + "notes.txt", "x");
    spill(folder + ".hidden.dxpal", "x");
    EXPECT_EQ(listPaletteNames(folder), std::vector<std::string>{"Fire"});
    // A name in another case resolves to the file's real spelling.
    EXPECT_EQ(paletteFilePath(folder, "fire"), folder + "Fire.DXPAL");
    // Saving "fire" overwrites Fire.DXPAL rather than adding a second palette.
    ASSERT_TRUE(writePaletteFile(folder, "fire", sampleColours(), kTitle, 1, 6));
    EXPECT_EQ(listPaletteNames(folder), std::vector<std::string>{"Fire"});
    EXPECT_EQ(fileBytes(folder + "Fire.DXPAL"), formatPaletteFile(sampleColours(), kTitle, 1, 6));
}

TEST(PaletteNames, AFailedSaveLeavesTheOldFileAsItWas)
{
    testing_support::TempFolder program;
    const std::string folder = program / "palettes/";
    std::filesystem::create_directories(folder);
    spill(folder + "keep.dxpal", "old bytes");
    // The write fails once 100 bytes are written, partway through the palette, and the old bytes
    // must survive.
    host::atomicWriteFault().arm([](std::size_t written) { return written >= 100; });
    const bool written = writePaletteFile(folder, "keep", sampleColours(), kTitle, 1, 6);
    host::atomicWriteFault().disarm();
    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(folder + "keep.dxpal"), "old bytes");
}

} // namespace
