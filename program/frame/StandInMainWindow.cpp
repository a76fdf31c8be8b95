// The stand-in main window: one form, made at the first hand-over.
//
// Unloading it ends the program as the main window does: the chooser, hidden
// but loaded, is unloaded with it. Its button goes back to the chooser with a
// list built afresh, as the main window's "Return to Interface Selector".
#include "frame/StandInMainWindow.h"

#include "frame/MainWindowHandOver.h"
#include "frame/ProgramIdentity.h"
#include "frame/frmIntro.h"
#include "window/Form.h"
#include "window/StandardControls.h"

#include <QTimer>

namespace frame {

namespace {

class StandInMainWindow : public window::Form {
public:
    StandInMainWindow() : Form("frmMainNew")
    {
        resize(480, 200);
        lblInterface_ = new window::Label(*this, "lblInterface");
        lblInterface_->setGeometry(16, 16, 448, 100);
        lblInterface_->setWordWrap(true);
        cmdReturn_ = new window::CommandButton(*this, "cmdReturn");
        cmdReturn_->setCaption("&Return to Interface Selector");
        cmdReturn_->setGeometry(16, 140, 220, 32);
        connect(cmdReturn_, &QPushButton::clicked, this, [this] {
            returning_ = true;
            const bool unloaded = Unload();
            returning_ = false;
            if (unloaded)
                showInterfaceChooser(true);
        });
    }

    void open(const std::string& interfaceName)
    {
        setCaption(interfaceName);
        lblInterface_->setCaption("Interface \"" + interfaceName + "\" of " + kProgramTitle + ".");
        Show();
    }

protected:
    void onUnload(bool&) override
    {
        if (returning_)
            return;
        // The program ends with its main window; the chooser stays loaded
        // while hidden, so it goes too, after this unload has finished.
        QTimer::singleShot(0, [] {
            for (window::Form* form : window::Form::loadedForms())
                form->Unload();
        });
    }

private:
    window::Label* lblInterface_;
    window::CommandButton* cmdReturn_;
    bool returning_ = false;
};

class StandInLauncher : public MainWindowLauncher {
public:
    bool openMainWindow(const std::string& interfaceName) override
    {
        if (!window_)
            window_ = new StandInMainWindow;
        window_->open(interfaceName);
        return window_->isLoaded();
    }

private:
    StandInMainWindow* window_ = nullptr;
};

} // namespace

void installStandInMainWindowIfNone()
{
    if (!mainWindowLauncher())
        setMainWindowLauncher(std::make_unique<StandInLauncher>());
}

} // namespace frame
