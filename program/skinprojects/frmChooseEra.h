// The era chooser: a sorted list of eras with multiple selection. Primed
// with the save dialog's era text in its Tag, `RefreshEras` selects the
// eras it names; OK hands back the selected eras in list order joined by
// "," (the Tag), Cancel and the close box the empty text.
#pragma once

#include "window/Form.h"
#include "window/StandardControls.h"

namespace skinprojects {

class frmChooseEra : public window::Form {
    Q_OBJECT
public:
    frmChooseEra();

    void RefreshEras();

    window::ListBox lstEras;
    window::CommandButton cmdOk;
    window::CommandButton cmdCancel;

protected:
    void onLoad() override;
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;

private:
    void addSorted(const std::string& text);
    void updateOk();
    void ok();
};

} // namespace skinprojects
