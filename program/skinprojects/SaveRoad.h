// The save road of the main window: `SaveSkin` (the save dialog, then the
// staged save of the skin project folder), `AskSaveChanges` (the question
// before the open document is closed) and `CopySkinFolder` (the renaming
// copy with the main window's progress bar).
//
// Cancel protocol: a caller clears the window's `OperationCancelled`, calls
// AskSaveChanges or SaveSkin, and stops when the flag is set afterwards.
// SaveSkin also answers what became of the save; a save that failed sets
// the flag too, so that Yes to the save question never closes a document
// whose changes were not saved. A failed save writes nothing into the
// product's content folders, says why, and leaves the document open and
// unsaved.
#pragma once

#include "skinprojects/SaveRoadWindow.h"
#include "skinprojects/core/SkinProjectSave.h"
#include "skinprojects/core/TrainAssetCopy.h"

#include <string>

namespace skinprojects {

enum class SaveOutcome {
    NoDocument,  // nothing open: nothing happened
    Saved,
    Cancelled,   // the save dialog was cancelled
    Failed,      // refused or failed, with a message
};

SaveOutcome SaveSkin(SaveRoadWindow& window);

void AskSaveChanges(SaveRoadWindow& window);

CopyReport CopySkinFolder(const std::string& source, const std::string& destination, const std::string& find,
                          const std::string& replacement);

// The message shown for a failed save.
std::string SaveFailureMessage(const SaveResult& result);

} // namespace skinprojects
