// The main window: the skinned, borderless window the user works in. It is
// laid out from an interface folder ("Interface.txt" and its bitmaps), hosts
// the one open document in its viewport and scrolls it, runs the commands of
// its skinned buttons and step panels, and keeps the palette with the two
// colour swatches the document paints with.
//
// The open skin's state (its game, folders, KUIDs, name, "saved" flag and
// layer lists) is a model of its own, skin(), owned here beside the open
// document: the document, the dialogs and the skin-project roads work on
// it. The few public variables are the window's own (program folder,
// interface, step, open document); folder paths end with "/". The document
// reaches the window through documentHost(). The palette's colours live in a
// model of their own (PaletteModel): the cells only show them, so a cell that
// was never created is never read, and the stored palette is written back
// only after a layout has restored it. The commands of the skin projects, the
// layer dialogs, the palette files and interface design go through the seams
// that the executable installs (SkinProjectRoads, LayerDialogs, PaletteFiles,
// InterfaceDesigner).
#pragma once

#include "mainwindow/core/InterfaceFile.h"
#include "mainwindow/core/PaletteModel.h"
#include "mainwindow/SkinProjectRoads.h"

#include "document/DocumentHost.h"
#include "document/core/OpenSkin.h"

#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/PictureBox.h"
#include "window/StandardControls.h"

#include <cstdint>
#include <memory>
#include <string>

namespace document {
class frmDocument;
}

namespace mainwindow {

// The colour chooser of the main window, which the text designer uses too:
// it starts from `Color` and leaves it unchanged when cancelled.
struct ColourDialog {
    std::uint32_t Color = 0;
    int Flags = 0;
    // False when the user cancelled.
    bool ShowColor();
};

// The bitmaps of the interface folder being applied (frmMainNewSkin.cpp).
class InterfaceBitmaps;

class frmMainNew : public window::Form {
    Q_OBJECT
public:
    frmMainNew();
    ~frmMainNew() override;

    // ---- the window's state, read by the other windows
    std::string AppPath;
    std::string CurrentInterfaceName;
    std::int16_t CurrentStep = 0;
    window::Control* lastEditObject = nullptr;
    document::frmDocument* ActiveForm = nullptr;

    // The open skin.
    document::OpenSkin& skin() { return skin_; }

    // ---- elements
    window::ControlArray<window::PictureBox> picSkinnedButtons;
    window::ControlArray<window::PictureBox> picSkinnedSteps;
    window::ControlArray<window::PictureBox> picColor;
    window::PictureBox* picForeColor;
    window::PictureBox* picBackColor;
    window::PictureBox* picTopSide;
    window::PictureBox* tbFlood;
    window::PictureBox* Viewport;
    window::ScrollBar* HScroll1;
    window::ScrollBar* VScroll1;
    window::MenuItem* mnuPopup;
    window::MenuItem* cmdOnTop;
    window::MenuItem* cmdReturn;
    window::MenuItem* mnuColors;
    window::MenuItem* cmdLoadPal;
    window::MenuItem* cmdSavePal;
    window::MenuItem* cmdResetPal;
    ColourDialog CD;

    // ---- the interface
    // Applies the interface of that folder name under AppPath + "Interfaces/".
    void Skin(const std::string& skinname);
    std::string interfaceFolder(const std::string& skinname) const;

    // ---- steps and buttons
    void RenderAllSkinnedSteps();
    void RenderSkinnedStep(int index);
    void ShowCreateOpenButtons(bool visible);
    void ShowPaintControls(bool visible);
    void ShowTextControls(bool visible);
    void ShowLogoControls(bool visible);
    void DoStepAction(const std::string& tag);
    // The command of a button by its tag, as a click runs it.
    void runButtonCommand(const std::string& tag);
    void AddText();
    void AddLogo();
    void UndoLastCommand();
    void RedoLastCommand();
    // The question of the "fill" button for a released mouse button.
    void fillQuestion(int button);

    // ---- the skin-project roads (through their seam)
    void SaveSkin();
    void CreateNew();
    void OpenExistingSkin();
    // Offers to save the open document's changes and closes it; Cancelled
    // when it stays.
    RoadResult AskSaveChanges();

    // ---- the document
    void CreateNewFromTemplate(const std::string& SkinFolder, const std::string& TemplateFolderName);
    // Closes the open document (none: nothing) and hides the scroll bars.
    void CloseDocument();
    void ScrollViews();
    int documentCount() const { return DocumentCount; }
    document::DocumentHost& documentHost();

    // ---- palette and swatches
    void LayoutColorPalette(const std::string& paletteLine, double x, double y);
    void SetDefaultPalette();
    void DrawPrimaryMarker(int cell);
    void DrawSecondaryMarker(int cell);
    void ShowDesignerCoordinates(int x, int y);
    PaletteModel& paletteModel() { return palette_; }
    // Shows the model's colour in an existing cell, clearing its marks.
    void showCellColour(int cell);
    std::uint32_t primaryColour() const { return picForeColor->backColour(); }
    std::uint32_t secondaryColour() const { return picBackColor->backColour(); }
    void setPrimaryColour(std::uint32_t colour) { picForeColor->setBackColour(colour); }
    void setSecondaryColour(std::uint32_t colour) { picBackColor->setBackColour(colour); }
    int primaryColorIndex() const { return PrimaryColorIndex; }
    int secondaryColorIndex() const { return SecondaryColorIndex; }

    // ---- window commands
    void toggleAlwaysOnTop();
    void ReturnToInterfaceSelector();

protected:
    void onLoad() override;
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;
    void onUnload(bool& cancel) override;
    void onActivate() override;
    void onKeyDown(int& keyCode, int shift) override;
    void onKeyUp(int& keyCode, int shift) override;
    void onKeyPress(int& keyAscii) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Host;

    void makeElements();
    void restoreBuiltInLayout();
    void applyInterfaceLine(InterfaceBitmaps& bitmaps, const InterfaceLine& line);
    void SkinStep(InterfaceBitmaps& bitmaps, int index, const std::string& value);
    void SkinButton(InterfaceBitmaps& bitmaps, int index, const std::string& value);
    void fitScrollBars();
    void refuseInterface();
    void restoreSwatchesAndOnTop();
    void savePaletteSettings();
    void connectPaletteMenu();
    void drawFrame(window::PictureBox& element, int frame);
    void drawMark(int cell, bool primary);
    void setViewPointers(int pointer);
    window::PictureBox& makeCell(int index);
    window::PictureBox& button(int index) const { return picSkinnedButtons(index); }
    window::PictureBox& step(int index) const { return picSkinnedSteps(index); }

    void buttonMouseDown(int index, int button, int shift);
    void buttonMouseMove(int index, int button, float x, float y);
    void buttonMouseUp(int index, int button);
    void stepMouseMove(int index, int button, float x, float y);
    void stepClick(int index);
    void cellMouseUp(int index, int button);
    void cellClick();
    void cellDblClick(int index);
    void cellMouseDown(int index, int button, int shift);
    void swatchDblClick(window::PictureBox& swatch);
    void titleMouseDown(int button, int shift);
    void titleMouseMove(int button);
    void titleMouseUp(int button);
    bool designerDragWanted(int button, int shift) const;

    std::unique_ptr<Host> host_;
    document::OpenSkin skin_;
    PaletteModel palette_;
    std::int16_t PrimaryColorIndex = 0;
    std::int16_t SecondaryColorIndex = 0;
    std::string LastPaletteSpec;
    std::int32_t DocumentCount = 0;
    window::Picture background_;
    bool manualDrag_ = false;
    QPoint dragOffset_;
};

// The one program-wide main window; null until the launcher made it.
frmMainNew* MainWindow();
// Makes the main window when none exists and returns it.
frmMainNew& createMainWindow();
// Destroys it (tests, and the end of the program).
void destroyMainWindow();

// Shows the interface chooser again, listing the interfaces even when it is
// set to load the last one at once: it sets the chooser's ForceShow and shows
// it, with a list built afresh. With one interface that fits, the chooser
// continues by itself as at start-up: the main window opens again.
void returnToInterfaceSelector();

} // namespace mainwindow
