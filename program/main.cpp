// brantel-dapplex: the painting program's executable. All of start-up lives in
// frame::Main; this file makes the Qt application, installs the stand-in main
// window while no real one registers itself, and runs the loop.
#include "frame/StandInMainWindow.h"
#include "frame/mdlMain.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    frame::installStandInMainWindowIfNone();
    const std::string commandLine = arguments.join(QLatin1Char(' ')).toUtf8().toStdString();
    if (frame::Main(commandLine) != frame::StartupOutcome::WindowsLoaded)
        return 0;
    return app.exec();
}
