// The main window's side of the hand-over from the interface chooser: the
// launcher the program installs in the frame before start-up.
#pragma once

#include "frame/core/seams/MainWindowHandOver.h"

namespace mainwindow {

class frmMainNewLauncher : public frame::MainWindowLauncher {
public:
    bool openMainWindow(const std::string& interfaceName) override;
};

} // namespace mainwindow
