// The roads over the main window.
#include "skinprojects/MainWindowRoads.h"

#include "skinprojects/FolderKuidLookups.h"
#include "skinprojects/SaveRoad.h"
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/SkinProjectFiles.h"
#include "skinprojects/frmOpen.h"

#include "mainwindow/frmMainNew.h"

#include "document/frmDocument.h"

#include "frame/localisation/FailureCause.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"

#include "host/Paths.h"
#include "window/Dialogs.h"
#include "window/MousePointer.h"

namespace skinprojects {

document::OpenSkin& MainWindowState::skin() { return main_.skin(); }
document::frmDocument* MainWindowState::ActiveForm() { return main_.ActiveForm; }
void MainWindowState::closeDocument() { main_.CloseDocument(); }
window::Form& MainWindowState::mainForm() { return main_; }
bool MainWindowState::alwaysOnTop() const { return main_.cmdOnTop && main_.cmdOnTop->checked(); }

void MainWindowRoads::SaveSkin(mainwindow::frmMainNew& main)
{
    MainWindowState state(main);
    skinprojects::SaveSkin(state);
}

mainwindow::RoadResult MainWindowRoads::AskSaveChanges(mainwindow::frmMainNew& main)
{
    MainWindowState state(main);
    return skinprojects::AskSaveChanges(state);
}

namespace {

// Offers to save the open document and closes it; false when the user
// cancelled, and the document then stays.
bool closeOpenDocument(mainwindow::frmMainNew& main)
{
    if (main.AskSaveChanges() == mainwindow::RoadResult::Cancelled)
        return false;
    if (main.ActiveForm)
        main.CloseDocument();
    return true;
}

// Shows the dialog in `mode` with its tree filled; false when it gave no
// choice.
bool choose(mainwindow::frmMainNew& main, frmOpen& dialog, OpenMode mode)
{
    dialog.setMode(mode);
    window::setMousePointer(main, window::kHourglassPointer);
    window::setMousePointer(dialog, window::kHourglassPointer);
    dialog.RefreshFolders();
    window::setMousePointer(main, window::kDefaultPointer);
    window::setMousePointer(dialog, window::kDefaultPointer);
    dialog.Show(window::ShowMode::Modal, &main);
    main.repaint();
    return !dialog.tag().empty() && dialog.chosenFields().size() == 3;
}

bool folderExists(const std::string& folder)
{
    return folder != "/" && host::resolvePath(folder).has_value();
}

} // namespace

void MainWindowRoads::CreateNew(mainwindow::frmMainNew& main)
{
    if (!closeOpenDocument(main))
        return;
    CreateNewSkin(main);
}

void MainWindowRoads::CreateNewSkin(mainwindow::frmMainNew& main)
{
    MainWindowState state(main);
    frmOpen dialog(state);
    if (choose(main, dialog, OpenMode::Create)) {
        const std::vector<std::string>& chosen = dialog.chosenFields();
        document::OpenSkin& skin = main.skin();
        const std::string base = host::withTrailingSlash(chosen[1]);
        const std::string templ = host::withTrailingSlash(chosen[2]);
        const std::string baseKuid = GetKuidFromDirectory(base + "Train/");
        skin.begin(base, baseKuid, templ, GetKuidFromDirectory(templ), "");
        main.CreateNewFromTemplate(base, templ);
        main.RenderAllSkinnedSteps();
        skin.clearLayers();
    }
    dialog.Unload();
}

void MainWindowRoads::OpenExistingSkin(mainwindow::frmMainNew& main)
{
    if (!closeOpenDocument(main))
        return;
    MainWindowState state(main);
    frmOpen dialog(state);
    if (!choose(main, dialog, OpenMode::Open)) {
        dialog.Unload();
        return;
    }
    const std::vector<std::string> chosen = dialog.chosenFields();
    dialog.Unload();
    const std::string templateFolder = host::withTrailingSlash(chosen[0]);
    const std::string baseFolder = host::withTrailingSlash(chosen[1]);
    const std::string project = host::withTrailingSlash(chosen[2]);
    // A project whose base skin or template is not in this game cannot be
    // painted: it is refused rather than opened against nothing.
    if (!folderExists(templateFolder) || !folderExists(baseFolder)) {
        window::dialogs().messageBox(
            {frame::localisedText("OpenSourcesMissing", "frmMainNew",
                       "The base skin or the template of this skin was not found in the game; it cannot be opened."),
             frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
        return;
    }
    // The project's files are read first: one that stands there but cannot
    // be read is no empty file, and a skin opened without it would be saved
    // over its project without its layers or its colours.
    const std::string skinPath = host::resolvePath(project + "skin.dat").value_or(project + "skin.dat");
    const std::string colourPath = host::resolvePath(project + "colormap.dat").value_or(project + "colormap.dat");
    int skinCause = 0, colourCause = 0;
    SkinFileContents contents = ReadSkinFile(skinPath, &skinCause);
    const std::vector<std::string> colours = ReadColourMapFile(colourPath, &colourCause);
    if (skinCause != 0 || colourCause != 0) {
        window::dialogs().messageBox(
            {frame::withCause(frame::localisedText("OpenFileUnreadable", "frmMainNew",
                                                   "A file of this skin could not be read; it cannot be opened."),
                              skinCause != 0 ? skinCause : colourCause) +
                 "\r\n" + (skinCause != 0 ? skinPath : colourPath),
             frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
        return;
    }
    document::OpenSkin& skin = main.skin();
    const std::string baseKuid = GetKuidFromDirectory(baseFolder);
    skin.begin(baseFolder, baseKuid, templateFolder, GetKuidFromDirectory(templateFolder), project);
    main.CreateNewFromTemplate(baseFolder, templateFolder);
    document::frmDocument* document = main.ActiveForm;
    skin.clearLayers();
    RelinkLayers(contents);
    skin.FontList = std::move(contents.fonts);
    skin.ImageList = std::move(contents.images);
    if (!document)
        return;
    document->InitImageLayers();
    document->lstColourMap().clear();
    for (const std::string& entry : colours)
        document->AddColourStringToColourMap(entry);
    // A template whose masks cannot be read leaves views that cannot be
    // painted and a skin that would save over its project half built: the
    // warning has been shown, and the document goes.
    if (!document->ColourViewsFromColourMap()) {
        main.CloseDocument();
        return;
    }
    main.RenderAllSkinnedSteps();
}

} // namespace skinprojects
