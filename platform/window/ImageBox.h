// An image control: shows a picture at its own size or stretched over the
// control, and takes mouse events; it keeps no drawing of its own.
#pragma once

#include "window/Control.h"
#include "window/MouseEvents.h"
#include "window/Picture.h"

#include <QWidget>

namespace window {

class ImageBox : public QWidget, public Control {
    Q_OBJECT
public:
    ImageBox(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }

    const Picture& picture() const { return picture_; }
    // Without stretching the control takes the picture's size.
    void setPicture(const Picture& picture);
    void setStretch(bool stretch);
    bool stretch() const { return stretch_; }

    MouseEvents& mouse() { return *mouse_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    bool stretch_ = false;
    MouseEvents* mouse_;
};

} // namespace window
