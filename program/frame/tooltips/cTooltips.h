// cTooltips: one balloon tooltip window owned by one window of the program.
// Controls registered as tools show their text when the mouse rests on them,
// under a title with an icon. Every operation does nothing (or gives 0, false
// or an empty text) before Create has made the window; a second Create
// throws the first window away with its tools.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QWidget;

namespace window {
class Control;
}

namespace frame {

class TooltipBalloon;

class cTooltips : public QObject {
    Q_OBJECT
public:
    // Tool flags; every tool carries the first two.
    static constexpr int kIdIsWindow = 0x01;
    static constexpr int kSubclass = 0x10;
    static constexpr int kTrack = 0x20;
    // Window style flag of Create.
    static constexpr int kBalloonStyle = 0x40;
    // Delay modes.
    static constexpr int kDelayAutomatic = 0, kDelayReshow = 1, kDelayAutoPop = 2, kDelayInitial = 3;

    cTooltips();
    ~cTooltips() override;

    void Create(QWidget& owner, int flags);
    // A control without a window of its own (a timer, a menu item) cannot be
    // a tool. An empty text registers the tool without a text.
    void AddTool(window::Control& control, int flags, const std::string& text);
    void DeleteTool(QWidget& control);

    int MaxTipWidth() const;
    void setMaxTipWidth(int width);
    std::string Title() const { return title_; }
    void setTitle(const std::string& title);
    // 0 none, 1 information, 2 warning, 3 error.
    int Icon() const { return icon_; }
    void setIcon(int icon);
    void SetDelayTime(int mode, int milliseconds);
    int GetDelayTime(int mode) const;
    bool Enabled() const { return window_ && enabled_; }
    void setEnabled(bool enabled);

    void SetTracking(QWidget& control, bool on);
    void SetTrackPosition(QWidget& control, int x, int y);
    void HideTips();
    // True when (x, y) of `control` lies on one of its tools.
    bool HitTest(QWidget& control, int x, int y) const;

    int MarginLeft() const { return margins_[0]; }
    int MarginTop() const { return margins_[1]; }
    int MarginRight() const { return margins_[2]; }
    int MarginBottom() const { return margins_[3]; }
    void setMarginLeft(int margin) { setMargin(0, margin); }
    void setMarginTop(int margin) { setMargin(1, margin); }
    void setMarginRight(int margin) { setMargin(2, margin); }
    void setMarginBottom(int margin) { setMargin(3, margin); }

    int GetShellVersion() const { return 0; }
    int GetTooltipWidth(QWidget& control) const;
    int GetTooltipHeight(QWidget& control) const;
    void SetToolRect(QWidget& control, int left, int top, int right, int bottom);
    int ToolCount() const { return window_ ? static_cast<int>(tools_.size()) : 0; }

    // Colour values; one with 0x80 in its high byte names a system colour.
    std::uint32_t BackColor() const;
    void setBackColor(std::uint32_t colour);
    std::uint32_t ForeColor() const;
    void setForeColor(std::uint32_t colour);

    void SetTipText(QWidget& control, const std::string& text);

    // Size of the tooltip that a text needs, and the text area a tooltip
    // size leaves.
    int ToolTipWidthFromText(const std::string& text) const;
    int ToolTipHeightFromText(const std::string& text) const;
    int TextWidthFromToolTipWidth(int width) const;
    int TextHeightFromToolTipHeight(int height) const;

    // Shows the tip of the control's tool now, as resting the mouse on it
    // does; false when it has no tool with a text or tips are disabled.
    bool ShowTip(QWidget& control);
    // The balloon, for those who look at what is shown; none before Create.
    TooltipBalloon* balloon() const { return window_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> control;
        int flags = 0;
        std::string text;
        QRect rect;
        bool tracking = false;
        QPoint trackPosition;
    };

    Tool* toolOf(QWidget& control);
    const Tool* toolOf(QWidget& control) const;
    void destroyWindow();
    void setMargin(int side, int margin);
    void showTool(const Tool& tool, const QPoint& globalPosition);
    void applyTitle();

    std::unique_ptr<TooltipBalloon> window_;
    bool enabled_ = false;
    int icon_ = 0;
    std::string title_;
    int maxTipWidth_ = -1;
    int margins_[4] = {0, 0, 0, 0};
    int initialDelay_ = 500;
    int autoPopDelay_ = 5000;
    int reshowDelay_ = 100;
    std::uint32_t backColour_ = 0x80000018; // the system's tooltip colours
    std::uint32_t foreColour_ = 0x80000017;
    std::vector<Tool> tools_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> hovered_;
    QTimer* initialTimer_;
    QTimer* autoPopTimer_;
};

} // namespace frame
