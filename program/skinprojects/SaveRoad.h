// The save road of the main window: `SaveSkin` (the save dialog, then the
// staged save of the skin project folder), `AskSaveChanges` (the question
// before the open document is closed) and `CopySkinFolder` (the renaming
// copy with the main window's progress bar).
//
// SaveSkin answers what became of the save, AskSaveChanges whether the
// caller may go on: the question cancelled, or Yes to it with a save that
// was cancelled or failed, answers Cancelled, so that a document whose
// changes were not saved is never closed. A failed save writes nothing into
// the product's content folders, says why, and leaves the document open and
// unsaved.
#pragma once

#include "skinprojects/SaveRoadWindow.h"
#include "skinprojects/core/SkinProjectSave.h"
#include "skinprojects/core/TrainAssetCopy.h"

#include "mainwindow/SkinProjectRoads.h"

#include <string>

namespace skinprojects {

enum class SaveOutcome {
    NoDocument,  // nothing open: nothing happened
    Saved,
    Cancelled,   // the save dialog was cancelled
    Failed,      // refused or failed, with a message
};

SaveOutcome SaveSkin(SaveRoadWindow& window);

// Closes the open document unless the user cancelled.
mainwindow::RoadResult AskSaveChanges(SaveRoadWindow& window);

CopyReport CopySkinFolder(const std::string& source, const std::string& destination, const std::string& find,
                          const std::string& replacement);

// The message shown for a failed save.
std::string SaveFailureMessage(const SaveResult& result);

} // namespace skinprojects
