// The roads over the main window.
#include "skinprojects/MainWindowRoads.h"

#include "skinprojects/SaveRoad.h"

#include "mainwindow/frmMainNew.h"

namespace skinprojects {

std::string MainWindowState::TrainsPath() const { return main_.TrainsPath; }
void MainWindowState::setTrainsPath(const std::string& folder) { main_.TrainsPath = folder; }
std::string MainWindowState::CurrentSkinName() const { return main_.CurrentSkinName; }
void MainWindowState::setCurrentSkinName(const std::string& name) { main_.CurrentSkinName = name; }
std::string MainWindowState::CurrentSkinDirectory() const { return main_.CurrentSkinDirectory; }
std::string MainWindowState::CurrentSkinTemplateDirectory() const { return main_.CurrentSkinTemplateDirectory; }
std::string MainWindowState::CurrentSkinDirectoryKUID() const { return main_.CurrentSkinDirectoryKUID; }
std::string MainWindowState::CurrentSkinTemplateDirectoryKUID() const { return main_.CurrentSkinTemplateDirectoryKUID; }
bool MainWindowState::Saved() const { return main_.Saved; }
void MainWindowState::setSaved(bool saved) { main_.Saved = saved; }
bool MainWindowState::OperationCancelled() const { return main_.OperationCancelled; }
void MainWindowState::setOperationCancelled(bool cancelled) { main_.OperationCancelled = cancelled; }
document::clsFontLayers& MainWindowState::FontList() { return main_.FontList; }
document::clsImageLayers& MainWindowState::ImageList() { return main_.ImageList; }
document::frmDocument* MainWindowState::ActiveForm() { return main_.ActiveForm; }
void MainWindowState::closeDocument() { main_.CloseDocument(); }
window::Form& MainWindowState::mainForm() { return main_; }
bool MainWindowState::alwaysOnTop() const { return main_.cmdOnTop && main_.cmdOnTop->checked(); }

void MainWindowRoads::SaveSkin(mainwindow::frmMainNew& main)
{
    MainWindowState state(main);
    skinprojects::SaveSkin(state);
}

void MainWindowRoads::AskSaveChanges(mainwindow::frmMainNew& main)
{
    MainWindowState state(main);
    skinprojects::AskSaveChanges(state);
}

void MainWindowRoads::CreateNew(mainwindow::frmMainNew&) {}

void MainWindowRoads::OpenExistingSkin(mainwindow::frmMainNew&) {}

} // namespace skinprojects
