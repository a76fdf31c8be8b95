// The language-file line cutter and the localisation table: how lines come
// apart, the case rules of the table, and the loaders that need no window.
#include "frame/core/language/LanguageFile.h"
#include "frame/core/localisationtable/colLocalisationVariables.h"

#include "TempFolder.h"
#include "demo/core/DemoContent.h"
#include "demo/core/DemoIdentity.h"
#include "demo/core/LanguageTexts.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "host/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

// Writes in binary mode so the CR, LF and high bytes reach the disk exactly as the reader tests
// give them.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LanguageFileLine, CutsEachPieceAtItsFirstSeparator)
{
    // One line and the pieces the cutter should give for it; index and hasIndex are kept apart so
    // that "()" (an empty index that is present) differs from a line with no parentheses at all.
    struct Case {
        const char* line;
        const char* window;
        const char* control;
        const char* index;
        bool hasIndex;
        const char* property;
        const char* value;
    };
    // The second case keeps everything after the first "=" as the value and replaces only the
    // upper-case %APPTITLE%. The fourth shows that the index is the text after "(" with its last
    // character dropped, so "(12" gives "1".
    const Case cases[] = {
        {"frmX.lblA(2).Caption=Two\\nLines", "frmX", "lblA", "2", true, "Caption", "Two\r\nLines"},
        {"frmX.Form.Caption=a=b.c %apptitle% / %APPTITLE%", "frmX", "Form", "", false, "Caption",
         "a=b.c %apptitle% / Brantel Dapplex"},
        {"frmX.tabMain(Key One).ToolTipText= padded ", "frmX", "tabMain", "Key One", true, "ToolTipText", " padded "},
        {"frmX.lblA(12.Caption=x", "frmX", "lblA", "1", true, "Caption", "x"}, // the last character goes, whatever it is
        {"frmX.lblA().Caption=x", "frmX", "lblA", "", true, "Caption", "x"},
        {"justone", "justone", "", "", false, "", ""},
        {"w.c", "w", "c", "", false, "", ""},
        {"w.c.p", "w", "c", "", false, "p", ""},
        {"   ", "   ", "", "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // With true the value is converted for display: the two characters backslash-n become CR
        // LF and %APPTITLE% becomes the program title.
        const frame::LanguageFileLine cut = frame::cutLanguageFileLine(c.line, true);
        EXPECT_EQ(cut.windowName, c.window);
        EXPECT_EQ(cut.controlName, c.control);
        EXPECT_EQ(cut.index, c.index);
        EXPECT_EQ(cut.hasIndex, c.hasIndex);
        EXPECT_FALSE(cut.malformed);
        EXPECT_EQ(cut.property, c.property);
        EXPECT_EQ(cut.value, c.value);
    }

    // A "(" followed at once by "." leaves no character to drop for an index, and that line is
    // flagged malformed; the control name before it is still kept.
    const frame::LanguageFileLine noRoom = frame::cutLanguageFileLine("w.lbl(.Caption=x", true);
    EXPECT_TRUE(noRoom.malformed);
    EXPECT_EQ(noRoom.controlName, "lbl");

    // With false the value stays as written, escape and placeholder included.
    const frame::LanguageFileLine raw = frame::cutLanguageFileLine("w.c.p=a\\n%APPTITLE%", false);
    EXPECT_EQ(raw.value, "a\\n%APPTITLE%");
}

TEST(LanguageFile, ReadsWindows1252AndEveryKindOfLineBreak)
{
    testing_support::TempFolder temp;
    writeFile(temp / "Plain.lang", "caf\xe9\r\nsecond\nthird\rlast");
    // The file is asked for under a name in another case, so the reader finds it ignoring case.
    // The single high byte is read as Windows-1252 and comes back as UTF-8. CR LF, LF and a lone
    // CR each end one line, and the last line is kept even without a break.
    const auto lines = frame::readLanguageFile(temp / "plain.LANG");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (std::vector<std::string>{"caf\xc3\xa9", "second", "third", "last"}));

    // A UTF-8 byte order mark makes the bytes be taken as UTF-8 and is itself dropped; CR LF CR LF
    // leaves one empty line between the two texts.
    writeFile(temp / "utf8.lang", "\xef\xbb\xbf" "caf\xc3\xa9\r\n\r\nx");
    EXPECT_EQ(*frame::readLanguageFile(temp / "utf8.lang"), (std::vector<std::string>{"caf\xc3\xa9", "", "x"}));

    // A missing file gives no value at all rather than an empty list of lines.
    EXPECT_FALSE(frame::readLanguageFile(temp / "missing.lang").has_value());
    EXPECT_FALSE(frame::languageFileExists(temp.path())); // a folder is no language file
}

TEST(LanguageFile, EveryTextOfTheDemoFileReadsBackWhole)
{
    testing_support::TempFolder program;
    ASSERT_TRUE(demo::generateProgramFolder(program.path()).ok());
    const auto lines = frame::readLanguageFile(program / demo::kLanguageFile);
    ASSERT_TRUE(lines.has_value());
    std::map<std::string, std::string> read;
    // Rebuilds each entry's key from its pieces so every demo text can be looked up by window,
    // control and property.
    for (const std::string& line : *lines) {
        if (line.empty())
            continue;
        const frame::LanguageFileLine cut = frame::cutLanguageFileLine(line, true);
        EXPECT_FALSE(cut.property.empty()) << "a line that is no entry: " << line;
        std::string key = cut.windowName + "." + cut.controlName;
        if (cut.hasIndex)
            key += "(" + cut.index + ")";
        read[key + "." + cut.property] = cut.value;
    }
    // Equal sizes mean the file has no extra entries and no two demo lines share a key.
    EXPECT_EQ(read.size(), demo::languageLines().size());
    for (const demo::LanguageLine& l : demo::languageLines()) {
        // The text as a window shows it: line breaks as CR LF, the title in place.
        std::string expected;
        for (const char* c = l.text; *c; ++c)
            expected += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
        // 10 is the length of "%APPTITLE%"; the loop keeps going until no occurrence is left.
        for (std::size_t at; (at = expected.find("%APPTITLE%")) != std::string::npos;)
            expected.replace(at, 10, frame::kProgramTitle);
        const std::string key = std::string(l.window) + "." + l.control + "." + l.property;
        EXPECT_EQ(read[key], expected) << key;
    }
}

class LocalisationTable : public ::testing::Test {
protected:
    // The table looks for its language file in the program folder, so pointing that folder at the
    // temporary one lets each test supply its own file; TearDown clears the override.
    void SetUp() override { host::overrideProgramFolder(temp.path()); }
    void TearDown() override { host::overrideProgramFolder(""); }
    testing_support::TempFolder temp;
};

TEST_F(LocalisationTable, AddReplacesOnlyAnExactMatchAndItemIgnoresCase)
{
    frame::colLocalisationVariables table;
    ASSERT_EQ(table.Count(), 0);
    table.Add("Greeting", "Hello", "frmA");
    // An exact match on both name and window replaces the stored value and returns that same
    // record.
    auto replaced = table.Add("Greeting", "Hi", "frmA");
    EXPECT_EQ(replaced->Value, "Hi");
    EXPECT_EQ(table.Count(), 1);

    // A name that differs only in case is not stored, yet a record carrying the given value still
    // comes back.
    auto unstored = table.Add("GREETING", "Ignored", "frmA");
    EXPECT_EQ(unstored->Value, "Ignored");
    EXPECT_EQ(table.Count(), 1);
    // Item matches both the name and the window ignoring case.
    EXPECT_EQ(table.Item("greeting", "FRMA")->Value, "Hi");

    table.Add("Other", "x", "frmB");
    EXPECT_EQ(table.GetValue("Other"), "x");
    EXPECT_EQ(table.GetValue("other"), ""); // exact case, any window
    EXPECT_EQ(table.Item("Missing", "frmA"), nullptr);

    // The removal key is the window, a ".", then the name, compared ignoring case.
    table.Remove("FRMA.greeting");
    EXPECT_EQ(table.Count(), 1);
    // Positions count from 1.
    table.Remove(1);
    EXPECT_EQ(table.Count(), 0);
    table.Remove(5); // nothing there: nothing happens
}

TEST_F(LocalisationTable, FileNameFallsBackToTheUsFileAndLoadsOnlyGlobalTexts)
{
    writeFile(temp / "Brantel Dapplex_US.lang",
              "global.LocalisationVariable.QuickTip=Quick tip\r\n"
              "global.LocalisationVariable.Shared=US text\r\n"
              "GLOBAL.localisationvariable.Title=%APPTITLE%\\nline\r\n"
              "frmA.LocalisationVariable.Own=not global\r\n"
              "\r\n");
    writeFile(temp / "Brantel Dapplex_DE.lang", "global.LocalisationVariable.QuickTip=Kurztipp\r\n");

    // The constructor picks the US file and loads from it only the lines whose window is global
    // and whose control is LocalisationVariable, both matched ignoring case. The frmA line and the
    // empty line are skipped, which leaves 3.
    frame::colLocalisationVariables table; // starts with the US file
    EXPECT_EQ(table.LocalizationFilename(), temp / "Brantel Dapplex_US.lang");
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Item("title", "global")->Value, "Brantel Dapplex\r\nline");
    // The window name is kept in the case the file wrote it.
    EXPECT_EQ(table.Item("title", "global")->FormName, "GLOBAL");

    // Loading another file adds to the table: QuickTip matches exactly and is replaced, while
    // Shared has no line in the new file and keeps its US value.
    table.setLocalizationFilename(temp / "Brantel Dapplex_DE.lang");
    EXPECT_EQ(table.Item("QuickTip", "global")->Value, "Kurztipp");
    EXPECT_EQ(table.Item("Shared", "global")->Value, "US text"); // never cleared

    // A file that does not exist falls back to the US file, which is loaded again and so restores
    // QuickTip.
    table.setLocalizationFilename(temp / "Brantel Dapplex_XX.lang");
    EXPECT_EQ(table.LocalizationFilename(), temp / "Brantel Dapplex_US.lang");
    EXPECT_EQ(table.Item("QuickTip", "global")->Value, "Quick tip");
}

TEST_F(LocalisationTable, WithoutAnyFileTheNameIsStillTheUsFile)
{
    frame::colLocalisationVariables table;
    // The name falls back to the US file even when that file is missing as well; the table then
    // stays empty.
    EXPECT_EQ(table.LocalizationFilename(), temp / "Brantel Dapplex_US.lang");
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(LocalisationTable, ReadLocalisationVariablesTakesValuesAsWritten)
{
    writeFile(temp / "Brantel Dapplex_US.lang",
              "LocalisationVariable.frmA.Ask=Really?\\n%APPTITLE%\r\n"
              "LocalisationVariable.frmB.Ask=other window\r\n"
              "frmA.LocalisationVariable.Form=not this form of line\r\n");
    frame::colLocalisationVariables table;
    // This reader takes lines of the form LocalisationVariable.window.name, matches the window
    // ignoring case, and stores each value without converting escapes or the title.
    table.ReadLocalisationVariables("FRMA");
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Item("ask", "frma")->Value, "Really?\\n%APPTITLE%");
}

} // namespace
