// brantel-dapplex: the painting program's executable. All of start-up lives in
// frame::Main; this file refuses to start without a display it can open,
// makes the Qt application, installs the main window that the interface
// chooser hands over to, the skin-project roads its commands run, its layer
// dialogs, palette files and interface designer, and runs the loop; faults
// are reported in the fatal-error window.
#include "frame/report/FatalErrorReport.h"
#include "frame/core/MainWindowHandOver.h"
#include "frame/startup/DisplayCheck.h"
#include "frame/startup/mdlMain.h"
#include "mainwindow/DocumentLayerDialogs.h"
#include "mainwindow/InterfaceInfoDesigner.h"
#include "mainwindow/MainWindowLauncher.h"
#include "mainwindow/PaletteFileCommands.h"
#include "mainwindow/frmMainNew.h"
#include "skinprojects/MainWindowRoads.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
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
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const std::string commandLine = arguments.join(QLatin1Char(' ')).toUtf8().toStdString();
    const frame::StartupOutcome outcome = frame::Main(commandLine);
    if (outcome != frame::StartupOutcome::WindowsLoaded)
        return frame::exitStatusOf(outcome);
    const int status = app.exec();
    mainwindow::destroyMainWindow();
    // The dialogs are windows too: gone before the application is.
    mainwindow::setLayerDialogs(nullptr);
    return status;
}
