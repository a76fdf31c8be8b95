// The program's icon: a locomotive's side on a rounded green tile, with a
// stroke of fresh paint across its body. Drawn as vector shapes on a 32-unit
// grid and scaled to each size, so small sizes stay crisp enough to read.
#include "frame/windowtools/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace frame {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(28, 92, 64));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

    // Body and cab.
    painter.setBrush(QColor(238, 226, 196));
    QPainterPath body;
    body.moveTo(4, 22);
    body.lineTo(4, 13);
    body.lineTo(8, 9);
    body.lineTo(28, 9);
    body.lineTo(28, 22);
    body.closeSubpath();
    painter.drawPath(body);
    painter.setBrush(QColor(28, 92, 64));
    painter.drawRect(QRectF(8, 11, 4, 3));

    // The stroke of paint.
    painter.setBrush(QColor(200, 40, 36));
    painter.drawRect(QRectF(4, 16, 24, 3));

    // Wheels on the rail.
    painter.setBrush(QColor(30, 30, 30));
    for (const double x : {8.5, 14.5, 21.5, 25.5})
        painter.drawEllipse(QPointF(x, 24), 2.4, 2.4);
    painter.drawRect(QRectF(3, 26.5, 26, 1.5));
    return pixmap;
}

} // namespace

QIcon programIcon()
{
    // Kept to the end of the process: its pixmaps must not be destroyed
    // after the application object that made them.
    static const QIcon* icon = [] {
        auto* made = new QIcon;
        for (const int size : {16, 24, 32, 48, 64})
            made->addPixmap(drawIcon(size));
        return made;
    }();
    return *icon;
}

} // namespace frame
