// Holds the one main-window launcher the chooser hands over to.
#include "frame/core/seams/MainWindowHandOver.h"

#include "frame/core/seams/InstalledSeam.h"

#include <utility>

namespace frame {

void setMainWindowLauncher(std::unique_ptr<MainWindowLauncher> launcher)
{
    installSeam(std::move(launcher));
}

MainWindowLauncher* mainWindowLauncher()
{
    return installedSeam<MainWindowLauncher>().get();
}

} // namespace frame
