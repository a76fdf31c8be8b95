// A picture box: a control that keeps what is drawn on it. Its persistent
// image is a Surface the size of the box; Cls() clears it to the back colour
// with the box's picture at (0, 0), drawing goes to the surface, and the box
// shows the surface. Resizing the box keeps what was drawn where
// the old and new sizes overlap. Positions are
// pixels; the box has no border, so its inner size is its size.
//
// A clear is carried out when the surface is next drawn on, shown or read,
// so that a box cleared, moved and cleared again while a window is laid out
// fills its pixels once, at the size it ends with; what it then holds is what
// the clears and resizes one after the other would have left.
#pragma once

#include "window/Control.h"
#include "window/MouseEvents.h"
#include "window/Picture.h"
#include "window/Surface.h"

#include <QWidget>

namespace window {

class PictureBox : public QWidget, public Control {
    Q_OBJECT
public:
    PictureBox(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }

    // The box's picture (none: a 0 handle); setting it clears the drawing.
    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);
    // Takes a picture and a new size at once: the box is cleared at its new
    // size without first being resized with what it held, as Move() would.
    void setPictureAndSize(const Picture& picture, int width, int height);
    // What the box shows now, drawings included, as a picture of its own.
    Picture image() const;

    // Colour values (0x00BBGGRR). The fore colour is the colour of text and
    // lines drawn on the box.
    std::uint32_t backColour() const { return backColour_; }
    void setBackColour(std::uint32_t colour);
    void setForeColour(std::uint32_t colour);

    // The persistent image, at the box's size also before a hidden box has
    // seen its resize event.
    Surface& surface()
    {
        fitSurface();
        if (clearPending_)
            clearNow();
        return surface_;
    }
    void Move(int left, int top, int width, int height) override;
    int scaleWidth() const { return width(); }
    int scaleHeight() const { return height(); }

    // Back colour, then the picture at (0, 0); the print position goes home.
    void Cls();
    // Copies a part of a picture into the box, stretched when the sizes differ.
    void paintPicture(const Picture& picture, Rect to, Rect from);
    // Text at the print position, which then moves to the next line.
    void Print(const std::string& text);
    int currentX = 0;
    int currentY = 0;

    // Shows the drawing at once, without waiting for the event loop.
    void Refresh();

    // Mouse capture: the box sees the mouse outside itself until released.
    void setCapture();
    void releaseCapture();

    MouseEvents& mouse() { return *mouse_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitSurface();
    // Carries out a clear put off by Cls().
    void clearNow();

    Picture picture_;
    // A clear put off: the picture lands on the part of the box that every
    // size it took since then shares with the size it was cleared at. A box
    // is born cleared, all back colour.
    bool clearPending_ = true;
    int clearedWidth_ = 0;
    int clearedHeight_ = 0;
    Surface surface_;
    std::uint32_t backColour_ = 0x8000000F; // the system's button-face colour until set
    MouseEvents* mouse_;
};

// The system colours that controls start with, as colour values.
std::uint32_t buttonFaceColour();
std::uint32_t buttonTextColour();

} // namespace window
