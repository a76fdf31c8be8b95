// The hand-over from the interface chooser to the main window.
//
// The chooser lives in the frame, below the main window, so it cannot make
// `frmMainNew` itself: the program registers the main window here before
// start-up, and the chooser's load command calls openMainWindow. The main
// window's "Return to Interface Selector" goes the other way through the
// frame's own chooser (frmIntro), which it may include.
#pragma once

#include <memory>
#include <string>

namespace frame {

class MainWindowLauncher {
public:
    virtual ~MainWindowLauncher() = default;

    // Creates the main window when none exists, sets its interface name
    // (`CurrentInterfaceName`) and its step 0, shows it (not modal) and
    // repaints its step panels (`RenderAllSkinnedSteps`). True when a main
    // window is loaded afterwards.
    virtual bool openMainWindow(const std::string& interfaceName) = 0;
};

// Installs the launcher the chooser hands over to; the frame keeps it until
// another replaces it. Null removes it.
void setMainWindowLauncher(std::unique_ptr<MainWindowLauncher> launcher);

// The installed launcher, or null when none is installed.
MainWindowLauncher* mainWindowLauncher();

} // namespace frame
