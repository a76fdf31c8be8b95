// The existing-name chooser: the names of the skin project folders of one
// product (`BrantelPath`), sorted without regard to case. Primed with the
// save dialog's name in its Tag, `RefreshFolders` fills the list and
// preselects that name in any case; OK hands back the chosen folder's name
// as spelled on disk, Cancel and the close box the empty text.
#pragma once

#include "skinprojects/ListChooser.h"

namespace skinprojects {

class frmChooseExisting : public ListChooser {
    Q_OBJECT
public:
    frmChooseExisting();

    void RefreshFolders();

    std::string BrantelPath;

    window::Label lblInfo;
    window::ListBox lstFolders;
    window::CommandButton cmdOk;
    window::CommandButton cmdCancel;

protected:
    bool canChoose() const override;
    std::string choice() const override;

private:
    std::string noTrainsText() const;
};

} // namespace skinprojects
