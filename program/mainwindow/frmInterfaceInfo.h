// The designer window of interface design mode: a tree of the main window's
// elements (one node per Tag, the palette by its cell 0) with their place,
// size and visibility, the pointer's position in the main window, and the
// choice to write every dragged element's new place into "Interface.txt".
//
// The element last dragged is remembered by its Tag, in text the designer
// keeps over every showing of this window and of the main window; it is
// looked up in the main window that owns this one when it is needed, so no widget
// of an earlier showing is ever reached. A failed rewrite of
// "Interface.txt" leaves the file as it was and is told in a message.
#pragma once

#include "window/Form.h"
#include "window/StandardControls.h"

#include <string>
#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

namespace mainwindow {

class frmMainNew;

// The element of the main window that carries `tag` (the palette: cell 0);
// null when none does.
window::Control* designElementByTag(frmMainNew& main, std::string_view tag);

class frmInterfaceInfo : public window::Form {
    Q_OBJECT
public:
    // `lastEditTag` is the designer's memory of the element last dragged.
    explicit frmInterfaceInfo(std::string& lastEditTag);

    // The main window that owns this window; null when it has none.
    frmMainNew* owner() const;

    void RefreshData();
    void ModifyComponentDetails(const std::string& TagName, int X, int Y, int Width, int Height, bool Visible);
    // The element's current values, as a drag reports them.
    void reportElement(window::Control& element);
    void showCoordinates(int x, int y);

    window::Label lblAbout;
    QTreeWidget* TV;
    window::Label lblMouseXCaption, lblMouseX, lblMouseYCaption, lblMouseY;
    window::CheckBox chkSave;
    window::CheckBox chkAlwaysShow;
    window::Timer tmr;
    window::Label lblX, lblY, lblWidth, lblHeight;
    window::TextBox txtX, txtY, txtWidth, txtHeight;

    // The node of that key, first in the tree's order; null without one.
    QTreeWidgetItem* nodeByKey(const std::string& key) const;

protected:
    void onLoad() override;

private:
    void SaveComponentPosition(QTreeWidgetItem* node);
    void treeClicked(QTreeWidgetItem* node);
    void firstTick();

    std::string& lastEditTag_;
};

} // namespace mainwindow
