// What the hosted document needs of the main window: the DocumentHost face
// of frmMainNew, kept apart from the window's own members since the
// window's public state uses the same name (CurrentStep) as a variable.
// Included by the window's own sources.
#pragma once

#include "mainwindow/LayerDialogs.h"
#include "mainwindow/frmMainNew.h"

#include "frame/windowtools/mdlFloodPctBar.h"

namespace mainwindow {

// Adapts the main window to the DocumentHost interface that a hosted document calls. Each override
// forwards to something else: a member of the frmMainNew held by reference, its Viewport or scroll
// bars, the frame progress-bar functions, or the installed layer dialogs. Host keeps no state
// beyond that reference, so it must not outlive the window it was built with.
class frmMainNew::Host : public document::DocumentHost {
public:
    explicit Host(frmMainNew& main) : main_(main) {}

    document::OpenSkin& skin() override { return main_.skin(); }
    // Returns the window's step variable as a plain int, the type the interface declares.
    int CurrentStep() const override { return main_.CurrentStep; }
    std::uint32_t primaryColour() const override { return main_.primaryColour(); }
    std::uint32_t secondaryColour() const override { return main_.secondaryColour(); }
    void setPrimaryColour(std::uint32_t colour) override { main_.setPrimaryColour(colour); }
    void setSecondaryColour(std::uint32_t colour) override { main_.setSecondaryColour(colour); }
    int viewportWidth() const override { return main_.Viewport->width(); }
    int viewportHeight() const override { return main_.Viewport->height(); }
    window::Picture viewportPicture() const override { return main_.Viewport->picture(); }
    int verticalScrollBarWidth() const override { return main_.VScroll1->width(); }
    int horizontalScrollBarHeight() const override { return main_.HScroll1->height(); }
    // The bar raised second ends up on top, so horizontalFirst true leaves the vertical bar above
    // the horizontal one where they overlap.
    void bringScrollBarsToFront(bool horizontalFirst) override
    {
        if (horizontalFirst) {
            main_.HScroll1->raise();
            main_.VScroll1->raise();
        } else {
            main_.VScroll1->raise();
            main_.HScroll1->raise();
        }
    }
    // raise restacks the window above its siblings, and activateWindow asks for it to become the
    // active window.
    void bringToForeground() override
    {
        main_.raise();
        main_.activateWindow();
    }
    void FloodShow(int maximum, const std::string& caption) override { frame::FloodShow(maximum, caption); }
    void FloodUpdate(int value) override { frame::FloodUpdate(value); }
    void FloodHide() override { frame::FloodHide(); }
    void editFontLayer(document::clsFontProperties& layer) override
    {
        // With no layer dialogs installed, the edit request is dropped and the layer stays as it
        // is; editImageLayer below behaves the same.
        if (auto& dialogs = installedLayerDialogs())
            dialogs->editText(main_, layer);
    }
    void editImageLayer(document::clsImageProperties& layer, const std::string& logoName) override
    {
        if (auto& dialogs = installedLayerDialogs())
            dialogs->editLogo(main_, layer, logoName);
    }
    void closeDocument() override { main_.CloseDocument(); }

private:
    frmMainNew& main_;
};

} // namespace mainwindow
