// brantel-dapplex: the painting program's executable. All of start-up lives in
// frame::Main; this file runs the uninstall, which needs no window, at once,
// refuses to start anything else without a display it can open, makes the
// Qt application, installs the main window that the interface
// chooser hands over to, the skin-project roads its commands run, its layer
// dialogs, palette files and interface designer, and runs the loop; faults
// are reported in the fatal-error window.
#include "frame/report/FatalErrorReport.h"
#include "frame/core/seams/MainWindowHandOver.h"
#include "frame/startup/DisplayCheck.h"
#include "frame/startup/mdlMain.h"
#include "mainwindow/DocumentLayerDialogs.h"
#include "mainwindow/InterfaceInfoDesigner.h"
#include "mainwindow/MainWindowLauncher.h"
#include "mainwindow/PaletteFileCommands.h"
#include "mainwindow/frmMainNew.h"
#include "skinprojects/MainWindowRoads.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    // The command line as one text, the program's own name left out.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    if (frame::uninstallRequested(commandLine))
        return frame::exitStatusOf(frame::Main(commandLine));

    // Without a display the application could not be made at all.
    if (!frame::displayNamed()) {
        frame::sayDisplayNeeded();
        return 1;
    }
    frame::watchDisplayOpening();
    QApplication app(argc, argv);
    frame::displayOpened();
    frame::installFatalErrorReport();
    frame::setMainWindowLauncher(std::make_unique<mainwindow::frmMainNewLauncher>());
    mainwindow::setSkinProjectRoads(std::make_unique<skinprojects::MainWindowRoads>());
    mainwindow::setPaletteFiles(std::make_unique<mainwindow::PaletteFileCommands>());
    mainwindow::setInterfaceDesigner(std::make_unique<mainwindow::InterfaceInfoDesigner>());
    mainwindow::setLayerDialogs(mainwindow::makeDocumentLayerDialogs());
    const frame::StartupOutcome outcome = frame::Main(commandLine);
    if (outcome != frame::StartupOutcome::WindowsLoaded)
        return frame::exitStatusOf(outcome);
    const int status = app.exec();
    mainwindow::destroyMainWindow();
    // The dialogs are windows too: gone before the application is.
    mainwindow::setLayerDialogs(nullptr);
    return status;
}
