// Opening the one main window for the interface the chooser picked.
#include "mainwindow/MainWindowLauncher.h"

#include "mainwindow/frmMainNew.h"

namespace mainwindow {

bool frmMainNewLauncher::openMainWindow(const std::string& interfaceName)
{
    frmMainNew& main = createMainWindow();
    main.CurrentInterfaceName = interfaceName;
    main.CurrentStep = 0;
    main.Show(window::ShowMode::Modeless);
    main.RenderAllSkinnedSteps();
    return main.isLoaded();
}

} // namespace mainwindow
