// Topmost state through the window layer.
#include "frame/windowtools/mdlOnTop.h"

#include "window/WindowState.h"

#include <QWidget>

namespace frame {

void SetOnTop(QWidget& window, bool onTop, bool show)
{
    window::setTopmost(window, onTop);
    // The top-level window holding `window` is the one shown or hidden. The no-activation
    // attribute holds only for this show, so later shows activate as usual.
    QWidget& top = *window.window();
    if (show) {
        top.setAttribute(Qt::WA_ShowWithoutActivating, true);
        top.show();
        top.setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else {
        top.hide();
    }
}

} // namespace frame
