// Window flags for topmost state and the caption bar. Changing a window's
// flags hides it in Qt, so a visible window is shown again at once.
#include "window/WindowState.h"

#include <QWidget>

namespace window {

namespace {

void setFlag(QWidget& window, Qt::WindowType flag, bool on)
{
    QWidget& top = *window.window();
    if (top.windowFlags().testFlag(flag) == on)
        return;
    const bool wasVisible = top.isVisible();
    const QRect geometry = top.geometry();
    top.setWindowFlag(flag, on);
    if (wasVisible) {
        top.setAttribute(Qt::WA_ShowWithoutActivating, true);
        top.setGeometry(geometry);
        top.show();
        top.setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

} // namespace

void setTopmost(QWidget& window, bool onTop)
{
    setFlag(window, Qt::WindowStaysOnTopHint, onTop);
}

bool isTopmost(const QWidget& window)
{
    return window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void setCaptionBar(QWidget& window, bool shown)
{
    setFlag(window, Qt::FramelessWindowHint, !shown);
}

bool hasCaptionBar(const QWidget& window)
{
    return !window.window()->windowFlags().testFlag(Qt::FramelessWindowHint);
}

} // namespace window
