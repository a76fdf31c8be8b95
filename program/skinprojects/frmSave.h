// The save dialog: the product to save into, the skin name, company,
// origin and eras. Its save check makes sure the product is prepared for
// skins (offering the install when it is not, and testing again after it),
// that the name is a plain folder name, and that it is free or names a
// complete skin project that the user agrees to overwrite; it stores
// company, origin and eras as the next save's defaults.
//
// The result is the Tag: the cleaned name when the user confirmed, "" when
// the dialog was cancelled or closed. With a name, the open skin's
// `TrainsPath` is the chosen product's folder and "LastProduct" names it.
#pragma once

#include "skinprojects/SaveRoadWindow.h"

#include "frame/tooltips/cTooltips.h"
#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/StandardControls.h"

#include <memory>

namespace skinprojects {

class frmSave : public window::Form {
    Q_OBJECT
public:
    explicit frmSave(SaveRoadWindow& mainWindow);
    ~frmSave() override;

    // Proposes the last folder name of the current skin as the name and sets
    // CurMode to 0.
    void SetupDefault();
    float CurMode = 0;

    // The save check of the Save button.
    void SaveCheck();
    // The two choosers of the buttons.
    void ChooseExisting();
    void ChooseEra();

    window::Frame Frame1;
    window::ComboBox cmboSaveTo;
    window::ListBox lstSaveTo;
    window::TextBox txtPath;
    window::Frame fraSkinProps;
    window::TextBox txtName;
    window::CommandButton cmdChoose;
    window::TextBox txtCompany;
    window::ComboBox cmboCountry;
    window::TextBox txtEra;
    window::CommandButton cmdEra;
    window::CommandButton cmdSave;
    window::CommandButton cmdCancel;
    window::ControlArray<window::Label> lblInfo;

protected:
    void onLoad() override;
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;
    void onActivate() override;

private:
    void accept(const std::string& name, const std::string& product);

    SaveRoadWindow& main_;
    std::unique_ptr<frame::cTooltips> tooltips_;
};

// The name the dialog proposes for a skin folder path: its last component.
std::string ProposedSkinName(std::string CurrentSkinName);

} // namespace skinprojects
