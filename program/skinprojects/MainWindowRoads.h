// The skin-project roads as the main window reaches them: `MainWindowState`
// shows frmMainNew to the roads as a SaveRoadWindow (the open skin's model,
// its open document, closing it, and the window that owns the dialogs), and
// `MainWindowRoads` is the SkinProjectRoads the program installs, running
// the save, create and open roads over that view. Create and open first
// offer to save the open document and stop when the user cancels; after
// them the previous document is gone, also when the dialog was cancelled. The view holds only a
// reference: it never outlives the call that made it.
#pragma once

#include "skinprojects/SaveRoadWindow.h"

#include "mainwindow/SkinProjectRoads.h"

namespace mainwindow {
class frmMainNew;
}

namespace skinprojects {

class MainWindowState : public SaveRoadWindow {
public:
    explicit MainWindowState(mainwindow::frmMainNew& main) : main_(main) {}

    document::OpenSkin& skin() override;
    document::frmDocument* ActiveForm() override;
    void closeDocument() override;
    window::Form& mainForm() override;
    bool alwaysOnTop() const override;

private:
    mainwindow::frmMainNew& main_;
};

class MainWindowRoads : public mainwindow::SkinProjectRoads {
public:
    void SaveSkin(mainwindow::frmMainNew& main) override;
    void CreateNew(mainwindow::frmMainNew& main) override;
    void OpenExistingSkin(mainwindow::frmMainNew& main) override;
    mainwindow::RoadResult AskSaveChanges(mainwindow::frmMainNew& main) override;

    // The create dialog and the new document, after the open one is closed.
    static void CreateNewSkin(mainwindow::frmMainNew& main);
};

} // namespace skinprojects
