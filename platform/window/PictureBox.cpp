// The picture box and its persistent image.
#include "window/PictureBox.h"

#include "window/Form.h"
#include "window/Surface.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <utility>

namespace window {

std::uint32_t buttonFaceColour()
{
    return colourValueFromQColour(QApplication::palette().color(QPalette::Button));
}

std::uint32_t buttonTextColour()
{
    return colourValueFromQColour(QApplication::palette().color(QPalette::ButtonText));
}

PictureBox::PictureBox(Form& form, std::string name, QWidget* parent, int index)
    : QWidget(parent ? parent : static_cast<QWidget*>(&form)),
      Control(form, ControlKind::PictureBox, std::move(name), index), mouse_(new MouseEvents(*this))
{
    attach(this);
    backColour_ = buttonFaceColour();
    surface_.setForeColour(buttonTextColour());
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The surface is made, at the box's size then, when it is first drawn
    // on, shown or read, not at the size the box is born with.
}

void PictureBox::setPicture(const Picture& picture)
{
    picture_ = picture;
    Cls();
}

void PictureBox::setPictureAndSize(const Picture& picture, int width, int height)
{
    picture_ = picture;
    Control::Move(x(), y(), width, height);
    Cls();
}

Picture PictureBox::image() const
{
    return Picture(const_cast<PictureBox*>(this)->surface().image());
}

void PictureBox::setBackColour(std::uint32_t colour)
{
    backColour_ = colour;
    Cls();
}

void PictureBox::setForeColour(std::uint32_t colour)
{
    surface_.setForeColour(colour);
}

void PictureBox::Move(int left, int top, int width, int height)
{
    Control::Move(left, top, width, height);
    fitSurface();
}

void PictureBox::Cls()
{
    clearPending_ = true;
    clearedWidth_ = width();
    clearedHeight_ = height();
    currentX = 0;
    currentY = 0;
    update();
}

void PictureBox::clearNow()
{
    clearPending_ = false;
    // Every pixel takes the back colour where the picture does not cover it:
    // a surface of another size is made anew rather than resized (keeping
    // what it held) and then filled.
    const std::uint32_t back = host::fromColourValue(backColour_);
    const int w = std::max(width(), 0), h = std::max(height(), 0);
    const int shownWidth = picture_.empty() ? 0 : std::min({picture_.width(), clearedWidth_, w});
    const int shownHeight = picture_.empty() ? 0 : std::min({picture_.height(), clearedHeight_, h});
    if (surface_.width() != w || surface_.height() != h)
        surface_.image() = host::Image(w, h);
    surface_.fill({shownWidth, 0, w, shownHeight}, back);
    surface_.fill({0, shownHeight, w, h}, back);
    // Only the part of the picture that lands on the box is copied, straight
    // from the picture: a picture of several frames shows its first.
    if (shownWidth > 0 && shownHeight > 0)
        surface_.blit({0, 0, shownWidth, shownHeight}, picture_.image(), {0, 0, shownWidth, shownHeight});
}

void PictureBox::paintPicture(const Picture& picture, Rect to, Rect from)
{
    if (picture.empty())
        return;
    surface().blit(to, picture.image(), from);
    update();
}

void PictureBox::Print(const std::string& text)
{
    surface().drawText(currentX, currentY, text);
    currentY += surface_.measureText(text).height();
    currentX = 0;
    update();
}

void PictureBox::Refresh()
{
    repaint();
}

void PictureBox::setCapture()
{
    grabMouse();
}

void PictureBox::releaseCapture()
{
    releaseMouse();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, surface().asQImage());
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitSurface();
}

void PictureBox::fitSurface()
{
    if (clearPending_) {
        clearedWidth_ = std::min(clearedWidth_, width());
        clearedHeight_ = std::min(clearedHeight_, height());
        return;
    }
    if (surface_.width() == width() && surface_.height() == height())
        return;
    surface_.resize(width(), height(), host::fromColourValue(backColour_));
}

} // namespace window
