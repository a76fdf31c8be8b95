// Pointer numbers mapped to Qt cursors.
#include "window/MousePointer.h"

#include "window/Surface.h"

#include <QCursor>
#include <QPixmap>
#include <QWidget>

namespace window {

void setMousePointer(QWidget& widget, int pointer, const Picture& customIcon)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (pointer) {
    // unsetCursor makes the widget show its parent's cursor instead of a shape of its own.
    case 0: widget.unsetCursor(); return;
    case 2: shape = Qt::CrossCursor; break;
    case 3: shape = Qt::IBeamCursor; break;
    case 5: case 15: shape = Qt::SizeAllCursor; break;
    case 6: shape = Qt::SizeBDiagCursor; break;
    case 7: shape = Qt::SizeVerCursor; break;
    case 8: shape = Qt::SizeFDiagCursor; break;
    case 9: shape = Qt::SizeHorCursor; break;
    case 10: shape = Qt::UpArrowCursor; break;
    case 11: shape = Qt::WaitCursor; break;
    case 12: shape = Qt::ForbiddenCursor; break;
    case 13: shape = Qt::BusyCursor; break;
    case 14: shape = Qt::WhatsThisCursor; break;
    // A custom cursor uses Qt's default hot spot at the pixmap's centre; with no icon set, 99
    // falls through to the arrow.
    case 99:
        if (!customIcon.empty()) {
            const Surface pixels(customIcon.image());
            widget.setCursor(QCursor(QPixmap::fromImage(pixels.asQImage().copy())));
            return;
        }
        break;
    // 1, 4 and any number not listed give the arrow.
    default: break;
    }
    widget.setCursor(QCursor(shape));
}

} // namespace window
