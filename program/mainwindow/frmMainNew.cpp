// The main window's life: its elements and built-in places, the load
// sequence, the close question and the unload, the keys, the title strip and
// its popup menu, Always on Top, and the one program-wide instance.
#include "mainwindow/frmMainNew.h"

#include "mainwindow/InterfaceDesigner.h"
#include "mainwindow/SkinProjectRoads.h"
#include "mainwindow/frmMainNewHost.h"
#include "mainwindow/core/ScrollArithmetic.h"

#include "document/frmDocument.h"

#include "frame/core/identity/ProgramIdentity.h"
#include "frame/chooser/frmIntro.h"
#include "frame/state/ProgramState.h"
#include "frame/windowtools/mdlFloodPctBar.h"
#include "frame/windowtools/mdlOnTop.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "frame/core/registry/mdlRegistry.h"

#include "window/Dialogs.h"
#include "window/InputCodes.h"
#include "window/MousePointer.h"
#include "window/Settings.h"
#include "window/Twips.h"
#include "window/WindowState.h"

#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace mainwindow {

namespace {

// Registry key read in onLoad from the local-machine root; its "Path" value becomes the game
// folder, and a missing value leaves TrainsPath empty rather than "/".
constexpr const char* kMalvekAppPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\malvek.exe";

// A built-in place in twips. placeAt turns each of its four values into pixels separately through
// px.
struct Place {
    int left, top, width, height; // twips
};

// Indexed like picSkinnedButtons, so entry i places button i. restoreBuiltInLayout uses these
// places, shows only buttons 0 and 1, and hides the rest until a skin shows them.
constexpr Place kButtonPlaces[kButtonCount] = {
    {1920, 1425, 1575, 1035}, {240, 1425, 1575, 1035}, {975, 6705, 1500, 810}, {1215, 5265, 750, 645},
    {1815, 5265, 705, 645},   {2415, 5145, 690, 810},  {1335, 8385, 900, 900}, {975, 10185, 1500, 810},
    {6855, 120, 345, 285},    {6135, 120, 390, 285},   {1335, 3945, 255, 285}, {975, 4305, 255, 285},
    {7320, 120, 390, 285}};
constexpr Place kStepPlaces[kStepCount] = {
    {120, 720, 3915, 1965}, {135, 2700, 3915, 3555}, {120, 6240, 3915, 1755}, {120, 7995, 3915, 1755},
    {135, 9750, 3915, 1755}};
// The place of palette cell 0, the only cell the built-in layout keeps.
constexpr Place kCellPlace{495, 3705, 180, 180};
constexpr Place kForePlace{615, 5025, 345, 360};
constexpr Place kBackPlace{735, 5385, 375, 375};
constexpr Place kTitlePlace{0, 0, 5790, 300};
constexpr Place kPercentPlace{120, 210, 5790, 300};
constexpr Place kViewportPlace{4200, 2880, 7695, 5415};
// The scroll bars are children of Viewport, so their places are inside it. The vertical bar's left
// 7440 plus width 255 gives 7695, the viewport's width. The horizontal bar's top 5160 plus 255
// gives 5415, its height.
constexpr Place kVScrollPlace{7440, 0, 255, 5175};
constexpr Place kHScrollPlace{0, 5160, 7455, 255};
constexpr int kWindowWidth = 16455, kWindowHeight = 11310;

// Every built-in place passes through here, so the layout follows the window layer's
// twips-per-pixel conversion.
int px(int twips)
{
    return window::pixelsFromTwips(twips);
}

void placeAt(window::Control& control, const Place& p)
{
    control.Move(px(p.left), px(p.top), px(p.width), px(p.height));
}

// Case-insensitive match, so the "True" that onUnload stores reads back as true; any other text,
// including empty, reads false.
bool readsTrue(const std::string& text)
{
    return host::asciiEqualNoCase(text, "true");
}

// A function-local static shared by MainWindow, createMainWindow and destroyMainWindow; it holds
// null until createMainWindow runs.
std::unique_ptr<frmMainNew>& instance()
{
    static std::unique_ptr<frmMainNew> main;
    return main;
}

} // namespace

// The chooser starts from Color. On cancel Color stays as it was. Otherwise only the low 24 bits
// are kept, so a result of 0xFF123456 is stored as 0x123456.
bool ColourDialog::ShowColor()
{
    const auto chosen = window::dialogs().chooseColour({Color, frame::kProgramTitle});
    if (!chosen)
        return false;
    Color = *chosen & 0xFFFFFFu;
    return true;
}

// Each control array gets a factory that makes a PictureBox on this form with its index.
// makeElements must run before SetFloodBox, because it creates tbFlood.
frmMainNew::frmMainNew()
    : window::Form("frmMainNew"),
      picSkinnedButtons([this](int i) { return new window::PictureBox(*this, "picSkinnedButtons", this, i); }),
      picSkinnedSteps([this](int i) { return new window::PictureBox(*this, "picSkinnedSteps", this, i); }),
      picColor([this](int i) { return new window::PictureBox(*this, "picColor", this, i); })
{
    setCaption(frame::kProgramTitle);
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setKeyPreview(true);
    setStartUpPosition(window::StartUpPosition::CenterScreen);
    setFocusPolicy(Qt::StrongFocus);
    makeElements();
    frame::SetFloodBox(tbFlood);
}

// Viewport is created before the scroll bars because it is their parent. restoreBuiltInLayout runs
// last, because it places and shows every element made here.
void frmMainNew::makeElements()
{
    picTopSide = new window::PictureBox(*this, "picTopSide", this);
    picTopSide->setTag("title");
    Viewport = new window::PictureBox(*this, "Viewport", this);
    Viewport->setTag("viewport");
    HScroll1 = new window::ScrollBar(*this, "HScroll1", Qt::Horizontal, Viewport);
    VScroll1 = new window::ScrollBar(*this, "VScroll1", Qt::Vertical, Viewport);
    // A value change scrolls the document's views only while the bar is shown and a document is
    // open. CreateNewFromTemplate blocks these signals while it resets the ranges.
    for (window::ScrollBar* bar : {HScroll1, VScroll1}) {
        bar->setPageStep(kScrollLargeChange);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
            if (!bar->isHidden() && ActiveForm)
                ScrollViews();
        });
    }
    tbFlood = new window::PictureBox(*this, "tbFlood", this);
    tbFlood->setTag("percentbar");
    picBackColor = new window::PictureBox(*this, "picBackColor", this);
    picBackColor->setTag("backcolor");
    picForeColor = new window::PictureBox(*this, "picForeColor", this);
    picForeColor->setTag("forecolor");

    // Step panel i takes tag kStepTags[i]. Releasing any mouse button re-renders the panel. In
    // design mode, a Shift+left press starts a designer drag and lowers the step, the title strip
    // and the viewport beneath their siblings.
    for (int i = 0; i < kStepCount; ++i) {
        window::PictureBox& s = picSkinnedSteps.Load(i);
        s.setTag(std::string(kStepTags[i]));
        s.installEventFilter(this);
        connect(&s.mouse(), &window::MouseEvents::MouseMove, this,
                [this, i](int b, int, float x, float y) { stepMouseMove(i, b, x, y); });
        connect(&s.mouse(), &window::MouseEvents::MouseUp, this, [this, i](int, int, float, float) { RenderSkinnedStep(i); });
        connect(&s.mouse(), &window::MouseEvents::MouseDown, this, [this, i](int b, int sh, float, float) {
            if (!designerDragWanted(b, sh))
                return;
            installedInterfaceDesigner()->BeginDesignerDrag(*this, step(i));
            step(i).lower();
            picTopSide->lower();
            Viewport->lower();
        });
        connect(&s.mouse(), &window::MouseEvents::Click, this, [this, i] { stepClick(i); });
    }
    // Button i takes tag kButtonTags[i]. A click runs the command named by that tag in ASCII lower
    // case, so a tag "Fill" runs "fill".
    for (int i = 0; i < kButtonCount; ++i) {
        window::PictureBox& b = picSkinnedButtons.Load(i);
        b.setTag(std::string(kButtonTags[i]));
        b.installEventFilter(this);
        connect(&b.mouse(), &window::MouseEvents::MouseDown, this,
                [this, i](int bt, int sh, float, float) { buttonMouseDown(i, bt, sh); });
        connect(&b.mouse(), &window::MouseEvents::MouseMove, this,
                [this, i](int bt, int, float x, float y) { buttonMouseMove(i, bt, x, y); });
        connect(&b.mouse(), &window::MouseEvents::MouseUp, this, [this, i](int bt, int, float, float) { buttonMouseUp(i, bt); });
        connect(&b.mouse(), &window::MouseEvents::Click, this,
                [this, i] { runButtonCommand(host::asciiLowered(button(i).tag())); });
    }
    makeCell(0);

    // Both swatches behave alike. A click selects the paint step, a right-button release pops up
    // the colours menu, and a Shift+left press in design mode starts a designer drag.
    for (window::PictureBox* swatch : {picForeColor, picBackColor}) {
        connect(&swatch->mouse(), &window::MouseEvents::Click, this, [this] { CurrentStep = document::StepPaint; });
        connect(&swatch->mouse(), &window::MouseEvents::DblClick, this, [this, swatch] { swatchDblClick(*swatch); });
        connect(&swatch->mouse(), &window::MouseEvents::MouseUp, this, [this](int b, int, float, float) {
            if (b == window::kRightButton)
                mnuColors->popup(QCursor::pos());
        });
        connect(&swatch->mouse(), &window::MouseEvents::MouseDown, this, [this, swatch](int b, int sh, float, float) {
            if (designerDragWanted(b, sh))
                installedInterfaceDesigner()->BeginDesignerDrag(*this, *swatch);
        });
        connect(&swatch->mouse(), &window::MouseEvents::MouseMove, this, [this, swatch](int, int, float x, float y) {
            // Converts to main-window coordinates: a swatch at x 41 with the pointer 5 pixels into
            // it reports x 46.
            ShowDesignerCoordinates(swatch->x() + int(x), swatch->y() + int(y));
        });
    }
    connect(&Viewport->mouse(), &window::MouseEvents::MouseDown, this, [this](int b, int sh, float, float) {
        if (!designerDragWanted(b, sh))
            return;
        installedInterfaceDesigner()->BeginDesignerDrag(*this, *Viewport);
        Viewport->lower();
    });
    // Same conversion as for the swatches: the viewport's own position is added to the pointer's.
    connect(&Viewport->mouse(), &window::MouseEvents::MouseMove, this, [this](int, int, float x, float y) {
        ShowDesignerCoordinates(Viewport->x() + int(x), Viewport->y() + int(y));
    });
    connect(&tbFlood->mouse(), &window::MouseEvents::MouseDown, this, [this](int b, int sh, float, float) {
        if (designerDragWanted(b, sh))
            installedInterfaceDesigner()->BeginDesignerDrag(*this, *tbFlood);
    });
    connect(&picTopSide->mouse(), &window::MouseEvents::MouseDown, this,
            [this](int b, int sh, float, float) { titleMouseDown(b, sh); });
    connect(&picTopSide->mouse(), &window::MouseEvents::MouseMove, this, [this](int b, int, float x, float y) {
        titleMouseMove(b);
        ShowDesignerCoordinates(int(x), int(y));
    });
    connect(&picTopSide->mouse(), &window::MouseEvents::MouseUp, this, [this](int b, int, float, float) { titleMouseUp(b); });

    // The title strip's right-click menu. Its check item holds the Always on Top state that
    // onUnload saves and restoreSwatchesAndOnTop reads back.
    mnuPopup = new window::MenuItem(*this, "mnuPopup");
    cmdOnTop = new window::MenuItem(*this, "cmdOnTop", mnuPopup);
    cmdOnTop->setCaption("&Always on Top");
    cmdOnTop->setChecked(false);
    auto* separator = new window::MenuItem(*this, "mnuSeparator", mnuPopup);
    separator->setCaption("-");
    cmdReturn = new window::MenuItem(*this, "cmdReturn", mnuPopup);
    cmdReturn->setCaption("&Return to Interface Selector");
    connect(cmdOnTop, &window::MenuItem::Click, this, [this] { toggleAlwaysOnTop(); });
    connect(cmdReturn, &window::MenuItem::Click, this, [this] { ReturnToInterfaceSelector(); });

    // The swatches' right-click menu. connectPaletteMenu wires its three commands.
    mnuColors = new window::MenuItem(*this, "mnuColors");
    cmdLoadPal = new window::MenuItem(*this, "cmdLoadPal", mnuColors);
    cmdLoadPal->setCaption("&Load Palette");
    cmdSavePal = new window::MenuItem(*this, "cmdSavePal", mnuColors);
    cmdSavePal->setCaption("&Save Palette");
    auto* colourSeparator = new window::MenuItem(*this, "mnuColorsSeparator", mnuColors);
    colourSeparator->setCaption("-");
    cmdResetPal = new window::MenuItem(*this, "cmdResetPal", mnuColors);
    cmdResetPal->setCaption("&Reset Palette to Default");
    connectPaletteMenu();

    restoreBuiltInLayout();
}

// Returns every element to the built-in layout before an interface is applied. Cells above 0 are
// unloaded, and the background is cleared so paintEvent fills with the window colour. The percent
// bar and both scroll bars start hidden.
void frmMainNew::restoreBuiltInLayout()
{
    resize(px(kWindowWidth), px(kWindowHeight));
    // Starts at 1: cell 0 was made by makeElements and is only moved back to its place.
    for (int i = 1; i < kPaletteCells; ++i)
        picColor.Unload(i);
    background_ = {};
    for (int i = 0; i < kButtonCount; ++i) {
        placeAt(button(i), kButtonPlaces[i]);
        button(i).setPicture({});
        button(i).setVisible(i <= 1);
    }
    for (int i = 0; i < kStepCount; ++i) {
        placeAt(step(i), kStepPlaces[i]);
        step(i).setPicture({});
        step(i).setVisible(true);
    }
    window::PictureBox& cell0 = picColor(0);
    placeAt(cell0, kCellPlace);
    cell0.setVisible(true);
    placeAt(*picForeColor, kForePlace);
    placeAt(*picBackColor, kBackPlace);
    picForeColor->setVisible(true);
    picBackColor->setVisible(true);
    placeAt(*picTopSide, kTitlePlace);
    picTopSide->setPicture({});
    picTopSide->setVisible(true);
    placeAt(*tbFlood, kPercentPlace);
    tbFlood->setPicture({});
    tbFlood->setVisible(false);
    placeAt(*Viewport, kViewportPlace);
    Viewport->setPicture({});
    Viewport->setVisible(true);
    placeAt(*VScroll1, kVScrollPlace);
    placeAt(*HScroll1, kHScrollPlace);
    HScroll1->setVisible(false);
    VScroll1->setVisible(false);
    picTopSide->lower();
}

// ---- load, close and unload

void frmMainNew::onLoad()
{
    frame::Localisation().LoadStringsForForm(*this);
    AppPath = host::withTrailingSlash(host::programFolder());
    // Read before restoreBuiltInLayout and Skin, so the game folder is known when the interface is
    // applied.
    const std::string game = frame::GetRegString(frame::RegistryRoot::LocalMachine, kMalvekAppPath, "Path");
    // No game folder means no game chosen, never the root folder.
    skin_.TrainsPath = host::withTrailingSlashUnlessEmpty(host::normalizeSeparators(game));
    CD.Flags = 3;
    skin_.clearLayers();
    CurrentStep = 0;
    restoreBuiltInLayout();
    // Cleared before Skin, so the cells are written back at unload only if this load's layout
    // restores the palette.
    palette_.restored = false;
    frame::SetFloodBox(tbFlood);
    Skin(CurrentInterfaceName);
    setMouseTracking(frame::InterfaceDesignMode);
    // The designer opens only after Skin has laid out the elements it lists.
    if (frame::InterfaceDesignMode && installedInterfaceDesigner())
        installedInterfaceDesigner()->open(*this);
    // Runs after Skin, so the stored swatch colours and markers replace whatever the layout left.
    restoreSwatchesAndOnTop();
}

void frmMainNew::restoreSwatchesAndOnTop()
{
    // The defaults "0" and "16777215" (0xFFFFFF) give black and white. A stored value that
    // colourFromSetting rejects also falls back to kBlack or kWhite.
    const std::vector<std::string> swatches =
        window::getSettings(frame::kProgramTitle, "Palette", {{"Primary", "0"}, {"Secondary", "16777215"}});
    setPrimaryColour(colourFromSetting(swatches[0]).value_or(kBlack));
    setSecondaryColour(colourFromSetting(swatches[1]).value_or(kWhite));
    showCellColour(PrimaryColorIndex);
    showCellColour(SecondaryColorIndex);
    DrawPrimaryMarker(PrimaryColorIndex);
    DrawSecondaryMarker(SecondaryColorIndex);
    cmdOnTop->setChecked(readsTrue(window::getSetting(frame::kProgramTitle, frame::kSettingsSection, "OnTop", "False")));
    if (cmdOnTop->checked())
        frame::SetOnTop(*this, true, false);
}

// A Cancelled answer to the save question keeps the window open; Done or a missing seam lets it
// close.
void frmMainNew::onQueryUnload(bool& cancel, window::UnloadMode)
{
    if (AskSaveChanges() == RoadResult::Cancelled)
        cancel = true;
}

// Closes the document, then unloads every other loaded form as owner-unloaded. It then stores
// Always on Top as "True" or "False" and saves the palette.
void frmMainNew::onUnload(bool&)
{
    skin_.clearLayers();
    CloseDocument();
    for (window::Form* form : window::Form::loadedForms())
        if (form != this)
            form->Unload(window::UnloadMode::FormOwner);
    window::saveSetting(frame::kProgramTitle, frame::kSettingsSection, "OnTop", cmdOnTop->checked() ? "True" : "False");
    savePaletteSettings();
}

void frmMainNew::savePaletteSettings()
{
    // The two swatch colours are always written; the cell colours are added after them only when
    // restored.
    std::vector<std::pair<std::string, std::string>> values = {{"Primary", colourSettingText(primaryColour())},
                                                                {"Secondary", colourSettingText(secondaryColour())}};
    // Colours that no layout restored are only the defaults: they never
    // replace the palette the user stored.
    if (palette_.restored)
        for (int i = 0; i < kPaletteCells; ++i)
            values.emplace_back(cellSettingKey(i), colourSettingText(*palette_.colour(i)));
    window::saveSettings(frame::kProgramTitle, "Palette", values);
}

// ---- the skin-project roads

void frmMainNew::SaveSkin()
{
    // With no seam installed, the three project commands do nothing and AskSaveChanges reports
    // Done.
    if (auto& roads = installedSkinProjectRoads())
        roads->SaveSkin(*this);
}

void frmMainNew::CreateNew()
{
    if (auto& roads = installedSkinProjectRoads())
        roads->CreateNew(*this);
}

void frmMainNew::OpenExistingSkin()
{
    if (auto& roads = installedSkinProjectRoads())
        roads->OpenExistingSkin(*this);
}

RoadResult frmMainNew::AskSaveChanges()
{
    if (auto& roads = installedSkinProjectRoads())
        return roads->AskSaveChanges(*this);
    return RoadResult::Done;
}

// ---- keys

void frmMainNew::setViewPointers(int pointer)
{
    // With no document open there are no panes. Otherwise each of the document::kViewCount panes
    // gets the same pointer.
    if (!ActiveForm)
        return;
    for (int i = 0; i < document::kViewCount; ++i)
        ActiveForm->pane(i).setMousePointer(pointer);
}

void frmMainNew::onKeyDown(int& keyCode, int shift)
{
    if (ActiveForm) {
        // The modifier mask must equal Ctrl exactly, so Ctrl+Shift+Z does not undo.
        if (keyCode == window::kKeyZ && shift == window::kCtrlMask)
            UndoLastCommand();
        else if (keyCode == window::kKeyY && shift == window::kCtrlMask)
            RedoLastCommand();
        // Any key pressed while Ctrl is held shows the custom pointer in the views and the arrow
        // on the window. onKeyUp puts the cross back once Ctrl is no longer held.
        if (shift & window::kCtrlMask) {
            setViewPointers(window::kCustomPointer);
            window::setMousePointer(*this, window::kArrowPointer);
        }
    }
    // F5 in design mode re-applies the current interface, then makes the designer re-read the
    // elements.
    if (frame::InterfaceDesignMode && keyCode == window::kKeyF5) {
        Skin(CurrentInterfaceName);
        if (auto& designer = installedInterfaceDesigner())
            designer->RefreshData(*this);
    }
}

void frmMainNew::onKeyUp(int&, int shift)
{
    if (ActiveForm && !(shift & window::kCtrlMask))
        setViewPointers(window::kCrossPointer);
}

void frmMainNew::onKeyPress(int& keyAscii)
{
    // Space toggles the document's template drawing and repaints every view.
    if (ActiveForm && keyAscii == window::kKeySpace) {
        ActiveForm->DrawTemplate = !ActiveForm->DrawTemplate;
        ActiveForm->RepaintAllViews();
    }
}

void frmMainNew::UndoLastCommand()
{
    if (ActiveForm)
        ActiveForm->UndoLastCommand();
}

void frmMainNew::RedoLastCommand()
{
    if (ActiveForm)
        ActiveForm->RedoLastCommand();
}

// ---- the title strip, the popup menu and Always on Top

void frmMainNew::titleMouseDown(int button, int shift)
{
    // designerDragWanted also requires the left button, so the same press continues below into the
    // window move.
    if (designerDragWanted(button, shift)) {
        installedInterfaceDesigner()->BeginDesignerDrag(*this, *picTopSide);
        picTopSide->lower();
    }
    if (button != window::kLeftButton)
        return;
    // The window system moves the window while the button is held; where it
    // offers no such move the strip follows the pointer itself.
    QWindow* handle = windowHandle();
    // startSystemMove returns false where the window system offers no move. The offset then keeps
    // the grab point: with the cursor at (500,300) and the window at (420,280) the offset is
    // (80,20), so the cursor at (600,350) puts the window at (520,330).
    manualDrag_ = !(handle && handle->startSystemMove());
    if (manualDrag_)
        dragOffset_ = QCursor::pos() - pos();
}

void frmMainNew::titleMouseMove(int button)
{
    // Acts only while a manual drag is running and the left button is held.
    if (manualDrag_ && (button & window::kLeftButton))
        move(QCursor::pos() - dragOffset_);
}

void frmMainNew::titleMouseUp(int button)
{
    // A left release ends any manual drag; a right release pops up the title menu at the cursor.
    if (button == window::kLeftButton)
        manualDrag_ = false;
    if (button == window::kRightButton)
        mnuPopup->popup(QCursor::pos());
}

void frmMainNew::toggleAlwaysOnTop()
{
    // The menu item's check mark has already turned when its click arrives.
    frame::SetOnTop(*this, cmdOnTop->checked(), true);
}

void frmMainNew::onActivate()
{
    // Only a window that lost its place on top is put back: re-applying the
    // state would activate it again and again.
    if (cmdOnTop->checked() && !window::isTopmost(*this))
        frame::SetOnTop(*this, true, true);
}

void frmMainNew::ReturnToInterfaceSelector()
{
    // This window's unload unloads the chooser too; until the chooser is
    // loaded again nothing is, and that moment must not end the program.
    window::HandOver toTheChooser;
    // Unload fails when the save question is cancelled; the window then stays and the chooser is
    // not shown.
    if (!Unload(window::UnloadMode::FormCode))
        return;
    returnToInterfaceSelector();
}

// Callers dereference installedInterfaceDesigner() after this returns true, which it does only
// with a designer installed. The modifiers must be Shift exactly.
bool frmMainNew::designerDragWanted(int button, int shift) const
{
    return frame::InterfaceDesignMode && button == window::kLeftButton && shift == window::kShiftMask &&
           installedInterfaceDesigner();
}

// Outside design mode, or with no designer, the position is dropped.
void frmMainNew::ShowDesignerCoordinates(int x, int y)
{
    if (frame::InterfaceDesignMode && installedInterfaceDesigner())
        installedInterfaceDesigner()->showCoordinates(x, y);
}

void frmMainNew::mouseMoveEvent(QMouseEvent* event)
{
    Form::mouseMoveEvent(event);
    // The event's position is already in the main window's coordinates, so no offset is added,
    // unlike the child elements' handlers.
    const QPoint at = event->position().toPoint();
    ShowDesignerCoordinates(at.x(), at.y());
}

void frmMainNew::paintEvent(QPaintEvent* event)
{
    Form::paintEvent(event);
    QPainter painter(this);
    // With no background picture, the window colour fills the whole window.
    if (background_.empty()) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    const host::Image& image = background_.image();
    // QImage wraps the pixel buffer without copying, 4 bytes per pixel; a width of 1097 gives rows
    // of 4388 bytes. The buffer belongs to background_, which outlives the draw.
    painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                                   image.width * 4, QImage::Format_RGB32));
}

// ---- the one instance

frmMainNew* MainWindow()
{
    return instance().get();
}

frmMainNew& createMainWindow()
{
    // Makes the window only once; later calls return the same window.
    if (!instance())
        instance() = std::make_unique<frmMainNew>();
    return *instance();
}

void destroyMainWindow()
{
    // Resetting runs the destructor, which closes any open document and clears the flood box;
    // MainWindow then returns null.
    instance().reset();
}

void returnToInterfaceSelector()
{
    frame::showInterfaceChooser(true);
}

} // namespace mainwindow
