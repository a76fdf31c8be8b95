// The display's pixel format and monitor sizes, with the test overrides.
#include "window/Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace window {

namespace {

std::optional<PixelFormat>& formatOverride()
{
    static std::optional<PixelFormat> format;
    return format;
}

std::optional<QSize>& monitorOverride()
{
    static std::optional<QSize> size;
    return size;
}

} // namespace

PixelFormat displayPixelFormat()
{
    return formatOverride().value_or(PixelFormat{});
}

void overrideDisplayPixelFormat(std::optional<PixelFormat> format)
{
    formatOverride() = format;
}

QSize monitorSize(const QWidget* window)
{
    if (monitorOverride())
        return *monitorOverride();
    // Qt assigns a window to the screen that holds the larger part of it.
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

void overrideMonitorSize(std::optional<QSize> size)
{
    monitorOverride() = size;
}

} // namespace window
