// The picture box and its persistent image.
#include "window/PictureBox.h"

#include "window/Form.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <utility>

namespace window {

namespace {

std::uint32_t colourValueOf(const QColor& colour)
{
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

} // namespace

std::uint32_t buttonFaceColour()
{
    return colourValueOf(QApplication::palette().color(QPalette::Button));
}

std::uint32_t buttonTextColour()
{
    return colourValueOf(QApplication::palette().color(QPalette::ButtonText));
}

PictureBox::PictureBox(Form& form, std::string name, QWidget* parent, int index)
    : QWidget(parent ? parent : static_cast<QWidget*>(&form)),
      Control(form, ControlKind::PictureBox, std::move(name), index), mouse_(new MouseEvents(*this))
{
    attach(this);
    backColour_ = buttonFaceColour();
    surface_.setForeColour(buttonTextColour());
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitSurface();
}

void PictureBox::setPicture(const Picture& picture)
{
    picture_ = picture;
    Cls();
}

Picture PictureBox::image() const
{
    const_cast<PictureBox*>(this)->fitSurface();
    return Picture(surface_.image());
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
    // Every pixel takes the back colour: a surface of another size is made
    // anew in it rather than resized (keeping what it held) and then filled.
    const std::uint32_t back = host::fromColourValue(backColour_);
    if (surface_.width() == width() && surface_.height() == height()) {
        surface_.fill(back);
    } else {
        Surface fresh(width(), height(), back);
        surface_.image() = std::move(fresh.image());
    }
    if (!picture_.empty()) {
        // Only the part of the picture that lands on the box is copied: a
        // picture of several frames shows its first.
        const host::Image& whole = picture_.image();
        host::Image part(std::min(whole.width, surface_.width()), std::min(whole.height, surface_.height()));
        for (int y = 0; !part.empty() && y < part.height; ++y)
            std::memcpy(part.row(y), whole.row(y), std::size_t(part.width) * sizeof(std::uint32_t));
        const Surface picture(std::move(part));
        surface_.blitFast(0, 0, picture, picture.rect());
    }
    currentX = 0;
    currentY = 0;
    update();
}

void PictureBox::paintPicture(const Picture& picture, Rect to, Rect from)
{
    if (picture.empty())
        return;
    const Surface source(picture.image());
    surface().blit(to, source, from);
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
    fitSurface();
    QPainter painter(this);
    painter.drawImage(0, 0, surface_.asQImage());
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitSurface();
}

void PictureBox::fitSurface()
{
    if (surface_.width() == width() && surface_.height() == height())
        return;
    surface_.resize(width(), height(), host::fromColourValue(backColour_));
}

} // namespace window
