// The balloon tooltip object: its tools, timers and settings.
#include "frame/tooltips/cTooltips.h"

#include "frame/tooltips/TooltipBalloon.h"
#include "window/Control.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace frame {

namespace {

// A colour whose high byte is 0x80 takes a palette role chosen by its low byte, and unknown
// indexes fall back to Window; for example, 0x80000018 has low byte 24 and gives ToolTipBase. Any
// other value holds red, green and blue from the lowest byte up, so 0x00FF8040 gives red 64, green
// 128 and blue 255.
QColor qColour(std::uint32_t colour)
{
    if ((colour >> 24) == 0x80) {
        QPalette::ColorRole role = QPalette::Window;
        switch (colour & 0xFF) {
        case 5: role = QPalette::Base; break;
        case 8: role = QPalette::Text; break;
        case 13: role = QPalette::Highlight; break;
        case 14: role = QPalette::HighlightedText; break;
        case 15: role = QPalette::Button; break;
        case 18: role = QPalette::ButtonText; break;
        case 23: role = QPalette::ToolTipText; break;
        case 24: role = QPalette::ToolTipBase; break;
        default: break;
        }
        return QApplication::palette().color(role);
    }
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

} // namespace

// Both timers are children of this object and are deleted with it. The initial timer shows the tip
// of the control under the mouse, and hovered_ becomes null if that control is destroyed first.
cTooltips::cTooltips() : initialTimer_(new QTimer(this)), autoPopTimer_(new QTimer(this))
{
    initialTimer_->setSingleShot(true);
    autoPopTimer_->setSingleShot(true);
    connect(initialTimer_, &QTimer::timeout, this, [this] {
        if (hovered_)
            ShowTip(*hovered_);
    });
    connect(autoPopTimer_, &QTimer::timeout, this, &cTooltips::HideTips);
}

cTooltips::~cTooltips()
{
    destroyWindow();
}

// Create and the destructor both call this. Only controls still alive (their QPointer is not null)
// have the filter removed. The balloon is destroyed and both timers are stopped, so no timeout
// fires against a missing window.
void cTooltips::destroyWindow()
{
    for (const Tool& tool : tools_)
        if (tool.control)
            tool.control->removeEventFilter(this);
    tools_.clear();
    window_.reset();
    initialTimer_->stop();
    autoPopTimer_->stop();
    hovered_ = nullptr;
}

void cTooltips::Create(QWidget& owner, int flags)
{
    // Title, icon and enabled state start over, while the stored colours are applied again to the
    // new balloon.
    destroyWindow();
    enabled_ = true;
    icon_ = 0;
    title_.clear();
    owner_ = &owner;
    window_ = std::make_unique<TooltipBalloon>();
    // Without kBalloonStyle the balloon is drawn as a plain rectangle.
    window_->setBalloon((flags & kBalloonStyle) != 0);
    window_->setColours(qColour(backColour_), qColour(foreColour_));
    applyTitle();
}

void cTooltips::AddTool(window::Control& control, int flags, const std::string& text)
{
    QWidget* widget = control.widget();
    // Before Create, or for a control with no widget, the call does nothing.
    if (!window_ || !widget)
        return;
    Tool tool;
    tool.control = widget;
    // Whatever the caller passes, every tool also carries kIdIsWindow and kSubclass.
    tool.flags = flags | kIdIsWindow | kSubclass;
    tool.text = text;
    tool.rect = widget->rect();
    tools_.push_back(tool);
    widget->installEventFilter(this);
}

cTooltips::Tool* cTooltips::toolOf(QWidget& control)
{
    // A linear search that returns the first entry registered for the control.
    for (Tool& tool : tools_)
        if (tool.control == &control)
            return &tool;
    return nullptr;
}

const cTooltips::Tool* cTooltips::toolOf(QWidget& control) const
{
    return const_cast<cTooltips*>(this)->toolOf(control);
}

void cTooltips::DeleteTool(QWidget& control)
{
    if (!window_ || !toolOf(control))
        return;
    // Every entry for the control is erased, so the check below then finds none and the filter is
    // removed.
    std::erase_if(tools_, [&](const Tool& tool) { return tool.control == &control; });
    if (!toolOf(control))
        control.removeEventFilter(this);
    // A tip that is showing for the removed control is hidden.
    if (hovered_ == &control)
        HideTips();
}

int cTooltips::MaxTipWidth() const
{
    return window_ ? maxTipWidth_ : 0;
}

void cTooltips::setMaxTipWidth(int width)
{
    if (!window_)
        return;
    maxTipWidth_ = width;
    window_->setMaxTextWidth(width);
}

void cTooltips::applyTitle()
{
    if (window_)
        window_->setTitle(fromUtf8(title_), icon_);
}

void cTooltips::setTitle(const std::string& title)
{
    if (!window_)
        return;
    title_ = title;
    applyTitle();
}

void cTooltips::setIcon(int icon)
{
    if (!window_)
        return;
    icon_ = icon;
    applyTitle();
}

void cTooltips::SetDelayTime(int mode, int milliseconds)
{
    if (!window_)
        return;
    switch (mode) {
    case kDelayAutomatic:
        initialDelay_ = milliseconds;
        // A single value sets all three delays: 500 gives an auto-pop of 5000 and a reshow of 100.
        autoPopDelay_ = milliseconds * 10;
        reshowDelay_ = milliseconds / 5;
        break;
    case kDelayReshow: reshowDelay_ = milliseconds; break;
    case kDelayAutoPop: autoPopDelay_ = milliseconds; break;
    case kDelayInitial: initialDelay_ = milliseconds; break;
    default: break;
    }
}

int cTooltips::GetDelayTime(int mode) const
{
    if (!window_)
        return 0;
    switch (mode) {
    case kDelayReshow: return reshowDelay_;
    case kDelayAutoPop: return autoPopDelay_;
    // Asking for the automatic mode reports the initial delay.
    case kDelayAutomatic:
    case kDelayInitial: return initialDelay_;
    default: return 0;
    }
}

void cTooltips::setEnabled(bool enabled)
{
    if (!window_)
        return;
    enabled_ = enabled;
    // Disabling hides a visible tip at once; enabling shows nothing until the next Enter.
    if (!enabled_)
        HideTips();
}

void cTooltips::showTool(const Tool& tool, const QPoint& globalPosition)
{
    window_->setText(fromUtf8(tool.text));
    window_->popUpAt(globalPosition);
    // With an auto-pop delay of zero or less, the tip stays until something hides it.
    if (autoPopDelay_ > 0)
        autoPopTimer_->start(autoPopDelay_);
}

bool cTooltips::ShowTip(QWidget& control)
{
    const Tool* tool = window_ && enabled_ ? toolOf(control) : nullptr;
    if (!tool || tool->text.empty())
        return false;
    // When the cursor is over the control the tip appears at the cursor; otherwise it appears at
    // the control's centre.
    const QPoint at = control.rect().contains(control.mapFromGlobal(QCursor::pos()))
                          ? QCursor::pos()
                          : control.mapToGlobal(control.rect().center());
    showTool(*tool, at);
    return true;
}

void cTooltips::SetTracking(QWidget& control, bool on)
{
    Tool* tool = window_ ? toolOf(control) : nullptr;
    if (!tool)
        return;
    tool->tracking = on;
    if (on && enabled_ && (tool->flags & kTrack) && !tool->text.empty())
        showTool(*tool, tool->trackPosition - QPoint(0, 20));
    else if (!on)
        HideTips();
}

void cTooltips::SetTrackPosition(QWidget& control, int x, int y)
{
    Tool* tool = window_ ? toolOf(control) : nullptr;
    if (!tool)
        return;
    // Only the low 16 bits of each coordinate are kept, so -1 becomes 65535.
    tool->trackPosition = QPoint(x & 0xFFFF, y & 0xFFFF);
    if (tool->tracking && window_->isVisible())
        window_->move(tool->trackPosition);
}

void cTooltips::HideTips()
{
    if (window_)
        window_->hide();
    autoPopTimer_->stop();
}

bool cTooltips::HitTest(QWidget& control, int x, int y) const
{
    // The test uses the control's whole rectangle, not the rect stored on its tool.
    const Tool* tool = window_ ? toolOf(control) : nullptr;
    // A tool that is the whole control window covers all of it.
    return tool && control.rect().contains(x, y);
}

void cTooltips::setMargin(int side, int margin)
{
    if (!window_)
        return;
    // side must be 0 to 3 (left, top, right, bottom), as the four public setters pass.
    margins_[side] = margin;
    window_->setMargins(QMargins(margins_[0], margins_[1], margins_[2], margins_[3]));
}

int cTooltips::GetTooltipWidth(QWidget& control) const
{
    const Tool* tool = window_ ? toolOf(control) : nullptr;
    if (!tool)
        return 0;
    // Measuring loads the tool's text into the balloon, and the size includes the current title
    // row.
    window_->setText(fromUtf8(tool->text));
    return window_->layoutSize().width();
}

int cTooltips::GetTooltipHeight(QWidget& control) const
{
    const Tool* tool = window_ ? toolOf(control) : nullptr;
    if (!tool)
        return 0;
    window_->setText(fromUtf8(tool->text));
    return window_->layoutSize().height();
}

void cTooltips::SetToolRect(QWidget& control, int left, int top, int right, int bottom)
{
    if (Tool* tool = window_ ? toolOf(control) : nullptr)
        tool->rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::uint32_t cTooltips::BackColor() const
{
    return window_ ? backColour_ : 0;
}

void cTooltips::setBackColor(std::uint32_t colour)
{
    if (!window_)
        return;
    backColour_ = colour;
    window_->setColours(qColour(backColour_), qColour(foreColour_));
}

std::uint32_t cTooltips::ForeColor() const
{
    return window_ ? foreColour_ : 0;
}

void cTooltips::setForeColor(std::uint32_t colour)
{
    if (!window_)
        return;
    foreColour_ = colour;
    window_->setColours(qColour(backColour_), qColour(foreColour_));
}

void cTooltips::SetTipText(QWidget& control, const std::string& text)
{
    if (Tool* tool = window_ ? toolOf(control) : nullptr) {
        tool->text = text;
        // The balloon's text is refreshed only while it is showing this control's tip.
        if (hovered_ == &control && window_->isVisible())
            window_->setText(fromUtf8(text));
    }
}

int cTooltips::ToolTipWidthFromText(const std::string& text) const
{
    // The size is for the text alone in the frame; no title row is counted.
    return window_ ? window_->enlarged(window_->measure(fromUtf8(text))).width() : 0;
}

int cTooltips::ToolTipHeightFromText(const std::string& text) const
{
    return window_ ? window_->enlarged(window_->measure(fromUtf8(text))).height() : 0;
}

int cTooltips::TextWidthFromToolTipWidth(int width) const
{
    // With padding 6 and no margins, a width of 20 leaves a text width of 8; a smaller width gives
    // 0.
    return window_ ? window_->shrunk(QSize(width, 0)).width() : 0;
}

int cTooltips::TextHeightFromToolTipHeight(int height) const
{
    return window_ ? window_->shrunk(QSize(0, height)).height() : 0;
}

bool cTooltips::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    // Events of objects that are not registered tools pass on untouched.
    if (!control || !window_ || !toolOf(*control))
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        hovered_ = control;
        if (enabled_)
            initialTimer_->start(window_->isVisible() ? reshowDelay_ : initialDelay_);
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        if (hovered_ == control) {
            initialTimer_->stop();
            HideTips();
            // A press hides the tip but keeps hovered_, so the following Leave still matches and
            // clears it.
            if (event->type() != QEvent::MouseButtonPress)
                hovered_ = nullptr;
        }
        break;
    case QEvent::ToolTip:
        return true; // this object shows the control's tips, not Qt
    default: break;
    }
    return false;
}

} // namespace frame
