// Laying out and drawing the balloon.
#include "frame/tooltips/TooltipBalloon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace frame {

namespace {

// Shared gap: between the outline (plus margins) and the content, between the icon and the title,
// and between the title row and the text.
constexpr int kPadding = 6;     // inside the outline
constexpr int kIconSize = 16;
constexpr int kRounding = 8;    // of the balloon's corners

// layoutSize and paintEvent both build the title font here, so the title is measured and drawn in
// the same bold font.
QFont titleFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setBold(true);
    return font;
}

} // namespace

// A frameless, always-on-top tooltip window with no parent; not activating on show keeps keyboard
// focus in the window under it, and the translucent background leaves the corners outside the
// rounded path transparent.
TooltipBalloon::TooltipBalloon() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // Palette tooltip colours apply until setColours replaces them.
    back_ = QApplication::palette().color(QPalette::ToolTipBase);
    ink_ = QApplication::palette().color(QPalette::ToolTipText);
}

void TooltipBalloon::setTitle(const QString& title, int icon)
{
    title_ = title;
    icon_ = icon;
}

void TooltipBalloon::setColours(const QColor& back, const QColor& text)
{
    back_ = back;
    ink_ = text;
}

int TooltipBalloon::wrapWidth() const
{
    // A maximum of zero or less (the default is -1) means no wrapping limit, so 10000 pixels
    // stands in for an unbounded width.
    return maxTextWidth_ > 0 ? maxTextWidth_ : 10000;
}

QSize TooltipBalloon::measure(const QString& text) const
{
    const QFontMetrics metrics(font());
    // Word wrap happens within the wrap width; the height bound of 10000 leaves room for long
    // texts.
    return metrics.boundingRect(QRect(0, 0, wrapWidth(), 10000), Qt::TextWordWrap, text).size();
}

QSize TooltipBalloon::enlarged(QSize textArea) const
{
    // Padding and margins are added on both sides: a 100x40 text area with padding 6 and no
    // margins gives a 112x52 balloon.
    return {textArea.width() + 2 * kPadding + margins_.left() + margins_.right(),
            textArea.height() + 2 * kPadding + margins_.top() + margins_.bottom()};
}

QSize TooltipBalloon::shrunk(QSize balloonSize) const
{
    // Inverse of enlarged: the frame is the enlarged size of an empty area, and results are
    // clamped at 0, so a 10-wide balloon with a 12-wide frame gives 0.
    const QSize frame = enlarged(QSize(0, 0));
    return {std::max(0, balloonSize.width() - frame.width()), std::max(0, balloonSize.height() - frame.height())};
}

QSize TooltipBalloon::layoutSize() const
{
    QSize area = measure(text_);
    if (!title_.isEmpty()) {
        const QFontMetrics metrics(titleFont(*this));
        // Any nonzero icon_ reserves the icon's width plus one padding before the title text.
        const int titleWidth = metrics.horizontalAdvance(title_) + (icon_ ? kIconSize + kPadding : 0);
        const int titleHeight = std::max(metrics.height(), icon_ ? kIconSize : 0);
        // The area is as wide as the wider of the text and the title, and grows by the title row
        // plus one padding gap.
        area = {std::max(area.width(), titleWidth), area.height() + titleHeight + kPadding};
    }
    return enlarged(area);
}

void TooltipBalloon::popUpAt(const QPoint& globalPosition)
{
    // Resizing before show lets the first paint use the final size.
    resize(layoutSize());
    move(globalPosition + QPoint(0, 20));
    show();
    raise();
    update();
}

void TooltipBalloon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset keeps the one-pixel outline stroke inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    if (balloon_)
        path.addRoundedRect(outline, kRounding, kRounding);
    else
        path.addRect(outline);
    painter.fillPath(path, back_);
    painter.setPen(ink_);
    painter.drawPath(path);

    int x = kPadding + margins_.left();
    int y = kPadding + margins_.top();
    if (!title_.isEmpty()) {
        const QFontMetrics metrics(titleFont(*this));
        int textX = x;
        if (icon_ >= 1 && icon_ <= 3) {
            const QStyle::StandardPixmap kind = icon_ == 1   ? QStyle::SP_MessageBoxInformation
                                                : icon_ == 2 ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_MessageBoxCritical;
            style()->standardIcon(kind).paint(&painter, QRect(x, y, kIconSize, kIconSize));
            textX += kIconSize + kPadding;
        }
        painter.setFont(titleFont(*this));
        // drawText with a point takes a baseline, so the ascent is added to put the title's top at
        // y.
        painter.drawText(QPoint(textX, y + metrics.ascent()), title_);
        // This is the same advance layoutSize adds, so the text starts just below the title row.
        y += std::max(metrics.height(), icon_ ? kIconSize : 0) + kPadding;
    }
    painter.setFont(font());
    // The text is wrapped at the same width that measure used, so the drawn lines match the
    // measured size.
    painter.drawText(QRect(x, y, wrapWidth(), height() - y), Qt::TextWordWrap, text_);
}

} // namespace frame
