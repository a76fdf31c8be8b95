// Qt mouse events turned into the handlers' events.
#include "window/MouseEvents.h"

#include "window/InputCodes.h"

#include <QMouseEvent>
#include <QWidget>

namespace window {

// The filter is a child of the widget, so it lives as long as the widget; mouse tracking lets
// moves arrive with no button held, and those report button 0.
MouseEvents::MouseEvents(QWidget& widget) : QObject(&widget), widget_(widget)
{
    widget.installEventFilter(this);
    widget.setMouseTracking(true);
}

bool MouseEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &widget_ || !raising_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: break;
    default: return false;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const QPoint at = mouse.position().toPoint();
    const int button = buttonOf(mouse), shift = shiftOf(mouse.modifiers());
    const float x = static_cast<float>(at.x()), y = static_cast<float>(at.y());
    switch (event->type()) {
    case QEvent::MouseButtonPress: emit MouseDown(button, shift, x, y); break;
    case QEvent::MouseMove: emit MouseMove(button, shift, x, y); break;
    case QEvent::MouseButtonRelease:
        emit MouseUp(button, shift, x, y);
        // A release outside the widget, after dragging off it, gives MouseUp but no Click.
        if (button == kLeftButton && widget_.rect().contains(at))
            emit Click();
        break;
    case QEvent::MouseButtonDblClick:
        // Only a left double click becomes DblClick; for other buttons the second press reads as a
        // plain MouseDown.
        if (button == kLeftButton)
            emit DblClick();
        else
            emit MouseDown(button, shift, x, y);
        break;
    default: break;
    }
    // Returning false lets the widget handle every event as well.
    return false;
}

} // namespace window
