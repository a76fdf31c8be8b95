// The mouse events of one widget as the windows' handlers receive them:
// MouseDown, MouseMove and MouseUp with a button mask, a shift mask and whole
// pixel positions, then Click on a left release inside the widget, and
// DblClick in place of the second press of a double click (so a double click
// reads MouseDown, MouseUp, Click, DblClick, MouseUp).
//
// While disabled it raises nothing, and the widget's own handling still runs.
#pragma once

#include <QObject>

class QWidget;

namespace window {

class MouseEvents : public QObject {
    Q_OBJECT
public:
    explicit MouseEvents(QWidget& widget);

    void setRaising(bool raising) { raising_ = raising; }
    bool raising() const { return raising_; }

signals:
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void Click();
    void DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    bool raising_ = true;
};

} // namespace window
