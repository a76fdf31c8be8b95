// Holds the one main-window launcher the chooser hands over to.
#include "frame/core/MainWindowHandOver.h"

#include <utility>

namespace frame {

namespace {
std::unique_ptr<MainWindowLauncher>& installedLauncher()
{
    static std::unique_ptr<MainWindowLauncher> launcher;
    return launcher;
}
} // namespace

void setMainWindowLauncher(std::unique_ptr<MainWindowLauncher> launcher)
{
    installedLauncher() = std::move(launcher);
}

MainWindowLauncher* mainWindowLauncher()
{
    return installedLauncher().get();
}

} // namespace frame
