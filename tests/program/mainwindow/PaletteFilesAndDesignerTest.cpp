// The palette dialog and the palette file commands with scripted answers,
// and interface design mode: the designer window's tree, Shift drags with a
// scripted pointer, and the rewrite of "Interface.txt".
#include "MainWindowFixture.h"

#include "mainwindow/InterfaceInfoDesigner.h"
#include "mainwindow/PaletteFileCommands.h"
#include "mainwindow/core/InterfacePositionRewrite.h"
#include "mainwindow/core/PaletteFile.h"
#include "mainwindow/frmInterfaceInfo.h"
#include "mainwindow/frmPalette.h"

#include "frame/state/ProgramState.h"
#include "host/AtomicFile.h"
#include "DisarmedAtExit.h"
#include "FileBytes.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <cerrno>
#include <filesystem>
#include <map>

namespace {

using namespace mainwindow_test;
using mainwindow::PaletteDialogMode;

using testing_support::fileBytes;

// Writes the bytes exactly as given, in binary mode, so "\r\n" line ends and hostile contents
// reach the file unchanged; it replaces any file already at the path.
void spill(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Samples the midpoint of the last stroke of the mark drawn for a cell of this size and reports
// whether that pixel differs from the cell's back colour, so a mark that is not drawn reads as the
// cell's own colour.
bool marked(window::PictureBox& cell, bool primary)
{
    // Primary and secondary marks use different stroke shapes, so the same cell can be checked for
    // each mark separately.
    const auto strokes = primary ? mainwindow::primaryMarkStrokes(cell.width(), cell.height())
                                 : mainwindow::secondaryMarkStrokes(cell.width(), cell.height());
    const auto& s = strokes.back();
    const int x = (s.x1 + s.x2) / 2, y = (s.y1 + s.y2) / 2;
    return (cell.surface().image().at(x, y) & 0xFFFFFF) != cell.backColour();
}

// Fixture whose palette file commands never show a real dialog: the installed callback records
// each dialog mode it is asked for and returns the name in answer, so a test sets answer and
// clicks a menu button.
class PaletteFiles : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeInterface("Test", {});
        open("Test");
        // The palettes folder under the program folder, kept with its trailing slash so a file
        // name can be appended directly.
        folder = program / "palettes/";
        mainwindow::setPaletteFiles(std::make_unique<mainwindow::PaletteFileCommands>(
                [this](mainwindow::frmMainNew&, PaletteDialogMode mode) {
                    modes.push_back(mode);
                    return answer;
                }));
    }
    void TearDown() override
    {
        // Removed before the base teardown, while the main window still exists, because the
        // callback captures this fixture.
        mainwindow::setPaletteFiles(nullptr);
        MainWindowTest::TearDown();
    }
    // An empty name plays a cancelled dialog, as the cancelled load in the second test relies on.
    void load(const std::string& name)
    {
        answer = name;
        main->cmdLoadPal->Click();
    }
    void save(const std::string& name)
    {
        answer = name;
        main->cmdSavePal->Click();
    }
    std::string folder, answer;
    std::vector<PaletteDialogMode> modes;
};

TEST_F(PaletteFiles, SavedAndLoadedBackEqualThroughTheMenuCommands)
{
    // Each value stays inside 24 bits: the largest, 127 × 77777, is 9877679, below 16777215.
    for (int i = 0; i < 128; ++i)
        main->paletteModel().setColour(i, std::uint32_t(i) * 77777u);
    save("Mine");
    ASSERT_TRUE(std::filesystem::exists(folder + "Mine.dxpal"));
    const auto saved = main->paletteModel().colours();
    // Resets the palette so the later comparison shows that the load, not leftover state, brought
    // the colours back.
    main->SetDefaultPalette();
    load("mine"); // another case names the same file
    EXPECT_EQ(main->paletteModel().colours(), saved);
    // The palette cells on the main window must follow the model, checked at the first, a middle
    // and the last cell.
    for (int i : {0, 63, 127})
        EXPECT_EQ(main->picColor(i).backColour(), saved[std::size_t(i)]) << "cell " << i;
    // One dialog per command, in click order; no message box appears on success.
    EXPECT_EQ(modes, (std::vector<PaletteDialogMode>{PaletteDialogMode::Save, PaletteDialogMode::Open}));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PaletteFiles, ACapitalisedHeaderAndTenLinesChangeCellsZeroToNineOnly)
{
    std::filesystem::create_directories(folder);
    // The header is in capitals and each value is padded with spaces, so the reader must ignore
    // case and surrounding blanks.
    std::string text = "BRANTEL DAPPLEX PALETTE FILE MADE WITH VERSION 1.6\r\n";
    for (int i = 0; i < 10; ++i)
        text += " " + std::to_string(1000 + i) + " \r\n";
    spill(folder + "short.dxpal", text);
    // Select cells 20 and 30 so their marks stand there.
    auto press = [this](int cell, Qt::MouseButton button) {
        QWidget& w = main->picColor(cell);
        // Only a release is sent, so selection must happen on release; the left button picks the
        // primary colour and the right the secondary.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(w.mapToGlobal(QPoint(1, 1))), button,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &up);
    };
    press(20, Qt::LeftButton);
    press(30, Qt::RightButton);
    const auto before = main->paletteModel().colours();
    load("short");
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(main->paletteModel().colours()[std::size_t(i)], i < 10 ? std::uint32_t(1000 + i) : before[std::size_t(i)])
                << "cell " << i;
    // Loading replaces colours but keeps which cells are selected, and the marks must be redrawn
    // over the new colours.
    EXPECT_EQ(main->primaryColorIndex(), 20);
    EXPECT_EQ(main->secondaryColorIndex(), 30);
    EXPECT_TRUE(marked(main->picColor(20), true));
    EXPECT_TRUE(marked(main->picColor(30), false));

    // A cancelled load changes nothing and leaves the marks standing.
    load("");
    EXPECT_TRUE(marked(main->picColor(20), true));
    EXPECT_TRUE(marked(main->picColor(30), false));
}

TEST_F(PaletteFiles, InvalidFilesOutOfRangeValuesAndMissingFilesChangeNoColour)
{
    std::filesystem::create_directories(folder);
    // A wrong header rejects the whole file, even though a valid value line follows it.
    spill(folder + "bad.dxpal", "Not a palette\r\n 5 \r\n");
    // The first value is one past 0xFFFFFF and the second is negative, so neither is accepted; the
    // third is the largest 24-bit colour.
    spill(folder + "range.dxpal", "Brantel Dapplex Palette File made with version 1.2\r\n 16777216 \r\n -3 \r\n 16777215 \r\n");
    const auto before = main->paletteModel().colours();
    load("bad");
    EXPECT_EQ(main->paletteModel().colours(), before);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].icon, window::MessageIcon::Exclamation);
    // The rejection message uses the same string for its text and its title.
    EXPECT_EQ(dialogs->shown[0].text, dialogs->shown[0].title);

    load("range");
    auto expected = before;
    // Out-of-range values still use up their line's cell, leaving cells 0 and 1 as they were, so
    // the valid third line lands in cell 2.
    expected[2] = 16777215;
    EXPECT_EQ(main->paletteModel().colours(), expected);

    load("gone");
    // Only the message count grows; the colours from the previous load stay.
    EXPECT_EQ(dialogs->shown.size(), 2u) << "a file that cannot be read is reported";
    EXPECT_EQ(main->paletteModel().colours(), expected);
}

// A program folder on a read-only disk, or one the user may not write:
// the message names the palette and why it was not saved, as a failed
// save of a skin does.
TEST_F(PaletteFiles, AFailedSaveNamesItsCauseAndKeepsTheOldFile)
{
    // A first save that succeeds gives the bytes a failed save must leave in place.
    save("Mine");
    const std::string before = fileBytes(folder + "Mine.dxpal");
    // Changes a colour so any save that did get through would produce different bytes.
    main->paletteModel().setColour(0, 12345);
    // The guard is held for the whole loop so the write fault armed below does not outlive the
    // test.
    testing_support::DisarmedAtExit disarm(host::atomicWriteFault());
    struct Case {
        int error;
        std::string cause;
    } cases[] = {{EROFS, "The disk is read-only."}, {EACCES, "Permission was denied."}, {EIO, ""}};
    for (const Case& c : cases) {
        // The fault sets errno to the case's error and returns true, making the atomic write fail
        // with that cause.
        host::atomicWriteFault().arm([&c](std::size_t) {
            errno = c.error;
            return true;
        });
        dialogs->shown.clear();
        save("Mine");
        ASSERT_EQ(dialogs->shown.size(), 1u) << c.error;
        const std::string& text = dialogs->shown[0].text;
        EXPECT_NE(text.find("Mine"), std::string::npos) << text;
        // EIO has no cause sentence, so the message must not borrow the read-only wording.
        if (c.cause.empty())
            EXPECT_EQ(text.find("The disk"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        // The failed write leaves the earlier file byte for byte.
        EXPECT_EQ(fileBytes(folder + "Mine.dxpal"), before);
    }
}

TEST_F(PaletteFiles, HostileNamesAreRefusedAndNothingIsWrittenOutside)
{
    // Names with parent steps, either slash, an absolute path, a tab, or only a space; each is
    // tried as a save and as a load.
    for (const std::string name : {"../outside", "..", "sub/inner", "..\\up", "/tmp/abs", "tab\tname", " "}) {
        save(name);
        load(name);
    }
    // Seven names times two commands gives 14 refusals.
    EXPECT_EQ(dialogs->shown.size(), 14u) << "every refusal is reported";
    // The program folder holds what the test wrote, and no palette file anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(program.path()))
        EXPECT_NE(entry.path().extension(), ".dxpal") << entry.path();
    // The program path ends in a slash, so two parent_path steps reach the folder that holds it,
    // where "../outside" would have landed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(program.path()).parent_path().parent_path() / "outside.dxpal"));

    // The dialog refuses them itself and stays open.
    mainwindow::frmPalette dialog;
    dialog.SetupForSave();
    // A sentinel tag shows whether the dialog accepted the name, since the accepted name is stored
    // in the tag.
    dialog.setTag("untouched");
    dialog.txtName.setCaption("../outside");
    dialog.cmdOk.click();
    EXPECT_EQ(dialog.tag(), "untouched");
    EXPECT_EQ(dialogs->shown.size(), 15u);
    dialog.Unload();
}

TEST_F(PaletteFiles, DialogListsPreviewsAndAsksBeforeOverwritingInAnyCase)
{
    std::filesystem::create_directories(folder);
    // The trailing arguments are the header's maker text and the version as 1 and 6.
    ASSERT_TRUE(mainwindow::writePaletteFile(folder, "Fire", main->paletteModel().colours(), "Brantel Dapplex", 1, 6));
    // A lowercase header with version 0 is accepted, and only the final ".dxpal" is removed from
    // the name, so the entry reads "a.b".
    spill(folder + "a.b.dxpal", "brantel dapplex palette file made with version 0\r\n 255 \r\n");
    spill(folder + "notes.txt", "x");

    mainwindow::frmPalette open;
    open.SetupForOpen();
    EXPECT_EQ(open.mode(), PaletteDialogMode::Open);
    EXPECT_TRUE(open.txtName.isHidden());
    // notes.txt is not listed, and "a.b" sorts before "Fire", so the order ignores case.
    ASSERT_EQ(open.lstPals.entryCount(), 2);
    EXPECT_EQ(open.lstPals.entry(0), "a.b");
    EXPECT_EQ(open.lstPals.entry(1), "Fire");
    EXPECT_EQ(open.picColor.count(), 128);
    // Cell 17 is one column and one row on from cell 0, which fits 16 cells per row on a 12 pixel
    // pitch.
    EXPECT_EQ(open.picColor(17).pos(), open.picColor(0).pos() + QPoint(12, 12));
    open.setTag("x");
    open.lstPals.setCurrentRow(1, QItemSelectionModel::NoUpdate); // as the focus alone sets it
    open.cmdOk.click();
    EXPECT_EQ(open.tag(), "") << "Open before a selection is a cancel";
    EXPECT_EQ(open.picColor(0).backColour(), 0xF0F0F0u) << "no preview without a selection";
    open.lstPals.setListIndex(0);
    // Selecting a row previews that file at once; a.b's single value lands in cell 0.
    EXPECT_EQ(open.picColor(0).backColour(), 255u);
    open.cmdOk.click();
    EXPECT_EQ(open.tag(), "a.b");
    open.Unload();

    mainwindow::frmPalette save;
    save.SetupForSave();
    // The mode is the setup's, whatever a caption later says.
    save.cmdOk.setCaption("Open");
    EXPECT_EQ(save.mode(), PaletteDialogMode::Save);
    // "fire" differs from the existing "Fire" only in case, so saving it must ask before
    // overwriting.
    save.txtName.setCaption("fire");
    // Answers are used in order, one per overwrite question: No, then Cancel, then Yes.
    dialogs->answers = {window::MessageAnswer::No, window::MessageAnswer::Cancel, window::MessageAnswer::Yes};
    save.cmdOk.click();
    save.cmdOk.click();
    // Both No and Cancel keep the dialog open without a name.
    EXPECT_EQ(save.tag(), "");
    save.cmdOk.click();
    EXPECT_EQ(save.tag(), "fire");
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_EQ(dialogs->shown[0].buttons, window::MessageButtons::YesNoCancel);
    EXPECT_EQ(dialogs->shown[0].text.rfind("fire", 0), 0u);
    save.txtName.setCaption("");
    // An empty name disables OK instead of being refused with a message.
    EXPECT_FALSE(save.cmdOk.isEnabled());
    save.txtName.setCaption("new one");
    save.cmdOk.click();
    EXPECT_EQ(save.tag(), "new one");
    EXPECT_EQ(dialogs->shown.size(), 3u) << "a new name asks nothing";
    save.cmdCancel.click();
    // Cancel clears any name a previous OK left in the tag.
    EXPECT_EQ(save.tag(), "");
    save.Unload();
}

// What the preview shows is what Open then applies: the file's colours over
// the main window's palette, whichever file was previewed before. A file
// that is no palette, or that cannot be read, shows no colours, says which
// it is, and cannot be opened.
TEST_F(PaletteFiles, ThePreviewShowsWhatOpenApplies)
{
    std::filesystem::create_directories(folder);
    const std::string header = "Brantel Dapplex Palette File made with version 1.6\r\n";
    std::array<std::uint32_t, 128> full{};
    for (std::uint32_t k = 0; k < 128; ++k)
        full[k] = 0x010101u * k + 5;
    ASSERT_TRUE(mainwindow::writePaletteFile(folder, "full", full, "Brantel Dapplex", 1, 6));
    // The third line is no colour value and does not count.
    spill(folder + "short.dxpal", header + " 11 \r\n 22 \r\n 99999999 \r\n 44 \r\n");
    spill(folder + "bad.dxpal", "Not a palette\r\n 5 \r\n");
    // gone.dxpal is present so the dialog lists it, and the callback deletes it before it is
    // selected.
    spill(folder + "gone.dxpal", header + " 1 \r\n");
    // A main palette unlike both the files and the blank preview colour, so cells a file leaves
    // alone can be recognised.
    for (int k = 0; k < 128; ++k)
        main->paletteModel().setColour(k, 0x800000u + std::uint32_t(k));
    std::array<std::uint32_t, 128> expected = main->paletteModel().colours();
    expected[0] = 11;
    expected[1] = 22;
    expected[3] = 44;

    // What the dialog displayed for one file: all swatches, whether OK was enabled, and how many
    // messages its selection raised.
    struct Shown {
        std::array<std::uint32_t, 128> swatches{};
        bool openable = false;
        std::size_t messages = 0;
    };
    std::map<std::string, Shown> shown;
    mainwindow::setPaletteFiles(std::make_unique<mainwindow::PaletteFileCommands>(
            [&](mainwindow::frmMainNew& owner, PaletteDialogMode) {
                mainwindow::frmPalette dialog;
                dialog.setParent(&owner, Qt::Dialog);
                dialog.SetupForOpen();
                std::filesystem::remove(folder + "gone.dxpal"); // after the listing
                for (const std::string name : {"full", "bad", "gone", "short"}) {
                    const std::size_t before = dialogs->shown.size();
                    // Rows are found by name because the listing order is the dialog's own.
                    for (int row = 0; row < dialog.lstPals.entryCount(); ++row)
                        if (dialog.lstPals.entry(row) == name)
                            dialog.lstPals.setListIndex(row);
                    Shown& s = shown[name];
                    for (int k = 0; k < 128; ++k)
                        s.swatches[std::size_t(k)] = dialog.picColor(k).backColour();
                    s.openable = dialog.cmdOk.isEnabled();
                    // Counts only the messages raised by this file's selection.
                    s.messages = dialogs->shown.size() - before;
                }
                dialog.cmdOk.click();
                const std::string name = dialog.tag();
                dialog.Unload();
                return name;
            }));
    main->cmdLoadPal->Click();

    EXPECT_EQ(shown["full"].swatches, full);
    // Short is previewed right after full and must show none of full's colours, only its own
    // values over the main palette.
    EXPECT_EQ(shown["short"].swatches, expected) << "cell 4 shows " << shown["short"].swatches[4];
    EXPECT_TRUE(shown["short"].openable);
    EXPECT_EQ(main->paletteModel().colours(), expected) << "Open applied what the preview showed";
    std::array<std::uint32_t, 128> blank;
    blank.fill(0xF0F0F0u);
    for (const char* name : {"bad", "gone"}) {
        EXPECT_EQ(shown[name].swatches, blank) << name;
        EXPECT_FALSE(shown[name].openable) << name;
        EXPECT_EQ(shown[name].messages, 1u) << name;
    }
    // Only bad and gone raise messages, one each, in selection order.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].text, dialogs->shown[0].title) << "the invalid palette's warning";
    EXPECT_NE(dialogs->shown[1].text.find("could not be read: gone"), std::string::npos) << dialogs->shown[1].text;
}

// ---- interface design mode

class DesignMode : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The extra lines add a commented old viewport, an indented viewport line and a tab-led
        // comment, none of which a rewrite may touch.
        writeInterface("Test", {"// viewport=1,2 was the old place", "  viewport=10,20", "\tcomment line"});
        interfaceFile = program / "Interfaces/Test/Interface.txt";
        std::string text = fileBytes(interfaceFile);
        // "viewport=200,30" is 15 characters; the standard line becomes viewport=10,20, the first
        // such line in the file, ahead of the indented copy.
        text.replace(text.find("viewport=200,30"), 15, "viewport=10,20");
        spill(interfaceFile, text);
        // Set before the window opens, so the designer window comes up with it.
        frame::InterfaceDesignMode = true;
        // The scripted pointer: each drag is counted and the element is moved straight to dropAt
        // instead of following the mouse.
        auto made = std::make_unique<mainwindow::InterfaceInfoDesigner>([this](QWidget& element) {
            ++drags;
            element.move(dropAt);
        });
        // A raw pointer is kept because ownership passes to setInterfaceDesigner.
        designer = made.get();
        mainwindow::setInterfaceDesigner(std::move(made));
        open("Test");
    }
    void TearDown() override
    {
        mainwindow::interfaceRewriteFault().disarm();
        // The main window is torn down before the designer is removed and design mode is switched
        // off.
        MainWindowTest::TearDown();
        mainwindow::setInterfaceDesigner(nullptr);
        frame::InterfaceDesignMode = false;
    }
    // Sends a press and a release at (1,1) with the given modifiers; the default is Shift alone.
    void shiftPress(QWidget& w, Qt::KeyboardModifiers mods = Qt::ShiftModifier)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(w.mapToGlobal(QPoint(1, 1))), Qt::LeftButton,
                          Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(w.mapToGlobal(QPoint(1, 1))),
                            Qt::LeftButton, Qt::NoButton, mods);
        QCoreApplication::sendEvent(&w, &release);
    }
    // Texts of the tree node's children for an element key, empty when no node has that key.
    std::vector<std::string> children(const std::string& key)
    {
        std::vector<std::string> texts;
        QTreeWidgetItem* node = designer->window()->nodeByKey(key);
        for (int c = 0; node && c < node->childCount(); ++c)
            texts.push_back(node->child(c)->text(0).toStdString());
        return texts;
    }
    mainwindow::frmInterfaceInfo& info() { return *designer->window(); }

    std::string interfaceFile;
    mainwindow::InterfaceInfoDesigner* designer = nullptr;
    QPoint dropAt{30, 40};
    int drags = 0;
};

TEST_F(DesignMode, TheTreeHoldsOneSortedNodePerElementWithItsValues)
{
    ASSERT_NE(designer->window(), nullptr);
    EXPECT_TRUE(info().isLoaded());
    EXPECT_EQ(info().parentWidget(), main.get());
    QTreeWidgetItem* root = info().TV->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "interface");
    // Six standard lines, five steps and thirteen buttons give 24 element nodes, sorted by name.
    EXPECT_EQ(root->childCount(), 24);
    EXPECT_EQ(root->child(0)->text(0), "addlogo");
    EXPECT_EQ(root->child(23)->text(0), "viewport");
    EXPECT_EQ(children("viewport"), (std::vector<std::string>{"X: 10", "Y: 20", "Width: 400", "Height: 300", "Visible: True"}));
    EXPECT_EQ(info().lblMouseX.caption(), "0");
    // A click on an element's child fills the hidden boxes from its element.
    QTreeWidgetItem* y = info().nodeByKey("viewport")->child(1);
    // The signal is emitted directly, as a click on the tree would emit it.
    emit info().TV->itemClicked(y, 0);
    EXPECT_EQ(info().txtX.caption(), "10");
    EXPECT_EQ(info().txtHeight.caption(), "300");
    EXPECT_TRUE(info().txtX.isHidden());
    emit info().TV->itemClicked(root, 0);
    // A click on the root, which is no element, empties the boxes.
    EXPECT_EQ(info().txtX.caption(), "");
    main->ShowDesignerCoordinates(5, 6);
    EXPECT_EQ(info().lblMouseX.caption(), "5");
    EXPECT_EQ(info().lblMouseY.caption(), "6");
}

TEST_F(DesignMode, ADragWithSaveRewritesTheViewportLineAndNothingElse)
{
    const std::string before = fileBytes(interfaceFile);
    shiftPress(*main->Viewport);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(fileBytes(interfaceFile), before) << "with Save unchecked only the tree changes";
    // The drop point (30,40) shows in the tree even though nothing was written.
    EXPECT_EQ(children("viewport")[0], "X: 30");
    EXPECT_EQ(children("viewport")[1], "Y: 40");

    info().chkSave.setValue(1);
    EXPECT_EQ(fileBytes(interfaceFile), before) << "checking Save writes nothing until the next drag";
    shiftPress(*main->Viewport);
    std::string expected = before;
    // find returns the first occurrence, the standard line, so only that one changes from 10,20 to
    // 30,40.
    expected.replace(expected.find("viewport=10,20"), 14, "viewport=30,40");
    EXPECT_EQ(fileBytes(interfaceFile), expected);
    // The indented duplicate and both comment lines survive with their exact spacing and line
    // ends.
    EXPECT_NE(expected.find("\r\n// viewport=1,2 was the old place\r\n  viewport=10,20\r\n\tcomment line\r\n"),
              std::string::npos);
    // No temporary file is left beside Interface.txt after the rewrite.
    EXPECT_FALSE(std::filesystem::exists(program / "Interfaces/Test/~Interface.txt"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(DesignMode, AFailedRewriteLeavesInterfaceTxtUnchangedAndTellsTheDesigner)
{
    info().chkSave.setValue(1);
    const std::string before = fileBytes(interfaceFile);
    // Every rewrite attempt fails while this fault is armed.
    mainwindow::interfaceRewriteFault().arm([](std::size_t) { return true; });
    shiftPress(*main->Viewport);
    EXPECT_EQ(fileBytes(interfaceFile), before);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text.find("Interface.txt"), std::string::npos);
}

TEST_F(DesignMode, PaletteAndButtonDragsKeepTheirOtherFieldsAndOnlyShiftAloneDrags)
{
    info().chkSave.setValue(1);
    // Shift together with Control is not a drag.
    shiftPress(main->picSkinnedButtons(8), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(drags, 0);
    // Button 8 is the one the fixture writes with ",showalways", so its rewritten line must keep
    // that field.
    shiftPress(main->picSkinnedButtons(8));
    shiftPress(main->picColor(37));
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(main->picColor(0).pos(), QPoint(30, 40));
    // The offset (6,5) between cells 0 and 17 matches the 6 and 5 on the colorpalette line, kept
    // after the move.
    EXPECT_EQ(main->picColor(17).pos(), QPoint(30 + 6, 40 + 5)) << "the whole palette moved with cell 0";
    const std::string text = fileBytes(interfaceFile);
    EXPECT_NE(text.find("\r\nclose=30,40,showalways\r\n"), std::string::npos);
    // Only the position fields change; the 6,5,16 and the trailing comma stay.
    EXPECT_NE(text.find("\r\ncolorpalette=30,40,6,5,16,\r\n"), std::string::npos);

    // Cleared while the designer is still installed, so only the flag stops the drag.
    frame::InterfaceDesignMode = false;
    shiftPress(*main->Viewport);
    EXPECT_EQ(drags, 2) << "no drag outside design mode";
}

TEST_F(DesignMode, TheLastDraggedElementIsRememberedByItsTagOverAnewShowing)
{
    shiftPress(main->picSkinnedSteps(2));
    // Step index 2 is remembered by its tag, "step3".
    EXPECT_EQ(designer->lastEditTag(), "step3");
    // A new main window with new elements; the old widgets are gone.
    main->Unload();
    main.reset();
    // Deferred deletes are run so the old window is really gone, and the designer window with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(designer->window(), nullptr);
    open("Test");
    ASSERT_NE(designer->window(), nullptr);
    // The widget is moved directly, not dragged, so nothing calls the drag callback.
    main->picSkinnedSteps(2).move(70, 80);
    QEventLoop wait;
    // Runs the event loop for 700 ms so any timed refresh of the tree can happen before it is
    // checked.
    QTimer::singleShot(700, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(children("step3")[0], "X: 70");
    EXPECT_EQ(children("step3")[1], "Y: 80");
}

} // namespace
