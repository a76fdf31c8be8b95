// The install dialog: copies the program's content set ("_inst" in the
// program folder) into the product named by `InstallTargetPath`. It starts
// the copy by itself 100 ms after it loads, shows a progress bar whose
// maximum is 4, lets the window system run between folder entries, and
// unloads itself when done. The target folder is shown whole: its line
// breaks only after a path separator, never inside a folder's name. Files
// that could not be copied are counted and reported, with the cause of the
// first failure where it is one a user can act on (a full or read-only disk,
// a permission denied), before it closes; `lastReport` keeps the outcome for
// its caller.
#pragma once

#include "skinprojects/core/InstallCopy.h"

#include "window/Form.h"
#include "window/ImageBox.h"
#include "window/StandardControls.h"

#include <string>

class QProgressBar;

namespace skinprojects {

// The product folder the next install copies into.
inline std::string InstallTargetPath;

class frmInstall : public window::Form {
    Q_OBJECT
public:
    frmInstall();

    void Install();

    window::Timer tmrDelayStart;
    window::Label lblInstallTo;
    window::Label lblPleaseWait;
    QProgressBar* pctFile;
    window::ImageBox imgIcon;

    InstallReport lastReport;

protected:
    void onLoad() override;
};

} // namespace skinprojects
