// The main window offscreen: the layout from an interface, the frames of
// buttons and steps, a refused interface, the palette and its settings, the
// fill question, keys inside the hosted document and scrolling.
#include "MainWindowFixture.h"

#include "document/frmDocument.h"

#include "frame/state/ProgramState.h"
#include "window/InputCodes.h"
#include "window/Settings.h"
#include "window/WindowState.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace {

using namespace mainwindow_test;
using mainwindow::frmMainNew;

// The held buttons are NoButton on a release and the given button otherwise. The event goes
// straight to the widget at local point `at`, with the global position mapped from it.
void mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint at = {2, 2},
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(&w, &event);
}

// A press then a release of one button at (2, 2).
void click(QWidget& w, Qt::MouseButton button)
{
    mouse(w, QEvent::MouseButtonPress, button);
    mouse(w, QEvent::MouseButtonRelease, button);
}

// Unlike the commands test, this sends both the press and the release to the given widget.
void key(QWidget& w, Qt::Key k, Qt::KeyboardModifiers mods, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QCoreApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QCoreApplication::sendEvent(&w, &release);
}

std::string stored(const std::string& key)
{
    return window::getSetting("Brantel Dapplex", "Palette", key, "<none>");
}

TEST_F(MainWindowTest, InterfaceLaysTheWindowOutAndFramesFollowThePointer)
{
    // Four lines are checked: undo gets a place and "hidealways", a line starting with spaces and
    // "//" is skipped, a line starting with a tab is skipped, and openfile places button 1.
    writeInterface("Test", {"undo=1,2,hidealways", "   // fill=1,1", "\tredo=3,3", "openfile=70,110"});
    open("Test");
    // The fixture's interface gives 640 x 480 and no caption bar.
    EXPECT_EQ(main->size(), QSize(640, 480));
    EXPECT_FALSE(window::hasCaptionBar(*main));
    EXPECT_EQ(main->Viewport->geometry(), QRect(200, 30, 400, 300));
    EXPECT_EQ(main->HScroll1->geometry().bottom(), 299);
    EXPECT_EQ(main->tbFlood->geometry(), QRect(300, 4, 100, 10));
    EXPECT_EQ(main->picSkinnedSteps(0).geometry(), QRect(10, 30, 40, 30)) << "a third of the step bitmap";
    EXPECT_EQ(main->picSkinnedButtons(1).geometry(), QRect(70, 110, 8, 6)) << "openfile= is the open button's line";
    EXPECT_EQ(main->picSkinnedButtons(4).geometry().topLeft(), QPoint(100, 100)) << "a tab line is no line";
    // Palette cell 17 is expected at (16, 205), 6 x 5.
    EXPECT_EQ(main->picColor(17).geometry(), QRect(16, 205, 6, 5));
    EXPECT_EQ(main->picForeColor->geometry(), QRect(30, 240, 20, 20));

    // Step 1 is current: frame 2; the others frame 0; its group is shown.
    EXPECT_EQ(pixelOf(main->picSkinnedSteps(0), 5, 5), stepFrame(0, 2));
    EXPECT_EQ(pixelOf(main->picSkinnedSteps(1), 5, 5), stepFrame(1, 0));
    EXPECT_FALSE(main->picSkinnedButtons(0).isHidden());
    EXPECT_TRUE(main->picSkinnedButtons(3).isHidden()) << "undo belongs to step 2";
    EXPECT_FALSE(main->picSkinnedButtons(8).isHidden()) << "close is shown always";

    window::PictureBox& close = main->picSkinnedButtons(8);
    // A move inside the button shows frame 1; a move to x = 30, beyond its width, returns it to
    // frame 0.
    mouse(close, QEvent::MouseMove, Qt::NoButton, {3, 3});
    EXPECT_EQ(pixelOf(close, 1, 1), buttonFrame(8, 1));
    mouse(close, QEvent::MouseMove, Qt::NoButton, {30, 3});
    EXPECT_EQ(pixelOf(close, 1, 1), buttonFrame(8, 0));
    window::PictureBox& hide = main->picSkinnedButtons(9);
    // A press shows frame 2. A release of another button (right) still returns the button to frame
    // 0.
    mouse(hide, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(pixelOf(hide, 1, 1), buttonFrame(9, 2));
    mouse(hide, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(pixelOf(hide, 1, 1), buttonFrame(9, 0));

    // A click on step 2 makes it current and shows the paint group.
    click(main->picSkinnedSteps(1), Qt::LeftButton);
    // Step index 1 is current after the click; the left click is what makes it current.
    EXPECT_EQ(main->CurrentStep, 1);
    EXPECT_EQ(pixelOf(main->picSkinnedSteps(1), 5, 5), stepFrame(1, 2));
    EXPECT_EQ(pixelOf(main->picSkinnedSteps(0), 5, 5), stepFrame(0, 0));
    EXPECT_FALSE(main->picSkinnedButtons(3).isHidden());
    EXPECT_FALSE(main->picColor(127).isHidden());
    EXPECT_TRUE(main->picSkinnedButtons(0).isHidden());

    // Applying the same interface again places everything as the first time.
    const QRect before = main->picColor(127).geometry();
    main->Skin("Test");
    EXPECT_EQ(main->picColor(127).geometry(), before);
    EXPECT_EQ(main->picSkinnedSteps(0).geometry(), QRect(10, 30, 40, 30));
}

TEST_F(MainWindowTest, TheMainWindowOpensCentredOnTheScreen)
{
    writeInterface("Test", {});
    open("Test");
    // The window is moved to the corner first, so only Show itself can bring it to the centre.
    main->move(0, 0);
    main->Show();
    const QPoint centre = main->frameGeometry().center();
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within the few pixels of frame that the platform adds at the first show.
    EXPECT_LE((centre - screen).manhattanLength(), 6) << centre.x() << "," << centre.y();
}

TEST_F(MainWindowTest, AnElementWithoutItsBitmapKeepsItsSize)
{
    writeInterface("Test", {});
    // With help.bmp gone, button 12 has no bitmap. Its size must stay the same and non-zero across
    // two re-applications.
    std::filesystem::remove(program.path() + "Interfaces/Test/help.bmp");
    open("Test");
    const QSize size = main->picSkinnedButtons(12).size();
    main->Skin("Test");
    main->Skin("Test");
    EXPECT_EQ(main->picSkinnedButtons(12).size(), size);
    EXPECT_GT(size.width(), 0);
}

TEST_F(MainWindowTest, HostileSizesAndPlacesAreBoundedAndTheWindowStands)
{
    // Each value is far out of range: 1e300, -1e300 and 99999999.
    writeInterface("Test", {"resolution=99999999x300", "backcolor=99999999,-99999999,3,99999999,",
                            "forecolor=1e300,0,99999999,2,", "colorpalette=-1e300,7,99999999,1e300,1e300,",
                            "undo=1e300,-1e300"});
    open("Test");
    constexpr int most = mainwindow::kLargestInterfaceSide;
    // The width is clamped to kLargestInterfaceSide; the height of 300 is within range and kept.
    EXPECT_EQ(main->size(), QSize(most, 300));
    constexpr int swatch = mainwindow::kLargestSwatchSide;
    // Positions are clamped to plus or minus kLargestInterfaceSide, and a too-large side to
    // kLargestSwatchSide. The in-range 3 and 2 stay.
    EXPECT_EQ(main->picBackColor->geometry(), QRect(most, -most, 3, swatch));
    EXPECT_EQ(main->picForeColor->geometry(), QRect(most, 0, swatch, 2));
    constexpr int cell = mainwindow::kLargestPaletteCellSide;
    // Cell sides are clamped to kLargestPaletteCellSide. Cells stay in one row, x growing by one
    // cell each: cell 127 starts at -most + 127 * cell.
    EXPECT_EQ(main->picColor(0).geometry(), QRect(-most, 7, cell, cell));
    EXPECT_EQ(main->picColor(127).geometry(), QRect(-most + 127 * cell, 7, cell, cell)) << "128 cells in one row";
    // Undo's place is clamped the same way: 1e300 becomes most, -1e300 becomes -most.
    EXPECT_EQ(main->picSkinnedButtons(3).pos(), QPoint(most, -most));
}

TEST_F(MainWindowTest, ARefusedInterfaceLeavesAFramedWindowAndTheStoredPalette)
{
    // Palette values are stored beforehand so the check at the end can show the refused window
    // never overwrites them.
    window::saveSetting("Brantel Dapplex", "Palette", "Color1", "123");
    window::saveSetting("Brantel Dapplex", "Palette", "Color5", "456");
    // AlwaysLoad starts at "1" so that the reset to "0" can be seen.
    window::saveSetting("Brantel Dapplex", "Settings", "AlwaysLoad", "1");
    // The interface is written with version "1.7", which the program refuses.
    writeInterface("Old", {}, "1.7");
    open("Old");
    // Exactly one message is shown, and palette cells are not created.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text, "") << "a fallback text without a language file";
    EXPECT_FALSE(main->picColor.exists(1));
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Settings", "AlwaysLoad", ""), "0")
        << "the next start shows the chooser";

    // A caption across the window and a close button on it, drawn by the
    // window itself: no window manager is needed to see them.
    window::PictureBox& caption = *main->picTopSide;
    EXPECT_TRUE(caption.isVisibleTo(main.get()));
    EXPECT_EQ(caption.geometry(), QRect(0, 0, main->width(), caption.height()));
    EXPECT_NE(pixelOf(caption, 1, 1), pixelOf(*main->Viewport, 1, 1)) << "the strip stands out";
    EXPECT_EQ(pixelOf(caption, caption.width() - 1, 1), pixelOf(caption, 1, 1)) << "all along";
    window::PictureBox& close = main->picSkinnedButtons(8);
    ASSERT_TRUE(close.isVisibleTo(main.get()));
    EXPECT_FALSE(close.picture().empty());
    EXPECT_TRUE(caption.geometry().contains(close.geometry())) << "the close button sits on the caption";
    EXPECT_EQ(close.geometry().right(), main->width() - 1);
    // The colour before the pointer arrives, so that the hover frame can be seen to differ.
    const std::uint32_t up = pixelOf(close, 1, 1);
    mouse(close, QEvent::MouseMove, Qt::NoButton, {3, 3});
    EXPECT_NE(pixelOf(close, 1, 1), up) << "it answers the pointer like any skinned button";
    click(close, Qt::LeftButton);
    EXPECT_FALSE(main->isLoaded()) << "and closes the window";
    // Closing keeps Color1 and Color5 as stored and never writes Color0, so the refused window
    // saves no palette.
    EXPECT_EQ(stored("Color1"), "123");
    EXPECT_EQ(stored("Color5"), "456");
    EXPECT_EQ(stored("Color0"), "<none>");
}

TEST_F(MainWindowTest, PaletteSettingsRoundTripAndOnlyValidColoursAreTaken)
{
    writeInterface("Test", {});
    // 16777216 is 0x1000000, one above 0xFFFFFF, so it is out of range; 255 is valid and kept.
    window::saveSetting("Brantel Dapplex", "Palette", "Primary", "16777216");
    window::saveSetting("Brantel Dapplex", "Palette", "Secondary", "255");
    open("Test");
    EXPECT_EQ(main->primaryColour(), 0u) << "out of range: the built-in black";
    EXPECT_EQ(main->secondaryColour(), 255u);
    // The palette value of cell 0 shows as pixel 0xFF0000.
    EXPECT_EQ(pixelOf(main->picColor(0), 0, 0), 0xFF0000u) << "cell 0 red (a pixel)";

    // The queued answer is what the colour dialog returns. A double-click on cell 7 stores it
    // there and makes it primary.
    dialogs->colourAnswers.push_back(0x00123456u);
    mouse(main->picColor(7), QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(main->paletteModel().colour(7), 0x00123456u);
    EXPECT_EQ(main->primaryColour(), 0x00123456u);
    // A right click sets the secondary colour and its index, but does not change the step.
    click(main->picColor(9), Qt::RightButton);
    EXPECT_EQ(main->secondaryColour(), *main->paletteModel().colour(9));
    EXPECT_EQ(main->secondaryColorIndex(), 9);
    EXPECT_EQ(main->CurrentStep, 0) << "a right click is no click";
    // A left click on a cell moves to step 1 (the paint step).
    click(main->picColor(9), Qt::LeftButton);
    EXPECT_EQ(main->CurrentStep, 1);
    main->cmdOnTop->action().trigger();
    EXPECT_TRUE(window::isTopmost(*main));
    // Unload saves the palette cell, the secondary colour and "True" for OnTop.
    main->Unload();
    EXPECT_EQ(stored("Color7"), std::to_string(0x00123456u));
    EXPECT_EQ(stored("Secondary"), std::to_string(*main->paletteModel().colour(9)));
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Settings", "OnTop"), "True");

    // Opening again reads back the cell, its drawn pixel, the checked command and the topmost
    // state.
    open("Test");
    EXPECT_EQ(main->paletteModel().colour(7), 0x00123456u);
    EXPECT_EQ(pixelOf(main->picColor(7), 0, 0), host::fromColourValue(0x00123456u));
    EXPECT_TRUE(main->cmdOnTop->checked());
    EXPECT_TRUE(window::isTopmost(*main));
}

TEST_F(MainWindowTest, MarksOnTheSameCellShareTheirUpright)
{
    // Larger 24-pixel cells give room to see the two marks apart.
    writeInterface("Test", {"colorpalette=10,200,24,24,16,"});
    open("Test");
    // Both marks on cell 0: the upright at a third of the width vanishes,
    // the foot of the L and the arm of the r stay.
    window::PictureBox& cell = main->picColor(0);
    // 0x00FFFF is red XOR 0xFFFFFF, the colour of a mark drawn on a red cell.
    const std::uint32_t red = 0xFF0000u, inverted = 0x00FFFFu;
    EXPECT_EQ(pixelOf(cell, 8, 12), red) << "the shared upright";
    EXPECT_EQ(pixelOf(cell, 12, 20), inverted) << "the L's foot";
    click(main->picColor(3), Qt::LeftButton);
    // After a left click on cell 3 the primary mark moves there, drawn as the cell's colour XOR
    // 0xFFFFFF.
    EXPECT_EQ(pixelOf(main->picColor(3), 8, 12), host::fromColourValue(*main->paletteModel().colour(3)) ^ 0xFFFFFFu);
    EXPECT_EQ(pixelOf(cell, 12, 20), red) << "cell 0 keeps only the secondary mark";
    EXPECT_EQ(pixelOf(cell, 8, 12), inverted);
}

class HostedDocument : public MainWindowTest {
protected:
    // Each test in this fixture starts with "Test" open and a document made from the template,
    // whose views must have colour views built from the colour map.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeInterface("Test", {});
        writeSkin();
        open("Test");
        main->CreateNewFromTemplate(skin.path(), templ.path());
        ASSERT_TRUE(main->ActiveForm);
        ASSERT_TRUE(main->ActiveForm->ColourViewsFromColourMap());
    }
    // The working-image pixel of a view, with the byte above 0xFFFFFF dropped so that it compares
    // as RGB.
    std::uint32_t working(int view, int x, int y) const
    {
        return main->ActiveForm->views().views[std::size_t(view)].working->at(x, y) & 0xFFFFFF;
    }
    // Two paints at (10, 10) of the front view leave two undo entries. As the checks show,
    // LongToRGB(0x0000FF) stores pixel 0xFF0000 and LongToRGB(0x00FF00) stores 0x00FF00.
    void paintTwice()
    {
        auto& views = main->ActiveForm->views();
        views.paintRegion(document::ViewFront, 10, 10, document::LongToRGB(0x0000FF), nullptr);
        views.paintRegion(document::ViewFront, 10, 10, document::LongToRGB(0x00FF00), nullptr);
    }
};

TEST_F(HostedDocument, FillAsksForLeftAndRightReleasesOnly)
{
    paintTwice();
    main->setPrimaryColour(0x0000FF);   // red
    main->setSecondaryColour(0xFF0000); // blue
    window::PictureBox& fill = main->picSkinnedButtons(5);

    // A middle-button release asks nothing and keeps the history.
    mouse(fill, QEvent::MouseButtonRelease, Qt::MiddleButton);
    EXPECT_TRUE(dialogs->shown.empty()) << "another button asks nothing";
    EXPECT_FALSE(main->ActiveForm->lstUndoRedoCache().isEmpty());

    // Answering No to the Yes/No question fills nothing: the left view stays white and the history
    // stays.
    dialogs->answers.push_back(window::MessageAnswer::No);
    mouse(fill, QEvent::MouseButtonRelease, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].buttons, window::MessageButtons::YesNo);
    EXPECT_EQ(working(document::ViewLeft, 200, 10), 0xFFFFFFu);
    EXPECT_FALSE(main->ActiveForm->lstUndoRedoCache().isEmpty());

    dialogs->answers.push_back(window::MessageAnswer::Yes);
    // Yes on a right release fills with the secondary colour: value 0xFF0000 becomes pixel
    // 0x0000FF. The undo history is then cleared.
    mouse(fill, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(working(document::ViewLeft, 200, 10), 0x0000FFu) << "the secondary colour (blue) everywhere";
    EXPECT_TRUE(main->ActiveForm->lstUndoRedoCache().isEmpty());
}

// A template whose masks hold more colours than a colour map takes from a
// fill: the fill is refused with a message, and the paints before it can
// still be undone.
TEST_F(HostedDocument, AFillOfMoreColoursThanTheMapTakesIsRefusedAndTheHistoryStays)
{
    paintTwice();
    // A top view of a pixel a region, one region more than the map keeps.
    auto& top = main->ActiveForm->views().views[document::ViewTop];
    // The height is the entry limit divided by 1024, plus one row, so the image has room for one
    // more pixel than the limit. For example, a limit of 4096 gives 5 rows, 5120 pixels, room for
    // 4097.
    top.source = host::Image(1024, int(document::kMostFilledColourMapEntries / 1024 + 1), 0xFFFFFF);
    top.mask = host::Image(top.source->width, top.source->height);
    // The loop runs to the limit inclusive, giving each of limit + 1 pixels its own mask colour,
    // counting up from 0x400000.
    for (int i = 0; i <= int(document::kMostFilledColourMapEntries); ++i)
        top.mask->at(i % 1024, i / 1024) = std::uint32_t(0x400000 + i);
    // The working image starts as the source, and the view's rect covers the whole image.
    top.working = top.source;
    top.rect = document::Rect::of(*top.source);
    // The colour map entries are taken before the fill to show they are left as they were.
    const std::vector<std::string> entries = main->ActiveForm->lstColourMap().items();
    dialogs->answers.push_back(window::MessageAnswer::Yes);
    mouse(main->picSkinnedButtons(5), QEvent::MouseButtonRelease, Qt::LeftButton);
    // Two messages: the fill question, then the refusal.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_NE(dialogs->shown[1].text.find("the fill was not made"), std::string::npos) << dialogs->shown[1].text;
    EXPECT_EQ(dialogs->shown[1].icon, window::MessageIcon::Exclamation);
    EXPECT_EQ(main->ActiveForm->lstColourMap().items(), entries);
    EXPECT_EQ(working(document::ViewLeft, 200, 10), 0xFFFFFFu);
    // The history survives the refusal, so Ctrl+Z on the main window still takes back the second
    // paint.
    key(*main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(working(document::ViewFront, 10, 10), 0xFF0000u) << "the second paint was taken back";
}

TEST_F(HostedDocument, CtrlZInsideTheDocumentUndoesExactlyOnce)
{
    paintTwice();
    ASSERT_EQ(working(document::ViewFront, 10, 10), 0x00FF00u);
    // The key goes to a pane of the hosted document, which handles it; the
    // main window around it must not undo a second time.
    key(main->ActiveForm->pane(document::ViewFront), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(working(document::ViewFront, 10, 10), 0xFF0000u);
    key(*main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(working(document::ViewFront, 10, 10), 0xFFFFFFu);
    // Shift with Ctrl+Y is not redo, so the pixel stays white.
    key(*main, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(working(document::ViewFront, 10, 10), 0xFFFFFFu) << "Ctrl+Shift+Y is no redo";
    // The key release still carries Ctrl, so the pointer stays 99.
    EXPECT_EQ(main->ActiveForm->pane(0).MousePointer(), 99) << "Ctrl is still held as the key goes up";
    key(*main, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(main->ActiveForm->pane(0).MousePointer(), 2) << "back to the cross";
    key(*main, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(working(document::ViewFront, 10, 10), 0xFF0000u);
    // Space switches DrawTemplate on.
    key(*main, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(main->ActiveForm->DrawTemplate);
}

TEST_F(HostedDocument, ViewsScrollWithTheBars)
{
    EXPECT_EQ(main->ActiveForm->caption(), "Skin 1");
    EXPECT_EQ(main->ActiveForm->parentWidget(), main->Viewport);
    ASSERT_FALSE(main->HScroll1->isHidden());
    ASSERT_FALSE(main->VScroll1->isHidden());
    // The bar's minimum and starting value are both -8.
    EXPECT_EQ(main->HScroll1->minimum(), -8);
    EXPECT_EQ(main->HScroll1->value(), -8);
    // At the minimum the views' bounding box starts 16 pixels in.
    int left = 1 << 30;
    for (int i = 0; i < document::kViewCount; ++i)
        left = std::min(left, main->ActiveForm->paneBox(i).left);
    EXPECT_EQ(left, 240);
    // Moving from -8 to 20 is 28 steps and moves the boxes 840 pixels, from 240 to -600, which is
    // 30 pixels a step.
    main->HScroll1->setValue(20);
    left = 1 << 30;
    for (int i = 0; i < document::kViewCount; ++i)
        left = std::min(left, main->ActiveForm->paneBox(i).left);
    EXPECT_EQ(left, -600);

    // A document without a template still opens, and its caption number counts on to "Skin 2".
    main->CreateNewFromTemplate(skin.path(), "");
    EXPECT_EQ(main->ActiveForm->caption(), "Skin 2");
    // Closing leaves no active form and hides the scroll bar.
    main->CloseDocument();
    EXPECT_FALSE(main->ActiveForm);
    EXPECT_TRUE(main->HScroll1->isHidden());
    // With no document, the fill question and AddText do nothing and the step stays 0.
    main->fillQuestion(window::kLeftButton);
    main->AddText();
    EXPECT_EQ(main->CurrentStep, 0) << "nothing without a document";
}

} // namespace
