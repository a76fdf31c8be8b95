// The image control.
#include "window/ImageBox.h"

#include "window/Form.h"
#include "window/Surface.h"

#include <QPainter>

namespace window {

// With no parent the form itself is the parent widget; the MouseEvents object is this widget's
// child, so it is deleted along with it.
ImageBox::ImageBox(Form& form, std::string name, QWidget* parent, int index)
    : QWidget(parent ? parent : static_cast<QWidget*>(&form)), Control(form, ControlKind::Image, std::move(name), index),
      mouse_(new MouseEvents(*this))
{
    attach(this);
}

void ImageBox::setPicture(const Picture& picture)
{
    picture_ = picture;
    // An empty picture keeps the current size; with stretching on, the size stays the control's
    // own and paintEvent scales the picture to fill rect().
    if (!stretch_ && !picture_.empty())
        resize(picture_.width(), picture_.height());
    update();
}

void ImageBox::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (picture_.empty())
        return;
    const Surface shown(picture_.image());
    QPainter painter(this);
    if (stretch_)
        painter.drawImage(rect(), shown.asQImage());
    else
        painter.drawImage(0, 0, shown.asQImage());
}

} // namespace window
