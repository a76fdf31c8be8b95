// The designer of interface design mode behind the main window's seam: it
// shows frmInterfaceInfo owned by the main window, drags elements with the
// mouse and reports their new places to it.
//
// The designer outlives the main window and its designer window: it keeps
// the Tag of the element last dragged and makes the designer window again
// when the one it had went with an earlier main window.
#pragma once

#include "mainwindow/InterfaceDesigner.h"
#include "mainwindow/frmInterfaceInfo.h"

#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace mainwindow {

class InterfaceInfoDesigner : public InterfaceDesigner {
public:
    // Moves the element with the pointer until the left button is released.
    using DragMove = std::function<void(QWidget& element)>;

    InterfaceInfoDesigner();
    explicit InterfaceInfoDesigner(DragMove move) : move_(std::move(move)) {}
    ~InterfaceInfoDesigner() override;

    void open(frmMainNew& main) override;
    void RefreshData(frmMainNew& main) override;
    void showCoordinates(int x, int y) override;
    void BeginDesignerDrag(frmMainNew& main, window::Control& element) override;

    // The designer window of the current showing; null before the first.
    frmInterfaceInfo* window() const { return form_.data(); }
    const std::string& lastEditTag() const { return lastEditTag_; }

private:
    frmInterfaceInfo& formFor(frmMainNew& main);

    DragMove move_;
    QPointer<frmInterfaceInfo> form_;
    std::string lastEditTag_;
};

// Follows the pointer with the element inside its parent until the left
// button comes up.
void dragElementWithMouse(QWidget& element);

} // namespace mainwindow
