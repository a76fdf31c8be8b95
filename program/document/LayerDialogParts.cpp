// The layer dialogs' common parts.
#include "document/LayerDialogParts.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/windowtools/ProgramIcon.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/tooltips/cTooltips.h"
#include "frame/windowtools/mdlOnTop.h"

#include <QLayout>

namespace document {

// Only references to the dialog, its owner and its controls are kept, so all of them must outlive
// this object.
LayerDialogParts::LayerDialogParts(window::Form& dialog, LayerDialogOwner& owner, Controls controls,
                                   std::string cancelCaption)
    : dialog_(dialog), owner_(owner), controls_(controls), cancelCaption_(std::move(cancelCaption))
{
}

LayerDialogParts::~LayerDialogParts() = default;

void LayerDialogParts::setUpWindow(const std::string& caption)
{
    dialog_.setCaption(caption);
    // This call replaces all of the window's flags, so it has to come before the min/max hint is
    // cleared on the next line; in the other order the cleared hint would be overwritten.
    dialog_.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog_.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    dialog_.setDefaultButton(&controls_.ok);
    dialog_.setCancelButton(&controls_.cancel);
    dialog_.setStartUpPosition(window::StartUpPosition::CenterOwner);
}

void LayerDialogParts::setUpControls()
{
    controls_.cloneFrame.setCaption("Cloning Options");
    const char* options[] = {"None", "Clone In Position", "Clone to Opposite End"};
    for (int i = 0; i < 3; ++i)
        controls_.cloneOptions.Load(i).setCaption(options[i]);
    // Option 0 ("None") starts checked, so chosenCloneOption returns 0 until the user picks
    // another option.
    controls_.cloneOptions(0).setChecked(true);
    controls_.mirrorNote.setCaption("Mirroring is set only on Add");
    // The note stays hidden until startEdit swaps it in for the cloning frame.
    controls_.mirrorNote.setVisible(false);
    controls_.ok.setCaption("&Add");
    controls_.ok.setDefault(true);
    controls_.cancel.setCaption(cancelCaption_);
}

void LayerDialogParts::loadTexts()
{
    dialog_.setWindowIcon(frame::programIcon());
    frame::Localisation().LoadStringsForForm(dialog_);
    // These two captions are set after the form's strings are loaded, so they win over them; when
    // the language file has no "Cancel" line, the dialog's own caption (for example "&Close")
    // stays.
    controls_.cancel.setCaption(frame::localisedText("Cancel", "global", cancelCaption_));
    controls_.ok.setCaption(frame::localisedText("Add", "global", "&Add"));
}

void LayerDialogParts::finishLoad(const std::string& section,
                                  const std::vector<std::pair<window::Control*, std::string>>& tips)
{
    // Only when the owner has "Always on Top" ticked is the dialog put on top; otherwise it keeps
    // its normal place.
    if (owner_.alwaysOnTop())
        frame::SetOnTop(dialog_, true, false);
    // A new tooltip object is made at each load; assigning it to the unique_ptr destroys any
    // earlier one.
    tooltips_ = std::make_unique<frame::cTooltips>();
    tooltips_->Create(dialog_, frame::cTooltips::kBalloonStyle);
    for (const auto& [control, key] : tips)
        tooltips_->AddTool(*control, 256, frame::localisedText(key, section, ""));
    tooltips_->setMaxTipWidth(120);
    tooltips_->setTitle(std::string(frame::kProgramTitle) + " " + frame::localisedText("QuickTip", "global", "Quick tip"));
    tooltips_->setIcon(1);
    tooltips_->SetDelayTime(frame::cTooltips::kDelayAutoPop, 30000);
}

void LayerDialogParts::unload()
{
    // Resetting an already empty pointer does nothing, so calling unload twice does no harm.
    tooltips_.reset();
}

void LayerDialogParts::startAdd()
{
    // The dialog is loaded first, so the OK caption set during load is then replaced by the "Add"
    // caption below.
    dialog_.Load();
    mode_ = LayerDialogMode::Add;
    controls_.ok.setCaption(frame::localisedText("Add", "global", "&Add"));
    showCloneOptions(true);
}

void LayerDialogParts::startEdit()
{
    mode_ = LayerDialogMode::Edit;
    controls_.ok.setCaption(frame::localisedText("Save", "global", "&Save"));
    showCloneOptions(false);
}

int LayerDialogParts::chosenCloneOption() const
{
    for (int i = 0; i < 3; ++i)
        if (controls_.cloneOptions(i).isChecked())
            return i;
    // When no option is checked, 0 (none) is returned.
    return 0;
}

void LayerDialogParts::showCloneOptions(bool shown)
{
    controls_.cloneFrame.setVisible(shown);
    controls_.mirrorNote.setVisible(!shown);
    // The window takes the size of what it shows now.
    if (dialog_.layout())
        dialog_.layout()->activate();
    dialog_.adjustSize();
}

} // namespace document
