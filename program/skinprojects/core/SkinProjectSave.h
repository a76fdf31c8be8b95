// The file work of a save: the open document becomes the skin project
// folder "<product>/World/Custom/Trains/<name>/", built in a staging folder
// and swapped in only when every step succeeded:
//   1. the renaming copy of the base skin's train asset (over the files of
//      an existing project of that name, which are carried along);
//   2. the tags "username", "description", "asset-filename",
//      "category-region-0", "name" and one "category-era-<k>" per era, set
//      in that order through the content library;
//   3. a new KUID from the library, read back from the last "kuid" line,
//      where the library appends it: it must differ from every "kuid" line
//      of the base, or the library could not record it in
//      "settings/kuid.txt";
//   4. the placeholders "painted_company" and "painted_origin" replaced;
//   5. the export bitmaps "main" (decorated) into the folder and "preview"
//      and "consist" into its "<name>_art/" subfolder;
//   6. "colormap.dat" and "skin.dat".
//
// Before anything is written, the sources are checked: the base skin and
// template folders, the base's "train/" folder with its "config.txt" and its
// art folder "<base>_art/", and for every export bitmap the base holds the
// template's mask of the same size; the skin name must be a plain folder
// name; and "colormap.dat" and "skin.dat" must be files the open reads back
// whole (skinprojects/core/SkinProjectFiles.h). A failed check or step writes nothing into the product's content
// folders; only the KUID handed out in step 3 stays used.
//
// The content library and the document's bitmap export come in through the
// two interfaces below, so this runs without a window.
#pragma once

#include "skinprojects/core/CopyProgress.h"

#include "document/core/DecoratedExport.h"
#include "document/core/LayerRecords.h"
#include "document/core/OpenSkin.h"

#include "host/FaultPoint.h"

#include <string>
#include <vector>

namespace skinprojects {

// What a save takes from the main window and the save dialog.
struct SaveRequest {
    std::string TrainsPath;                    // the product folder
    std::string skinName;                      // as the dialog gives it
    std::string company{};
    std::string origin{};
    std::string eras;                          // "1900,1910"
    std::string CurrentSkinDirectory;          // the base skin folder
    std::string CurrentSkinTemplateDirectory;  // the template folder
    std::string CurrentSkinTemplateDirectoryKUID;
    std::string CurrentSkinDirectoryKUID;
    std::vector<std::string> colourMap;        // the document's entries, in order
    const document::clsFontLayers* FontList = nullptr;
    const document::clsImageLayers* ImageList = nullptr;
    std::string copyingCaption = "Copying";    // localised word of the progress caption
};

// What the save dialog answers.
struct SaveAnswers {
    std::string skinName{};
    std::string company{};
    std::string origin{};
    std::string eras{};
};

// The request that saves `skin` as the dialog answered, with the document's
// colour map entries. The request refers to the skin's layer lists: the
// skin outlives the save.
SaveRequest saveRequestFor(const document::OpenSkin& skin, const SaveAnswers& answers,
                           std::vector<std::string> colourMap);

// The content library's functions that a save calls. Each answers whether
// the call reached the library.
class ContentLibrary {
public:
    virtual ~ContentLibrary() = default;
    virtual bool MKB_SetBrantelBuildPath(const std::string& folder) = 0;
    virtual bool SetConfigValue(const std::string& configPath, const std::string& tag, const std::string& text) = 0;
    virtual bool SaveNewAssetKUID(const std::string& configPath) = 0;
};

// The document's export of one bitmap (`SaveBMPFile`). An exporter that
// knows why a bitmap could not be written (WriteFailed) puts the errno in
// `cause`; one that leaves it 0 names none.
class BitmapExporter {
public:
    virtual ~BitmapExporter() = default;
    virtual document::ExportResult SaveBMPFile(const std::string& srcpath, const std::string& tmppath,
                                               const std::string& filename, const std::string& destfile,
                                               bool saveDecoration, int* cause) = 0;
};

enum class SaveProblem {
    None,
    BaseMissing,           // the base skin folder is not there
    TemplateMissing,       // the template folder is not there
    TrainFolderMissing,    // the base has no "train/" folder of its own (a link is none)
    TrainConfigMissing,    // ... or it has no "config.txt"
    ArtFolderMissing,      // ... or no "<base>_art/" folder
    MaskMissing,           // an export bitmap has no usable mask
    UnsafeName,            // the name could leave the Trains folder
    TrainsFolderUnusable,  // "World/Custom/Trains/" cannot be made, or the name there is no plain folder
    GameFolderNotWritable, // the game's folder refuses the staging folder (read-only, no permission)
    StagingFailed,         // the staging folder could not be made or filled with the old project
    CopyFailed,            // a file of the train asset could not be copied
    ConfigFailed,          // the tags could not be set
    KuidNotNew,            // the new config.txt has no new KUID
    ExportFailed,          // an export bitmap could not be written
    PlacementUnreadable,   // a view placement file of the base stands but cannot be read
    ProjectFilesTooLarge,  // colormap.dat or skin.dat would hold more than the open reads back
    ProjectFilesFailed,    // colormap.dat or skin.dat could not be written
    SwapFailed,            // the finished project could not take its place
};

struct SaveResult {
    SaveProblem problem = SaveProblem::None;
    std::string detail;          // the file or folder concerned
    int cause = 0;               // errno of the failing call where it is known (ENOSPC: the disk is full;
                                 // EROFS, EACCES, EPERM: writing is refused)
    std::string projectFolder;   // after a save: the project folder, with "/"
    std::string kuid;            // after a save: the item's new KUID text
    bool ok() const { return problem == SaveProblem::None; }
};

// The checks made before anything is written.
SaveResult CheckSaveSources(const SaveRequest& request);

SaveResult SaveSkinProject(const SaveRequest& request, ContentLibrary& library, BitmapExporter& exporter,
                           CopyProgress* progress = nullptr);

// The folder of an existing project whose name equals `skinName` without
// regard to case, as spelled on disk, with "/"; empty when there is none.
std::string ExistingProjectFolder(const std::string& trainsFolder, const std::string& skinName);

// The fault point before each step of SaveSkinProject, measured in the
// step's number (1 to 6 as above, 7 before the swap): a failure there fails
// that step.
host::FaultPoint& saveStepFault();

} // namespace skinprojects
