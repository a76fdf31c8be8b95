// brantel-dapplex: the painting program's executable. All of start-up lives in
// frame::Main; this file only makes the Qt application and runs its loop.
#include "frame/FatalErrorReport.h"
#include "frame/mdlMain.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    frame::installFatalErrorReport();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const std::string commandLine = arguments.join(QLatin1Char(' ')).toUtf8().toStdString();
    const frame::StartupOutcome outcome = frame::Main(commandLine);
    if (outcome != frame::StartupOutcome::WindowsLoaded)
        return frame::exitStatusOf(outcome);
    return app.exec();
}
