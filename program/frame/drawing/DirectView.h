// DirectView: the drawing-surface control. It owns the screen area of its
// window (the primary surface) and two off-screen surfaces of its size,
// `Back` (the base image the host prepares) and `Main` (Back plus what the
// host draws in its Paint event). A repaint copies Back into Main, raises
// Paint with Main, and puts Main on the screen. When the screen blit reports
// the surfaces lost, the control rebuilds everything, raises Resize and then
// SurfaceLost, and the host makes its own surfaces again.
//
// Invariants: Main and Back exist, at the control's size, whenever the
// control is ready; while it is not ready (a display below 16 bits per pixel,
// or after Cleanup) it raises no mouse, click, paint or resize events and its
// drawing operations do nothing, but key events still arrive.
#pragma once

#include "window/Control.h"
#include "window/Picture.h"
#include "window/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

namespace window {
class MouseEvents;
}

namespace frame {

// Scale divisor and shift factor of one colour channel of the display:
// scale = 2^(8 - bits of the mask), shift = 2^(position of its lowest bit).
struct ChannelPacking {
    std::uint32_t scale = 1;
    std::uint32_t shift = 1;
};
ChannelPacking channelPackingOf(std::uint32_t mask);

class DirectView : public QWidget, public window::Control {
    Q_OBJECT
public:
    using SurfaceRef = std::shared_ptr<window::Surface>;

    DirectView(window::Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    ~DirectView() override;
    QWidget* widget() override { return this; }

    bool isReady() const { return !notReady_; }

    // Moves and sizes the control; a new size re-makes Main and Back (and
    // raises Resize) at once, also while the control is hidden.
    void Move(int left, int top, int width, int height) override;

    // A new surface from a bitmap file at the bitmap's own size (the given
    // size is not used); with no path, an empty surface of the given size.
    // A missing file, or a control that is not ready, leaves `surface` as it was.
    void CreateSurface(SurfaceRef& surface, int pixelWidth, int pixelHeight, const std::string& bitmapPath = {});
    void SetBackColor(int red, int green, int blue);
    void Repaint();
    void ClipMouse(bool enabled);
    void GetMainSurface(SurfaceRef& surface) const { surface = main_; }
    void GetBackSurface(SurfaceRef& surface) const { surface = back_; }
    // The control's designed back colour (a colour value, not a pixel).
    void GetBackColor(std::uint32_t& colour) const { colour = designedBackColour_; }
    void setDesignedBackColour(std::uint32_t colour) { designedBackColour_ = colour; }
    void Cls();
    void GetSize(int& pixelWidth, int& pixelHeight) const;
    void SetFont(const window::FontSpec& font);
    const window::FontSpec& font() const { return font_; }
    void Cleanup();

    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    const window::Picture& MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const window::Picture& icon);

    // The pixel that fills Back (and Main in Cls), in the display's format.
    std::uint32_t backColourPixel() const { return backPixel_; }

    // Marks every surface of the control, and those it created for the host,
    // lost, as a change of display mode does; the next Repaint rebuilds.
    void markSurfacesLost();

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void Paint(window::Surface& main);
    void Resize(window::Surface& back, int pixelWidth, int pixelHeight);
    void SurfaceLost(window::Surface& main);
    void KeyUp(int keyCode, int shift);
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void initialise();
    void makeSurfaces();
    void release();
    // Back into Main, Paint, Main onto the screen; false when the screen
    // blit found the surfaces lost.
    bool compose();
    void rebuild();
    void setReady(bool ready);

    bool notReady_ = true;
    bool painted_ = false;
    bool presentPending_ = false;
    bool clipping_ = false;
    SurfaceRef primary_;
    SurfaceRef main_;
    SurfaceRef back_;
    std::vector<std::weak_ptr<window::Surface>> created_;
    int describedWidth_ = 0;
    int describedHeight_ = 0;
    std::uint32_t backPixel_ = 0;
    std::uint32_t designedBackColour_ = 0x8000000F; // the system's button face
    ChannelPacking red_, green_, blue_;
    window::FontSpec font_;
    int mousePointer_ = 0;
    window::Picture mouseIcon_;
    window::MouseEvents* mouse_;
};

} // namespace frame
