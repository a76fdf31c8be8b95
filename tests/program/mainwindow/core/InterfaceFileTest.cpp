// "Interface.txt": the version gate, which key takes a line, values and
// fields, over texts and over files on disk.
#include "mainwindow/core/InterfaceFile.h"
#include "mainwindow/core/PaletteModel.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace {

using namespace mainwindow;

// One row of the gate table: the bytes put into Interface.txt and whether the version they carry
// must pass.
struct GateCase {
    std::string file; // empty: no file at all
    bool accepted;
};

TEST(InterfaceVersionGate, AcceptsThisVersionAndOlderMinorsOfItsMajorOnly)
{
    // The version key is matched in any case and with blanks around "=". A commented-out version
    // line does not count. Later minors (1.7) and majors (2.0) are refused, as are "1.99999", an
    // empty or wordy value, a file with no version line, binary bytes and no file at all.
    const std::vector<GateCase> cases = {
        {"VERSION = 1.6\r\n", true},
        {"version=1\r\n", true},
        {"version=1.06\r\n", true},
        {"version=1.6.9\r\n", true},
        {"// version=2.0\r\nversion=1.5\r\n", true},
        {"version=1.7\r\n", false},
        {"version=2.0\r\n", false},
        {"author=someone\r\nresolution=800x600\r\n", false},
        {"version=\r\n", false},
        {"version=one.six\r\n", false},
        {"version=1.99999\r\n", false},
        {std::string("\x89PNG\r\n\x1a\n\x00\x01\xff\xfe", 12), false},
        {"", false},
    };
    // Each case gets its own folder, so a file from one case is never read by the next.
    for (const GateCase& c : cases) {
        testing_support::TempFolder folder;
        if (!c.file.empty())
            std::ofstream(folder / "Interface.txt", std::ios::binary) << c.file;
        const auto lines = readInterfaceFile(folder.path());
        // A file that is missing or unreadable gives an empty version text, which the gate must
        // refuse.
        const std::string version = lines ? interfaceVersionText(*lines) : std::string();
        EXPECT_EQ(interfaceVersionAccepted(version), c.accepted) << "file: " << c.file;
    }
}

TEST(InterfaceLines, PrefixKeysInTableOrderWithBlanksStrippedButNotTabs)
{
    // The index is -1 for elements that carry none, such as ColorPalette and Title.
    struct Case {
        std::string line;
        InterfaceElement element;
        int index;
        std::string value;
    };
    // Keys are prefixes matched in any case: "titlebar of the window" has no "=" yet is Title.
    // Leading and trailing blanks go, and the value is everything after the first "=", so "3,4=5"
    // stays whole. The button indexes come from the table, e.g. openfile is 1, default 11 and help
    // 12.
    const std::vector<Case> cases = {
        {"   Step2 = 10,20,showalways  ", InterfaceElement::Step, 1, "10,20,showalways"},
        {"openfile=5,6", InterfaceElement::Button, 1, "5,6"},
        {"colorpalette=1,2,3,4,16,", InterfaceElement::ColorPalette, -1, "1,2,3,4,16,"},
        {"titlebar of the window", InterfaceElement::Title, -1, "titlebar of the window"},
        {"HELP=1, 2", InterfaceElement::Button, 12, "1, 2"},
        {"default=3,4=5", InterfaceElement::Button, 11, "3,4=5"},
    };
    for (const Case& c : cases) {
        const auto line = classifyInterfaceLine(c.line);
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(line->key.element, c.element) << c.line;
        EXPECT_EQ(line->key.index, c.index) << c.line;
        EXPECT_EQ(line->value, c.value) << c.line;
    }
    // Blank lines, comments (indented ones too), unknown keys and lines led by a tab classify as
    // nothing, because only spaces are stripped.
    for (const std::string ignored : {"", "    ", "   // viewport=1,2", "\tviewport=1,2", "unknown=3", "// undo=1,2"})
        EXPECT_FALSE(classifyInterfaceLine(ignored)) << ignored;
}

TEST(InterfaceLines, FieldsNumbersVisibilityAndResolution)
{
    // Fields keep their inner blanks and empty fields stay in place.
    EXPECT_EQ(splitFields("1, 2,,x"), (std::vector<std::string>{"1", " 2", "", "x"}));
    // Numbers are trimmed of blanks but must be the whole field: "12px" and "" fail.
    EXPECT_EQ(numberField(" 12.5 "), 12.5);
    EXPECT_FALSE(numberField(""));
    EXPECT_FALSE(numberField("12px"));
    // The keywords match in any case but are not trimmed; anything else leaves visibility
    // unchanged.
    EXPECT_EQ(visibilityField("HideAlways"), Visibility::Hide);
    EXPECT_EQ(visibilityField("SHOWALWAYS"), Visibility::Show);
    EXPECT_EQ(visibilityField(" hidealways"), Visibility::Unchanged);
    EXPECT_EQ(visibilityField(""), Visibility::Unchanged);
    // Only a lowercase "x" with numbers on both sides makes a resolution.
    EXPECT_EQ(resolutionValue("800x600"), std::make_pair(800.0, 600.0));
    EXPECT_FALSE(resolutionValue("800X600"));
    EXPECT_FALSE(resolutionValue("800x"));
}

TEST(InterfaceLines, SizesAndPlacesAreBoundedWholeNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int side, place, swatch, cell;
    };
    // Each row traced: 12.5 truncates to 12. A negative value clamps to 0 for sizes but stays for
    // places. Huge values stop at 16384 for sides and places, 1024 for swatches and 128 for cells.
    // NaN gives 0 everywhere.
    for (const Case& c : std::vector<Case>{{12.5, 12, 12, 12, 12},
                                           {-3, 0, -3, 0, 0},
                                           {1e300, 16384, 16384, 1024, 128},
                                           {-1e300, 0, -16384, 0, 0},
                                           {99999999, 16384, 16384, 1024, 128},
                                           {nan, 0, 0, 0, 0}}) {
        EXPECT_EQ(interfaceSide(c.value), c.side) << c.value;
        EXPECT_EQ(interfacePlace(c.value), c.place) << c.value;
        EXPECT_EQ(swatchSide(c.value), c.swatch) << c.value;
        EXPECT_EQ(paletteCellSide(c.value), c.cell) << c.value;
    }
    // Cells per row share the 128 ceiling and floor at 0.
    EXPECT_EQ(paletteCellsPerRow(1e300), 128);
    EXPECT_EQ(paletteCellsPerRow(-5), 0);
}

TEST(InterfaceLines, TheLineAfterABadOneIsStillRead)
{
    testing_support::TempFolder folder;
    // The file name is found in another case. CR LF, LF and a lone CR each end a line, so this
    // text gives four lines and no empty fifth.
    std::ofstream(folder / "interface.TXT", std::ios::binary)
        << "version=1.6\r\nundo=abc,\xff\r\nredo=4,5\nfill=6,7\r";
    const auto lines = readInterfaceFile(folder.path());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[1], "undo=abc,\xC3\xBF") << "Windows-1252 bytes come out as UTF-8";
    const auto bad = classifyInterfaceLine((*lines)[1]);
    ASSERT_TRUE(bad);
    // The bad line still classifies; only its number field fails, and the next line is read as
    // usual.
    EXPECT_FALSE(numberField(splitFields(bad->value)[0]));
    const auto next = classifyInterfaceLine((*lines)[2]);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->key.index, 4);
    EXPECT_EQ(numberField(splitFields(next->value)[0]), 4.0);
    // The fill key maps to index 5, read from the last line even though it ends with a lone CR.
    EXPECT_EQ(classifyInterfaceLine((*lines)[3])->key.index, 5);
}

} // namespace
