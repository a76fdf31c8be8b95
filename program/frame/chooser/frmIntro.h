// frmIntro: the interface chooser. It lists the interfaces of the program's
// "Interfaces" folder that fit the monitor, shows the preview and header
// fields of the selected one, remembers the last choice ("LastInterface")
// and the wish to always load it ("AlwaysLoad") in the settings store,
// registers the program in the product registry, and hands the chosen
// interface to the main window through the launcher of MainWindowHandOver.
//
// It continues by itself, without showing itself, when only one interface
// fits or when "AlwaysLoad" asks for it and something is selected; with
// nothing to load it always shows itself, so start-up never ends in a
// process without a window. A failed hand-over leaves the chooser shown.
//
// Keys: every key that produces a character loads the selection; keys that
// produce none (the arrows, Home, End ...) move in the list as usual.
#pragma once

#include "frame/tooltips/cTooltips.h"
#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/Picture.h"

#include <string>

namespace window {
class CheckBox;
class ImageBox;
class Label;
class ListView;
class Timer;
}

namespace frame {

class frmIntro : public window::Form {
    Q_OBJECT
public:
    explicit frmIntro(QWidget* parent = nullptr);
    ~frmIntro() override;

    // When true at load (or at showInterfaceChooser), the shortcuts of
    // "AlwaysLoad" and of a single interface are skipped and the chooser is
    // shown; reset to false at the end of every load.
    bool ForceShow = false;

    // Hands the selected interface to the main window, stores it as
    // "LastInterface" and hides the chooser. True when the main window took
    // it; with nothing selected, or no main window to take it, nothing
    // changes and the chooser stays (or becomes) visible.
    bool LoadCommand();

    // Fills the list afresh from the "Interfaces" folder: the interfaces
    // that fit the monitor, in folder-name order, "LastInterface" selected
    // (else the first); then the preview of the selection.
    void BuildInterfaceList();

    // Shown again while loaded (the way back from the main window): the
    // list built afresh, then shown when ForceShow is set, else decided as
    // at load; ForceShow is reset.
    void ShowAgain();

    // Preview and header fields of the selected interface.
    void ShowSelectedInterface();

    // The tooltip of chkAlways (64: balloon).
    void SetupTooltips(int flags);

    window::ListView& LVInterfaces() const { return *LVInterfaces_; }
    window::ImageBox& picPreview() const { return *picPreview_; }
    window::Label& lblAuthor() const { return *lblAuthor_; }
    window::Label& lblRes() const { return *lblRes_; }
    window::Label& lblVer() const { return *lblVer_; }
    window::Label& lblVersion() const { return *lblVersion_; }
    window::CheckBox& chkAlways() const { return *chkAlways_; }
    window::ImageBox& imgLoad() const { return *imgLoad_; }
    window::ImageBox& imgClose() const { return *imgClose_; }
    window::Timer& tmrContinue() const { return *tmrContinue_; }
    cTooltips& tooltips() { return tooltips_; }
    const window::Picture& background() const { return background_; }

protected:
    void onLoad() override;
    void onUnload(bool& cancel) override;
    void onKeyPress(int& keyAscii) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Ticks chkAlways from "AlwaysLoad" and either continues (hidden, by the
    // 1 ms timer) or shows the chooser.
    void decideWhetherToShow();
    void registerProduct();
    void blendCheckBoxIntoBackground();

    window::ListView* LVInterfaces_;
    window::ImageBox* picPreview_;
    window::Label* lblAuthor_;
    window::Label* lblRes_;
    window::Label* lblVer_;
    window::ControlArray<window::Label> lblInfo;
    window::Label* lblVersion_;
    window::CheckBox* chkAlways_;
    window::ImageBox* imgLoad_;
    window::ImageBox* imgClose_;
    window::ImageBox* imgTitle_;
    window::Timer* tmrContinue_;
    window::Picture background_;
    cTooltips tooltips_;
};

// The program's one chooser, made at first use; it lives to the end.
frmIntro& InterfaceChooser();

// The way back from the main window ("Return to Interface Selector"): sets
// the chooser's ForceShow and shows it with a list built afresh from the
// "Interfaces" folder, so interfaces added or removed since start-up are seen.
// A chooser that is not loaded is loaded (its whole load handler runs, with
// ForceShow as given); a loaded one only rebuilds its list and, with
// `forceShow` true, shows itself whatever the list holds (with `forceShow`
// false it decides as at load). The main window unloads itself first.
void showInterfaceChooser(bool forceShow);

} // namespace frame
