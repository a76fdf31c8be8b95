// The skinned buttons and step panels: their frames under the pointer, the
// command of each button by its tag, the current step and the control group
// that each step shows.
//
// Frames are bands of an element's picture, one element wide: a button
// shows frame 0 normally, 1 under the pointer and 2 while pressed; a step
// panel 0, 1 under the pointer, 2 while pressed or current. An element
// without a picture draws nothing and still runs its command. The pointer
// leaving an element is seen through its leave event.
#include "mainwindow/frmMainNew.h"

#include "mainwindow/InterfaceDesigner.h"
#include "mainwindow/LayerDialogs.h"

#include "document/frmDocument.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/help/ProgramHelp.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/windowtools/mdlOnTop.h"

#include "window/Dialogs.h"
#include "window/InputCodes.h"

#include "host/Text.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace mainwindow {

namespace {

// Drives the skinned buttons and step panels. Mouse handlers choose which frame of an element's
// picture to paint, button tags map to commands, and the current step decides which control group
// is shown. CurrentStep is shared state: stepClick and cellClick set it, and RenderSkinnedStep
// reads it to paint the current panel pressed and show only that step's controls. These constants
// are the button indices that the Show methods toggle.
constexpr int kCreate = 0, kOpen = 1, kAddText = 2, kUndo = 3, kRedo = 4, kFill = 5, kAddLogo = 6, kSwap = 10,
              kDefault = 11;

// Bounds are inclusive, so a point exactly on the right or bottom edge counts as inside.
bool inside(const QWidget& w, float x, float y)
{
    return x >= 0 && y >= 0 && x <= w.width() && y <= w.height();
}

// Raised even when being hidden, so the element is already above its neighbours when it is later
// shown.
void showRaised(QWidget& w, bool visible)
{
    w.setVisible(visible);
    w.raise();
}

} // namespace

// Copies one band of the picture onto the element. The band width is the element's width, so frame
// 2 of a 40-pixel-wide button is picture columns 80 to 120.
void frmMainNew::drawFrame(window::PictureBox& element, int frame)
{
    const window::Picture& picture = element.picture();
    if (picture.empty())
        return;
    const int w = element.width(), h = picture.height();
    element.paintPicture(picture, {0, 0, w, h}, {frame * w, 0, frame * w + w, h});
}

bool frmMainNew::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        // A button goes back to frame 0 on leave only when no mouse button is held, so a press
        // dragged outside keeps its pressed look. A step panel is repainted by its state instead,
        // which keeps the current step pressed.
        for (int i = 0; i < kButtonCount; ++i)
            if (watched == &button(i) && !QApplication::mouseButtons())
                drawFrame(button(i), 0);
        for (int i = 0; i < kStepCount; ++i)
            if (watched == &step(i))
                RenderSkinnedStep(i);
    }
    return Form::eventFilter(watched, event);
}

// ---- buttons

void frmMainNew::buttonMouseDown(int index, int button, int shift)
{
    // Only the left button presses. A designer drag, when wanted, starts before the pressed frame
    // is drawn.
    if (button != window::kLeftButton)
        return;
    if (designerDragWanted(button, shift))
        installedInterfaceDesigner()->BeginDesignerDrag(*this, this->button(index));
    drawFrame(this->button(index), 2);
}

void frmMainNew::buttonMouseMove(int index, int button, float x, float y)
{
    window::PictureBox& b = this->button(index);
    // A zero button means none is held: the hover frame is shown inside and the normal frame
    // outside.
    if (button == 0)
        drawFrame(b, inside(b, x, y) ? 1 : 0);
    else if ((button & window::kLeftButton) && !inside(b, x, y))
        drawFrame(b, 2);
}

void frmMainNew::buttonMouseUp(int index, int button)
{
    drawFrame(this->button(index), 0);
    // Only the fill button acts on release here. The tag comparison ignores ASCII case and passes
    // along which mouse button was released.
    if (host::asciiEqualNoCase(this->button(index).tag(), "fill"))
        fillQuestion(button);
}

void frmMainNew::fillQuestion(int button)
{
    // Only the two colour buttons carry a colour: another button asks
    // nothing, so the undo history is never wiped for nothing.
    if (!ActiveForm || (button != window::kLeftButton && button != window::kRightButton))
        return;
    const window::MessageAnswer answer = window::dialogs().messageBox(
        {frame::localisedText("FillCannotBeUndone", "frmMainNew"), frame::localisedText("NotUndoable", "frmMainNew"), window::MessageButtons::YesNo,
         window::MessageIcon::Question});
    update();
    // The active document is checked again after the modal question, before it is used.
    if (answer != window::MessageAnswer::Yes || !ActiveForm)
        return;
    // A refused fill changed nothing: the paints before it can still be
    // undone.
    if (ActiveForm->ColourizeAllViews(button == window::kLeftButton ? primaryColour() : secondaryColour()))
        ActiveForm->lstUndoRedoCache().clear();
}

void frmMainNew::runButtonCommand(const std::string& tag)
{
    // Tags are compared exactly, in lower case, and an unknown tag does nothing. Fill is not in
    // this list; buttonMouseUp handles it because it needs the mouse button.
    if (tag == "create")
        CreateNew();
    else if (tag == "open")
        OpenExistingSkin();
    else if (tag == "addtext")
        AddText();
    else if (tag == "undo")
        UndoLastCommand();
    else if (tag == "redo")
        RedoLastCommand();
    else if (tag == "addlogo")
        AddLogo();
    else if (tag == "save")
        SaveSkin();
    else if (tag == "close")
        Unload(window::UnloadMode::FormCode);
    else if (tag == "hide")
        showMinimized();
    else if (tag == "swap") {
        // Held aside so the swap does not read the primary colour after it has been overwritten.
        const std::uint32_t primary = primaryColour();
        setPrimaryColour(secondaryColour());
        setSecondaryColour(primary);
    } else if (tag == "default") {
        setPrimaryColour(kBlack);
        setSecondaryColour(kWhite);
    } else if (tag == "help") {
        // When on top is checked, the window is taken off top before help is shown.
        if (cmdOnTop->checked())
            frame::SetOnTop(*this, false, true);
        frame::ShowProgramHelp();
    }
}

// Does nothing without an active document. The step is set without repainting the panels.
// ActiveForm is tested again after the dialog, before the views are repainted.
void frmMainNew::AddText()
{
    if (!ActiveForm)
        return;
    CurrentStep = document::StepTextLayers;
    ActiveForm->LastFontLayer = nullptr;
    if (auto& dialogs = installedLayerDialogs())
        dialogs->addText(*this);
    if (ActiveForm)
        ActiveForm->RepaintAllViews();
}

void frmMainNew::AddLogo()
{
    if (!ActiveForm)
        return;
    CurrentStep = document::StepLogoLayers;
    ActiveForm->LastImageLayer = nullptr;
    if (auto& dialogs = installedLayerDialogs())
        dialogs->addLogo(*this);
    if (ActiveForm)
        ActiveForm->RepaintAllViews();
}

// ---- steps

void frmMainNew::RenderAllSkinnedSteps()
{
    for (int i = 0; i < kStepCount; ++i)
        RenderSkinnedStep(i);
}

// Hidden or pictureless panels draw nothing and leave the control groups alone. A panel that is
// not current shows frame 0; the current one shows frame 2, and its tag picks the group to show.
// step1 gives create/open, step2 paint, step3 text, step4 logo; step5 gives group 0, which hides
// all four. Any other tag changes no group.
void frmMainNew::RenderSkinnedStep(int index)
{
    window::PictureBox& panel = step(index);
    if (panel.isHidden() || panel.picture().empty())
        return;
    if (index != CurrentStep) {
        drawFrame(panel, 0);
        return;
    }
    drawFrame(panel, 2);
    const std::string tag = host::asciiLowered(panel.tag());
    const int group = tag == "step1" ? 1 : tag == "step2" ? 2 : tag == "step3" ? 3 : tag == "step4" ? 4 : tag == "step5" ? 0 : -1;
    if (group < 0)
        return;
    ShowCreateOpenButtons(group == 1);
    ShowPaintControls(group == 2);
    ShowTextControls(group == 3);
    ShowLogoControls(group == 4);
}

void frmMainNew::ShowCreateOpenButtons(bool visible)
{
    // Hiding is skipped when step 0's panel is itself hidden, so a skin without that step keeps
    // these buttons as laid out; the other Show methods follow the same rule with their own step.
    if (!visible && step(0).isHidden())
        return;
    showRaised(button(kCreate), visible);
    showRaised(button(kOpen), visible);
}

void frmMainNew::ShowPaintControls(bool visible)
{
    if (!visible && step(1).isHidden())
        return;
    for (window::PictureBox* cell : picColor.members()) {
        cell->raise();
        // setVisible is called only when the state differs from the wanted one.
        if (cell->isHidden() == visible)
            cell->setVisible(visible);
    }
    showRaised(*picBackColor, visible);
    showRaised(*picForeColor, visible);
    for (int b : {kUndo, kRedo, kFill, kSwap, kDefault})
        showRaised(button(b), visible);
}

void frmMainNew::ShowTextControls(bool visible)
{
    if (!visible && step(2).isHidden())
        return;
    showRaised(button(kAddText), visible);
}

void frmMainNew::ShowLogoControls(bool visible)
{
    if (!visible && step(3).isHidden())
        return;
    showRaised(button(kAddLogo), visible);
}

void frmMainNew::DoStepAction(const std::string& tag)
{
    const std::string t = host::asciiLowered(tag);
    if (t == "step3")
        AddText();
    else if (t == "step4")
        AddLogo();
    else if (t == "step5")
        SaveSkin();
}

// The current panel stays pressed. With no button held, a pointer outside repaints the panel by
// its state, and the hover frame needs both the event point and the live cursor position inside.
void frmMainNew::stepMouseMove(int index, int button, float x, float y)
{
    window::PictureBox& panel = step(index);
    if (panel.picture().empty() || index == CurrentStep)
        return;
    const QPoint at = panel.mapFromGlobal(QCursor::pos());
    const bool cursorInside = inside(panel, float(at.x()), float(at.y()));
    if (button == 0) {
        if (!inside(panel, x, y))
            RenderSkinnedStep(index);
        else if (cursorInside)
            drawFrame(panel, 1);
    } else if ((button & window::kLeftButton) && inside(panel, x, y)) {
        drawFrame(panel, 2);
    }
}

// Clicking the step that is already current skips the repaint but still runs its action, so
// clicking step3 again starts another text layer.
void frmMainNew::stepClick(int index)
{
    if (index != CurrentStep) {
        CurrentStep = std::int16_t(index);
        RenderAllSkinnedSteps();
    }
    DoStepAction(step(index).tag());
}

} // namespace mainwindow
