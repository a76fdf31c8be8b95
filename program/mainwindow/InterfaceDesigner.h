// The seam of interface design mode: the designer window that the main
// window opens at its load in design mode, refreshes after F5, feeds with
// the pointer position, and the Shift drag of an element. Without an
// installed designer, design mode still re-applies the interface on F5 and
// nothing else happens.
#pragma once

#include "frame/core/seams/InstalledSeam.h"

#include <memory>

namespace window {
class Control;
}

namespace mainwindow {

class frmMainNew;

class InterfaceDesigner {
public:
    virtual ~InterfaceDesigner() = default;
    virtual void open(frmMainNew& main) = 0;
    virtual void RefreshData(frmMainNew& main) = 0;
    virtual void showCoordinates(int x, int y) = 0;
    // Drags the element with the mouse and reports its new place.
    virtual void BeginDesignerDrag(frmMainNew& main, window::Control& element) = 0;
};

// The installed designer, null while there is none, and its installation
// (null removes it).
inline constexpr auto& installedInterfaceDesigner = frame::installedSeam<InterfaceDesigner>;
inline constexpr auto& setInterfaceDesigner = frame::installSeam<InterfaceDesigner>;

} // namespace mainwindow
