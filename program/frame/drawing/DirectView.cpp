// The drawing-surface control over window-layer surfaces. The primary
// surface stands for the control's area of the screen: the widget shows it,
// and its blit is where lost surfaces come to light.
#include "frame/drawing/DirectView.h"

#include "window/Dialogs.h"
#include "window/Display.h"
#include "window/Form.h"
#include "window/InputCodes.h"
#include "window/MouseEvents.h"
#include "window/MousePointer.h"

#include "host/Paths.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace frame {

// The lowest set bit gives the shift and the run of set bits above it gives the width. For mask
// 0xF800, position is 11 and bits 5, so scale is 8 and shift 2048, and 255 packs as 31*2048 =
// 0xF800. Mask 0 gives a default ChannelPacking.
ChannelPacking channelPackingOf(std::uint32_t mask)
{
    if (mask == 0)
        return {};
    int position = 0;
    while (!(mask & (1u << position)))
        ++position;
    int bits = 0;
    // Only the first run of set bits is counted.
    while (position + bits < 32 && (mask & (1u << (position + bits))))
        ++bits;
    ChannelPacking packing;
    packing.scale = bits >= 8 ? 1u : 1u << (8 - bits);
    packing.shift = 1u << position;
    return packing;
}

DirectView::DirectView(window::Form& form, std::string name, QWidget* parent, int index)
    : QWidget(parent ? parent : static_cast<QWidget*>(&form)),
      Control(form, window::ControlKind::UserControl, std::move(name), index), mouse_(new window::MouseEvents(*this))
{
    attach(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    connect(mouse_, &window::MouseEvents::MouseDown, this, &DirectView::MouseDown);
    connect(mouse_, &window::MouseEvents::MouseMove, this, &DirectView::MouseMove);
    connect(mouse_, &window::MouseEvents::MouseUp, this, &DirectView::MouseUp);
    connect(mouse_, &window::MouseEvents::Click, this, &DirectView::Click);
    connect(mouse_, &window::MouseEvents::DblClick, this, &DirectView::DblClick);
    font_ = window::FontSpec{};
    // Surfaces are made only when initialise found a display format of 16 bits or more.
    initialise();
    if (isReady())
        makeSurfaces();
}

DirectView::~DirectView()
{
    Cleanup();
}

// Mouse events are raised only while the control is ready.
void DirectView::setReady(bool ready)
{
    notReady_ = !ready;
    mouse_->setRaising(ready);
}

// When the format is too shallow, Cleanup drops the primary surface and the control stays not
// ready, so every drawing method returns at once.
void DirectView::initialise()
{
    setReady(false);
    primary_ = std::make_shared<window::Surface>(width(), height());
    const window::PixelFormat format = window::displayPixelFormat();
    if (format.bitsPerPixel < 16) {
        Cleanup();
        window::MessageRequest request;
        request.text = "Color Setting must be 'High Color(16 bit)' or higher";
        request.icon = window::MessageIcon::Critical;
        request.buttons = window::MessageButtons::Ok;
        window::dialogs().messageBox(request);
        return;
    }
    red_ = channelPackingOf(format.redMask);
    green_ = channelPackingOf(format.greenMask);
    blue_ = channelPackingOf(format.blueMask);
    setReady(true);
}

// The described size is recorded here so Move and resizeEvent remake the surfaces only when the
// size changes. Resize hands the host the new back surface.
void DirectView::makeSurfaces()
{
    const int w = width(), h = height();
    main_ = std::make_shared<window::Surface>(w, h);
    back_ = std::make_shared<window::Surface>(w, h);
    main_->setFont(font_);
    back_->setFont(font_);
    back_->fill(backPixel_);
    if (primary_->width() != w || primary_->height() != h)
        primary_->resize(w, h);
    describedWidth_ = w;
    describedHeight_ = h;
    emit Resize(*back_, w, h);
}

void DirectView::release()
{
    back_.reset();
    main_.reset();
    primary_.reset();
}

void DirectView::Cleanup()
{
    release();
    setReady(false);
}

// `surface` is left untouched when the control is not ready or the bitmap cannot be loaded.
void DirectView::CreateSurface(SurfaceRef& surface, int pixelWidth, int pixelHeight, const std::string& bitmapPath)
{
    if (!isReady())
        return;
    SurfaceRef made;
    if (bitmapPath.empty()) {
        made = std::make_shared<window::Surface>(pixelWidth, pixelHeight);
    } else {
        const window::Picture picture = window::Picture::fromBmpFile(bitmapPath);
        if (picture.empty())
            return;
        made = std::make_shared<window::Surface>(picture.image());
    }
    // created_ holds weak references so markSurfacesLost can reach the host's surfaces without
    // keeping them alive; expired ones are pruned on each call.
    std::erase_if(created_, [](const std::weak_ptr<window::Surface>& s) { return s.expired(); });
    created_.push_back(made);
    surface = std::move(made);
}

void DirectView::SetBackColor(int red, int green, int blue)
{
    if (!isReady())
        return;
    auto channel = [](int value, const ChannelPacking& packing) {
        const std::uint32_t v = static_cast<std::uint32_t>(std::clamp(value, 0, 255));
        return (v / packing.scale) * packing.shift;
    };
    // With a 5-6-5 format, red 255, green 0 and blue 0 give 0xF800.
    backPixel_ = channel(red, red_) + channel(green, green_) + channel(blue, blue_);
}

// Back is copied onto main, the host draws over main in Paint, and main goes to primary. False is
// returned only when that blit reports a lost surface.
bool DirectView::compose()
{
    painted_ = true;
    main_->blitFast(0, 0, *back_, back_->rect());
    emit Paint(*main_);
    if (!main_ || !primary_)
        return true; // the host cleaned the control up in its Paint
    return primary_->blit(primary_->rect(), *main_, main_->rect()) != window::BlitResult::SurfaceLost;
}

// The font goes back to the default, so a font the host set is dropped. SurfaceLost lets the host
// remake its own surfaces.
void DirectView::rebuild()
{
    release();
    describedWidth_ = 0;
    describedHeight_ = 0;
    font_ = window::FontSpec{};
    initialise();
    if (!isReady())
        return;
    makeSurfaces();
    emit SurfaceLost(*main_);
}

void DirectView::Repaint()
{
    if (!isReady())
        return;
    if (!compose())
        rebuild();
    // The paint that update() brings then only shows primary and does not compose again.
    presentPending_ = true;
    update();
}

void DirectView::Cls()
{
    if (!isReady())
        return;
    back_->fill(backPixel_);
    main_->fill(backPixel_);
    // The blit result is not checked here; a lost surface shows up at the next compose.
    primary_->blit(primary_->rect(), *main_, main_->rect());
    presentPending_ = true;
    update();
}

// This is the size of the surfaces last made, not the widget's size now; it is 0 after a rebuild
// that left the control not ready.
void DirectView::GetSize(int& pixelWidth, int& pixelHeight) const
{
    pixelWidth = describedWidth_;
    pixelHeight = describedHeight_;
}

void DirectView::SetFont(const window::FontSpec& font)
{
    font_ = font;
    if (main_)
        main_->setFont(font_);
    if (back_)
        back_->setFont(font_);
}

void DirectView::ClipMouse(bool enabled)
{
    clipping_ = enabled;
    // Grabbing keeps move events coming when the pointer leaves the control, which mouseMoveEvent
    // needs to put it back.
    if (enabled)
        grabMouse();
    else
        releaseMouse();
}

void DirectView::setMousePointer(int pointer)
{
    mousePointer_ = pointer;
    // Pointer and icon are passed together, so changing one keeps the other.
    window::setMousePointer(*this, pointer, mouseIcon_);
}

void DirectView::setMouseIcon(const window::Picture& icon)
{
    mouseIcon_ = icon;
    window::setMousePointer(*this, mousePointer_, mouseIcon_);
}

void DirectView::markSurfacesLost()
{
    // Marked surfaces report lost at their next blit, and that makes Repaint or paintEvent
    // rebuild.
    for (const SurfaceRef& s : {primary_, main_, back_})
        if (s)
            s->markLost();
    for (const std::weak_ptr<window::Surface>& weak : created_)
        if (SurfaceRef s = weak.lock())
            s->markLost();
}

void DirectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isReady() || !primary_) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    // A paint that the system asks for (an uncovered window) runs a repaint;
    // one that follows Repaint only shows what it put on the screen.
    if (!presentPending_ && !compose())
        rebuild();
    presentPending_ = false;
    // A rebuild that fails leaves primary_ null.
    if (primary_)
        painter.drawImage(0, 0, primary_->asQImage());
}

void DirectView::Move(int left, int top, int width, int height)
{
    Control::Move(left, top, width, height);
    if (isReady() && (this->width() != describedWidth_ || this->height() != describedHeight_))
        makeSurfaces();
}

void DirectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isReady() && (width() != describedWidth_ || height() != describedHeight_))
        makeSurfaces();
}

void DirectView::keyPressEvent(QKeyEvent* event)
{
    const int keyCode = window::keyCodeOf(*event);
    // Key code 0 is a key with no code, and it raises no KeyDown. Auto-repeated presses are not
    // filtered, so a held key repeats KeyDown.
    if (keyCode != 0)
        emit KeyDown(keyCode, window::shiftOf(event->modifiers()));
    if (const int keyAscii = window::keyAsciiOf(*event))
        emit KeyPress(keyAscii);
}

void DirectView::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are dropped, so a held key gives one KeyUp.
    if (event->isAutoRepeat())
        return;
    const int keyCode = window::keyCodeOf(*event);
    if (keyCode != 0)
        emit KeyUp(keyCode, window::shiftOf(event->modifiers()));
}

void DirectView::mouseMoveEvent(QMouseEvent* event)
{
    // Confinement: a pointer that leaves the control is put back on its edge.
    if (clipping_ && !rect().contains(event->position().toPoint())) {
        const QPoint at = event->position().toPoint();
        // max(0, …) keeps the clamp range valid for a control of zero size.
        const QPoint inside(std::clamp(at.x(), 0, std::max(0, width() - 1)), std::clamp(at.y(), 0, std::max(0, height() - 1)));
        QCursor::setPos(mapToGlobal(inside));
    }
    QWidget::mouseMoveEvent(event);
}

} // namespace frame
