// What the text designer and the logo library dialog have in common: a
// fixed-size dialog centred over the main window, with its OK button ("Add"
// or "Save") and its cancel button as the Return and Escape keys; the three
// cloning options, shown when a layer is added and replaced on edit by the
// note that mirroring is set only on add; the add or edit mode; and, at
// load, the program's icon, the language file's texts, the place on top
// when the main window has it, and the balloon tips of the quick help.
//
// The controls stay members of each dialog (they are made in the dialog's
// own order); this works on them through references.
#pragma once

#include "document/LayerDialogOwner.h"

#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/StandardControls.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frame {
class cTooltips;
}

namespace document {

class LayerDialogParts {
public:
    struct Controls {
        window::Frame& cloneFrame;
        window::ControlArray<window::OptionButton>& cloneOptions;
        window::Label& mirrorNote;
        window::CommandButton& ok;
        window::CommandButton& cancel;
    };

    // `cancelCaption` is the cancel button's own caption ("&Close" or
    // "&Cancel"), also the fallback of its localised text.
    LayerDialogParts(window::Form& dialog, LayerDialogOwner& owner, Controls controls, std::string cancelCaption);
    ~LayerDialogParts();

    // Made in the dialog's constructor: the window's frame and keys (before
    // the dialog's own controls) and the captions of the shared controls.
    void setUpWindow(const std::string& caption);
    void setUpControls();

    // Run in the dialog's Form_Load: the icon, the texts and captions first;
    // then, after the dialog's own load work, the place on top and the tips
    // of the window section `section`, each a control with its text key.
    void loadTexts();
    void finishLoad(const std::string& section, const std::vector<std::pair<window::Control*, std::string>>& tips);
    // Form_Unload: the tips go.
    void unload();

    // The dialog set up to add layers, or to change one.
    void startAdd();
    void startEdit();
    LayerDialogMode mode() const { return mode_; }

    // 0 none, 1 a clone in position, 2 a clone on the opposite end.
    int chosenCloneOption() const;

private:
    void showCloneOptions(bool shown);

    window::Form& dialog_;
    LayerDialogOwner& owner_;
    Controls controls_;
    std::string cancelCaption_;
    LayerDialogMode mode_ = LayerDialogMode::Add;
    std::unique_ptr<frame::cTooltips> tooltips_;
};

} // namespace document
