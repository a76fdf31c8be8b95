// The era chooser: a sorted list of eras with multiple selection. Primed
// with the save dialog's era text in its Tag, `RefreshEras` selects the
// eras it names; OK hands back the selected eras in list order joined by
// "," (the Tag), Cancel and the close box the empty text.
#pragma once

#include "skinprojects/ListChooser.h"

namespace skinprojects {

class frmChooseEra : public ListChooser {
    Q_OBJECT
public:
    frmChooseEra();

    void RefreshEras();

    window::ListBox lstEras;
    window::CommandButton cmdOk;
    window::CommandButton cmdCancel;

protected:
    void onLoad() override;
    bool canChoose() const override;
    std::string choice() const override;

private:
    void addSorted(const std::string& text);
};

} // namespace skinprojects
