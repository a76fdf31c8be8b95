// A language file applied to a test form: what each kind of control takes
// from a line, indices and keys in parentheses, the substitutions in values,
// the case rules, and the writer that turns a form back into lines.
#include "frame/core/language/LanguageFile.h"
#include "frame/core/localisationtable/colLocalisationVariables.h"

#include "TempFolder.h"
#include "QtTestApplication.h"
#include "host/ProgramFolder.h"
#include "window/Form.h"
#include "window/ListView.h"
#include "window/PictureBox.h"
#include "window/StandardControls.h"
#include "FileBytes.h"
#include "HugeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// A form with one or two controls of each kind the language file treats apart.
struct TestForm {
    // Makes three lblInfo members with indices 0 to 2, of which only 0 and 1 get a caption. The
    // two optChoice and two picLogo members form arrays for the index and no-index cases, and the
    // list view has two columns that the language lines address as Name and Size.
    explicit TestForm(const std::string& name = "frmTest") : form(name)
    {
        view.addColumn("Name", "name", 80);
        view.addColumn("Size", "size", 40);
        for (int i = 0; i < 3; ++i)
            labels.push_back(std::make_unique<window::Label>(form, "lblInfo", &form, i));
        labels[0]->setCaption("zero");
        labels[1]->setCaption("one");
        options.push_back(std::make_unique<window::OptionButton>(form, "optChoice", &form, 0));
        options.push_back(std::make_unique<window::OptionButton>(form, "optChoice", &form, 1));
        pictures.push_back(std::make_unique<window::PictureBox>(form, "picLogo", &form, 0));
        pictures.push_back(std::make_unique<window::PictureBox>(form, "picLogo", &form, 1));
    }
    window::Form form;
    window::CommandButton button{form, "cmdGo", &form};
    window::TextBox text{form, "txtName", &form};
    window::MenuItem menu{form, "mnuFile"};
    window::ListView view{form, "lvwList", &form};
    std::vector<std::unique_ptr<window::Label>> labels;
    std::vector<std::unique_ptr<window::OptionButton>> options;
    std::vector<std::unique_ptr<window::PictureBox>> pictures;
};

class LocalisedForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        host::overrideProgramFolder(temp.path());
    }
    void TearDown() override { host::overrideProgramFolder(""); }
    // Writes under the file name the table picks by default in the overridden program folder, in
    // binary so CR LF reach the disk as written.
    void writeLanguageFile(const std::string& text)
    {
        std::ofstream(temp / "Brantel Dapplex_US.lang", std::ios::binary) << text;
    }
    testing_support::TempFolder temp;
};

TEST_F(LocalisedForm, LinesApplyByControlKind)
{
    writeLanguageFile(
        "frmTest.lblInfo(2).Caption=Two\\nlines %APPTITLE%\r\n"
        "FRMTEST.FORM.caption=Title of %APPTITLE%\r\n"
        "frmTest.CMDGO.ToolTipText=Go now\r\n"          // the kind decides: a button's caption
        "frmTest.picLogo(1).Caption=Logo tip\r\n"       // a picture box's tooltip, member 1 only
        "frmTest.txtName(7).Text=typed\r\n"             // the index means nothing to a text box
        "frmTest.mnuFile(3).Caption=&File\r\n"
        "frmTest.lvwList(Name).Text=Name header\r\n"
        "frmTest.lvwList(name).Text=wrong case\r\n"     // header keys match exact case
        "frmTest.lvwList(Size).Caption=not a header property\r\n"
        "frmTest.lvwList(Size).ToolTipText=Size header\r\n"
        "frmTest.optChoice.Caption=Both\r\n"            // no index: every member
        "frmTest.lblInfo(x).Caption=no such member\r\n"
        "frmTest.lblInfo(.Caption=no room for an index\r\n"
        "frmTest.lblMissing.Caption=no such control\r\n"
        "frmTest.LocalisationVariable.Ask=Sure? a=b.c\r\n"
        "frmtest.LocalisationVariable.ask=another case: ignored\r\n"
        "frmTest.LocalisationVariable.Ask=Replaced %apptitle%\r\n"
        "global.LocalisationVariable.QuickTip=tip\r\n"
        "global.lblInfo.Caption=global lines are not the form's\r\n"
        "frmOther.cmdGo.Caption=another window\r\n");
    frame::colLocalisationVariables table;
    TestForm t;
    t.button.setCaption("designed");
    // Window, control and property names match ignoring case, but list view column keys in
    // parentheses match exact case. The control's kind decides what a line sets: a button takes
    // any property as its caption, a picture box's Caption line sets its tooltip, a text box
    // ignores the index, and a list view header takes Text or ToolTipText but not Caption.
    table.LoadStringsForForm(t.form);

    EXPECT_EQ(t.form.caption(), "Title of Brantel Dapplex");
    EXPECT_EQ(t.labels[0]->caption(), "zero");
    EXPECT_EQ(t.labels[1]->caption(), "one");
    EXPECT_EQ(t.labels[2]->caption(), "Two\r\nlines Brantel Dapplex");
    EXPECT_EQ(t.button.caption(), "Go now");
    EXPECT_EQ(t.button.toolTipText(), "");
    EXPECT_EQ(t.pictures[0]->toolTipText(), "");
    EXPECT_EQ(t.pictures[1]->toolTipText(), "Logo tip");
    EXPECT_EQ(static_cast<window::Control&>(t.text).text(), "typed");
    EXPECT_EQ(t.menu.caption(), "&File");
    EXPECT_EQ(t.view.columnText(0), "Name header");
    EXPECT_EQ(t.view.columnText(1), "Size header");
    // A line with no index applies to every member of the array.
    EXPECT_EQ(t.options[0]->caption(), "Both");
    EXPECT_EQ(t.options[1]->caption(), "Both");

    // The second "ask" line differs in case and is not stored; the third replaces the first
    // exactly, and its lower-case %apptitle% is left as written. The global variable is loaded as
    // well, while global control lines, bad indices, unknown controls and other windows change
    // nothing.
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Item("ASK", "FRMTEST")->Value, "Replaced %apptitle%");
    EXPECT_EQ(table.Item("Ask", "frmTest")->FormName, "frmTest");
    EXPECT_EQ(table.Item("QuickTip", "Global")->Value, "tip");
}

TEST_F(LocalisedForm, WithoutAFileTheFormKeepsItsDesignedTexts)
{
    frame::colLocalisationVariables table;
    TestForm t;
    t.form.setCaption("designed");
    // With no language file in the program folder, the form keeps its own texts.
    table.LoadStringsForForm(t.form);
    EXPECT_EQ(t.form.caption(), "designed");
    EXPECT_EQ(t.labels[0]->caption(), "zero");
}

TEST_F(LocalisedForm, WrittenLinesLoadBackIntoAFreshForm)
{
    frame::colLocalisationVariables table;
    table.Add("Ask", "Sure?", "frmTest");
    // Line breaks in texts of every kind: each must stay on its own line.
    table.Add("Warn", "First\r\nsecond", "frmTest");
    // A lone LF and a lone CR, each of which must still be written as a line break.
    table.Add("Lone", "a\nb\rc", "frmTest");
    TestForm original;
    original.form.setCaption("Caf\xc3\xa9 window");
    original.labels[2]->setCaption("Two\r\nlines");
    original.button.setCaption("Go");
    original.button.setToolTipText("Starts it");
    original.pictures[1]->setToolTipText("Logo\r\ntip");
    static_cast<window::Control&>(original.text).setText("typed");
    original.menu.setCaption("&File");
    original.view.setColumnText(0, "Name header");
    original.view.setColumnText(1, "Size\r\nheader");

    const std::string path = temp / "written.lang";
    // The first call writes the file anew and the second, given true, appends, so each line
    // appears twice.
    table.SaveAllStringsToFile(original.form, path, false);
    table.SaveAllStringsToFile(original.form, path, true);

    const std::string bytes = testing_support::fileBytes(path);
    // The file on disk is encoded as Windows-1252.
    EXPECT_NE(bytes.find("frmTest.Form.Caption=Caf\xe9 window\r\n"), std::string::npos); // Windows-1252
    const std::vector<std::string> lines = frame::decodeLanguageFile(bytes);
    const auto has = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(has("frmTest.LocalisationVariable.Ask=Sure?"), 2); // appended, not replaced
    EXPECT_EQ(has("frmTest.lblInfo(2).Caption=Two\\nlines"), 2);
    EXPECT_EQ(has("frmTest.cmdGo.Caption=Go"), 2);
    EXPECT_EQ(has("frmTest.cmdGo.ToolTipText=Starts it"), 2);
    // Every line break is written as the two characters backslash-n, so each entry stays on a
    // single line.
    EXPECT_EQ(has("frmTest.picLogo(1).ToolTipText=Logo\\ntip"), 2);
    EXPECT_EQ(has("frmTest.LocalisationVariable.Warn=First\\nsecond"), 2);
    EXPECT_EQ(has("frmTest.LocalisationVariable.Lone=a\\nb\\nc"), 2);
    EXPECT_EQ(has("frmTest.lvwList(Size).Text=Size\\nheader"), 2);
    // Controls that are not array members are written without parentheses.
    EXPECT_EQ(has("frmTest.txtName.Text=typed"), 2);
    EXPECT_EQ(has("frmTest.mnuFile.Caption=&File"), 2);
    EXPECT_EQ(has("frmTest.lvwList(Name).Text=Name header"), 2);
    // Each write adds one empty line, so two writes give two.
    EXPECT_EQ(has(""), 2);

    frame::colLocalisationVariables reader;
    reader.setLocalizationFilename(path);
    TestForm copy;
    // Reading back turns the escapes into CR LF and the Windows-1252 bytes back into UTF-8.
    reader.LoadStringsForForm(copy.form);
    EXPECT_EQ(copy.form.caption(), "Caf\xc3\xa9 window");
    EXPECT_EQ(copy.labels[2]->caption(), "Two\r\nlines");
    // The button's tooltip line comes after its caption line, and for a
    // button the kind, not the property, decides what a line sets.
    EXPECT_EQ(copy.button.caption(), "Starts it");
    EXPECT_EQ(copy.pictures[1]->toolTipText(), "Logo\r\ntip");
    EXPECT_EQ(copy.view.columnText(0), "Name header");
    EXPECT_EQ(copy.view.columnText(1), "Size\r\nheader");
    EXPECT_EQ(reader.Item("Ask", "frmTest")->Value, "Sure?");
    EXPECT_EQ(reader.Item("Warn", "frmTest")->Value, "First\r\nsecond");
    // A lone CR or LF comes back as the one line break the format knows.
    EXPECT_EQ(reader.Item("Lone", "frmTest")->Value, "a\r\nb\r\nc");
}

TEST_F(LocalisedForm, AnAppendToAFileThatCannotBeReadLeavesItAsItIs)
{
    frame::colLocalisationVariables table;
    table.Add("Ask", "Sure?", "frmTest");
    TestForm form;
    const std::string path = temp / "huge.lang";
    // The helper makes a file of kHugeFileSize bytes that starts with one language line.
    ASSERT_TRUE(testing_support::putSparseFile(path, "frmTest.Form.Caption=Old\r\n"));
    // The save runs inside the helper, which returns 0 here; the file's size is unchanged
    // afterwards, so the append left the file untouched.
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        table.SaveAllStringsToFile(form.form, path, true);
        return true;
    }), 0);
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(testing_support::kHugeFileSize));
}

} // namespace
