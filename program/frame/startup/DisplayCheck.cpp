#include "frame/startup/DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace frame {

namespace {

constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
constexpr const char* kVirtualDisplay = "scripts/run starts a virtual one.\n";

QtMessageHandler gPreviousHandler = nullptr;

// The display the environment names, as "DISPLAY=:5" (each variable set).
std::string namedDisplays()
{
    std::string named;
    for (const char* name : kDisplayVariables)
        if (const char* value = std::getenv(name); value && *value)
            named += (named.empty() ? "" : ", ") + std::string(name) + "=" + value;
    return named;
}

// The window layer reports a display it cannot open, or a platform it
// cannot load, as a fatal message, after which it aborts.
void whileOpening(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const std::string line = "brantel-dapplex: the display could not be opened (" + namedDisplays() + "); ";
        std::fputs(line.c_str(), stderr);
        std::fputs(kVirtualDisplay, stderr);
        std::_Exit(1);
    }
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
    else
        std::fputs((qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

} // namespace

bool displayNamed()
{
    return !namedDisplays().empty();
}

void sayDisplayNeeded()
{
    std::fputs("brantel-dapplex: a display is needed, and none is set (DISPLAY, WAYLAND_DISPLAY or "
               "QT_QPA_PLATFORM); ",
               stderr);
    std::fputs(kVirtualDisplay, stderr);
}

void watchDisplayOpening()
{
    gPreviousHandler = qInstallMessageHandler(whileOpening);
}

void displayOpened()
{
    qInstallMessageHandler(gPreviousHandler);
    gPreviousHandler = nullptr;
}

} // namespace frame
