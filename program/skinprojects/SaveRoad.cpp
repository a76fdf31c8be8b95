// The save road.
#include "skinprojects/SaveRoad.h"

#include "skinprojects/DapplexContentLibrary.h"
#include "skinprojects/frmSave.h"

#include "document/frmDocument.h"

#include "frame/localisation/FailureCause.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/windowtools/mdlFloodPctBar.h"

#include "window/Dialogs.h"

#include "host/Paths.h"

#include <cerrno>

namespace skinprojects {

namespace {

// The percent bar of the main window.
class FloodProgress : public CopyProgress {
public:
    // Each step is handed to the main window's flood percent bar: show with the maximum and
    // caption, then updates with the current value, then hide.
    void show(int maximum, const std::string& caption) override { frame::FloodShow(maximum, caption); }
    void update(int value) override { frame::FloodUpdate(value); }
    void hide() override { frame::FloodHide(); }
};

class DocumentExporter : public BitmapExporter {
public:
    // Holds the document by reference and the mode chosen in the save dialog, so it must not
    // outlive the document; each export adds that mode to the caller's arguments and cause
    // pointer.
    DocumentExporter(document::frmDocument& document, float mode) : document_(document), mode_(mode) {}
    document::ExportResult SaveBMPFile(const std::string& srcpath, const std::string& tmppath,
                                       const std::string& filename, const std::string& destfile,
                                       bool saveDecoration, int* cause) override
    {
        return document_.SaveBMPFile(srcpath, tmppath, filename, destfile, saveDecoration, mode_, cause);
    }

private:
    document::frmDocument& document_;
    float mode_;
};

std::string reasonOf(SaveProblem problem)
{
    // Each SaveProblem maps to its localised reason with an English fallback; None gives the empty
    // text.
    switch (problem) {
    case SaveProblem::None: return {};
    case SaveProblem::BaseMissing: return frame::localisedText("SaveBaseMissing", "frmMainNew", "The base skin folder was not found.");
    case SaveProblem::TemplateMissing: return frame::localisedText("SaveTemplateMissing", "frmMainNew", "The template folder was not found.");
    case SaveProblem::TrainFolderMissing: return frame::localisedText("SaveTrainMissing", "frmMainNew", "The base skin has no train folder.");
    case SaveProblem::TrainConfigMissing: return frame::localisedText("SaveTrainConfigMissing", "frmMainNew", "The base skin's train has no config.txt.");
    case SaveProblem::ArtFolderMissing: return frame::localisedText("SaveArtMissing", "frmMainNew", "The base skin's train has no art folder.");
    case SaveProblem::MaskMissing: return frame::localisedText("SaveMaskMissing", "frmMainNew", "The template lacks a mask of the export bitmaps.");
    case SaveProblem::UnsafeName: return frame::localisedText("SaveUnsafeName", "frmMainNew", "The skin name cannot be a folder name.");
    case SaveProblem::TrainsFolderUnusable: return frame::localisedText("SaveTrainsUnusable", "frmMainNew", "The skin folder of the game cannot be used.");
    case SaveProblem::GameFolderNotWritable: return frame::localisedText("SaveGameFolderNotWritable", "frmMainNew", "The game's folder cannot be written.");
    case SaveProblem::StagingFailed: return frame::localisedText("SaveStagingFailed", "frmMainNew", "The skin could not be prepared in the game folder.");
    case SaveProblem::CopyFailed: return frame::localisedText("SaveCopyFailed", "frmMainNew", "A file of the base skin could not be copied.");
    case SaveProblem::ConfigFailed: return frame::localisedText("SaveConfigFailed", "frmMainNew", "The skin's config.txt could not be edited.");
    case SaveProblem::KuidNotNew: return frame::localisedText("SaveKuidNotNew", "frmMainNew", "No new KUID could be recorded in settings/kuid.txt.");
    case SaveProblem::ExportFailed: return frame::localisedText("SaveExportFailed", "frmMainNew", "A skin bitmap could not be written.");
    case SaveProblem::PlacementUnreadable: return frame::localisedText("SavePlacementUnreadable", "frmMainNew", "A view placement file of the base skin cannot be read.");
    case SaveProblem::ProjectFilesTooLarge: return frame::localisedText("SaveFilesTooLarge", "frmMainNew", "The skin holds more colours or layers than its project files can keep.");
    case SaveProblem::ProjectFilesFailed: return frame::localisedText("SaveFilesFailed", "frmMainNew", "colormap.dat or skin.dat could not be written.");
    case SaveProblem::SwapFailed: return frame::localisedText("SaveSwapFailed", "frmMainNew", "The saved skin could not take its place; the old one is unchanged.");
    }
    // Reached only for a value outside the listed enumerators, which gives the empty text too.
    return {};
}

void tell(const std::string& text, window::MessageIcon icon)
{
    window::dialogs().messageBox({text, frame::kProgramTitle, window::MessageButtons::Ok, icon});
}

} // namespace

std::string SaveFailureMessage(const SaveResult& result)
{
    // The message opens with the general failure line and a blank line before the reason.
    std::string text = frame::localisedText("SaveFailed", "frmMainNew", "The skin was not saved.") + "\r\n\r\n";
    // Whatever step met it, a full disk is the cause to name, not the file
    // that happened to be written when space ran out.
    if (result.cause == ENOSPC || result.cause == EDQUOT)
        return text + frame::localisedText("SaveDiskFull", "frmMainNew",
                                "The disk that holds the game folder is full. Free some space on it and save again.");
    // Any other cause is appended to the problem's reason by frame::withCause, and a non-empty
    // detail follows on its own line; a failed copy with a detail thus shows three parts: the
    // header, the reason with its cause, and the detail.
    text += frame::withCause(reasonOf(result.problem), result.cause);
    if (!result.detail.empty())
        text += "\r\n" + result.detail;
    return text;
}

CopyReport CopySkinFolder(const std::string& source, const std::string& destination, const std::string& find,
                          const std::string& replacement)
{
    FloodProgress progress;
    const std::string from = host::withTrailingSlash(source);
    // The copy runs with the main window's percent bar, and its caption is the localised "Copying"
    // followed by the source with a trailing slash and "*.*".
    return skinprojects::CopySkinFolder(source, destination, find, replacement, &progress,
                                        frame::localisedText("Copying", "global", "Copying") + " " + from + "*.*");
}

SaveOutcome SaveSkin(SaveRoadWindow& window)
{
    document::frmDocument* document = window.ActiveForm();
    // Without an open document there is nothing to save, and no message is shown.
    if (!document)
        return SaveOutcome::NoDocument;
    document::OpenSkin& skin = window.skin();
    // An empty template folder stops the save with a bare message, before any check or dialog.
    if (skin.CurrentSkinTemplateDirectory.empty()) {
        tell("current template path is blank!?", window::MessageIcon::None);
        return SaveOutcome::Failed;
    }

    // The sources are checked before the user is asked anything.
    if (const SaveResult checked =
            CheckSaveSources(saveRequestFor(skin, {.skinName = "check"}, document->lstColourMap().items()));
        !checked.ok()) {
        // The check request carries only the name "check" and the current colour map; a failed
        // check is reported the same way as a failed save, and the road stops before the dialog
        // opens.
        tell(SaveFailureMessage(checked), window::MessageIcon::Exclamation);
        return SaveOutcome::Failed;
    }

    frmSave dialog(window);
    dialog.SetupDefault();
    // The dialog is modal over the main form, which is repainted after it closes so that the area
    // the dialog covered is redrawn.
    dialog.Show(window::ShowMode::Modal, &window.mainForm());
    window.mainForm().repaint();
    // An empty Tag means the dialog was cancelled; the dialog is unloaded on this path as on the
    // others.
    if (dialog.tag().empty()) {
        dialog.Unload();
        return SaveOutcome::Cancelled;
    }

    // The name comes from the Tag, and company, country, era and CurMode come from the dialog's
    // controls, all read before the dialog is unloaded.
    SaveRequest request = saveRequestFor(
        skin, {dialog.tag(), dialog.txtCompany.caption(), dialog.cmboCountry.text(), dialog.txtEra.caption()},
        document->lstColourMap().items());
    request.copyingCaption = frame::localisedText("Copying", "global", "Copying");
    const float mode = dialog.CurMode;
    dialog.Unload();

    // The library, exporter and progress bar live only for this one save; the exporter writes the
    // bitmaps from the open document in the mode chosen in the dialog.
    DapplexContentLibrary library;
    DocumentExporter exporter(*document, mode);
    FloodProgress progress;
    const SaveResult result = SaveSkinProject(request, library, exporter, &progress);
    if (!result.ok()) {
        tell(SaveFailureMessage(result), window::MessageIcon::Exclamation);
        return SaveOutcome::Failed;
    }
    // After success the skin takes the project folder the save produced as its name and is marked
    // saved, which AskSaveChanges reads to skip its question.
    skin.CurrentSkinName = result.projectFolder;
    window::dialogs().beep();
    skin.Saved = true;
    return SaveOutcome::Saved;
}

mainwindow::RoadResult AskSaveChanges(SaveRoadWindow& window)
{
    // With no document, or no unsaved changes, there is nothing to ask, and the document is not
    // closed here.
    if (!window.ActiveForm() || window.skin().Saved)
        return mainwindow::RoadResult::Done;
    const window::MessageAnswer answer = window::dialogs().messageBox(
        {frame::localisedText("AskSave", "frmMainNew", "The skin has changes that are not saved. Do you want to save them first?"),
         frame::kProgramTitle, window::MessageButtons::YesNoCancel, window::MessageIcon::Question});
    // Cancel keeps the document; No goes on to close it without saving.
    if (answer == window::MessageAnswer::Cancel)
        return mainwindow::RoadResult::Cancelled;
    if (answer == window::MessageAnswer::Yes) {
        const SaveOutcome outcome = SaveSkin(window);
        // A save that failed, or whose dialog was cancelled, counts as cancelling, so the document
        // keeps its changes and stays open.
        if (outcome == SaveOutcome::Failed || outcome == SaveOutcome::Cancelled)
            return mainwindow::RoadResult::Cancelled;
    }
    // Reached after No or after a successful save.
    window.closeDocument();
    return mainwindow::RoadResult::Done;
}

} // namespace skinprojects
