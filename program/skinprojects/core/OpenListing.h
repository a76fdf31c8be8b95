// What the open dialog lists, as structured records: in open mode the skin
// projects of a product's "World/Custom/Trains/" folder under a root per
// template and base skin pair; in create mode the base skins the asset
// search found, with the templates that name them below. Each node keeps
// its fields apart (`fields`); its key is those fields joined by TAB, as
// the tree shows them, and nothing ever splits a key again, so a TAB in a
// folder name cannot make one node stand for another.
//
// Every folder field ends with "/". Keys:
//   open   root  T TAB B            child  T TAB B TAB F
//   create base  K TAB R+D          template  R+D
// (T template, B base skin, F project folder, K the base skin's KUID text,
// R+D an asset's root and folder).
#pragma once

#include "host/FaultPoint.h"

#include <functional>
#include <string>
#include <vector>

namespace skinprojects {

enum class NodePicture { Base, Skin, Template };

struct OpenNode {
    std::vector<std::string> fields;
    std::string text;
    NodePicture picture = NodePicture::Base;
    int parent = -1;  // index of the parent node, -1 for a root

    std::string key() const;
};

// The KUID lookup of the folder cache: a folder with "/", or "" for none.
using KuidFolderLookup = std::function<std::string(const std::string& kuidText)>;

struct SavedProjectListing {
    std::vector<OpenNode> nodes;
    // The KUID texts of the last listed project's "skin.dat".
    std::string lastTemplateKuid, lastBaseKuid;
};

// The saved projects of `trainsFolder`: each subfolder, in listing order,
// that holds both "colormap.dat" and "skin.dat". A folder the cache does not
// know gives "/" for its T or B; a "skin.dat" without a "\" on its second
// line is listed so (it can still be deleted).
SavedProjectListing ListSavedProjects(const std::string& trainsFolder, const KuidFolderLookup& directoryOf);

// One asset of the library's asset search, its texts as read.
struct FoundAsset {
    std::string kind, root, folder, kuid, username;
};

// `ReadTemplateConfig`: the base skin KUID text that a template's
// "config.txt" names on its last "dapplex-skin" line, "" for none. Lines
// are trimmed of blanks and tabs (a file rewritten by the tag writer puts
// tabs between name and value) and a byte order mark is skipped.
std::string ReadTemplateConfig(const std::string& templateFolder);

// The create-mode tree: base skins first (kind "dapplex-skin"), then the
// templates (kind "dapplex-template") below the base skin whose KUID their
// configuration names, or as roots when it is not listed.
std::vector<OpenNode> ListCreateChoices(const std::vector<FoundAsset>& assets,
                                        const std::function<std::string(const std::string& folder)>& templateBase);

// The full folder of an asset from its root and folder as the library gives
// them: "/" separators, one leading "/" of the folder dropped, "/" at the end.
std::string AssetFolderPath(const std::string& root, const std::string& folder);

// What a delete did.
struct DeleteReport {
    bool refused = false;            // not a project of this Trains folder
    std::vector<std::string> left;   // what could not be removed
    bool ok() const { return !refused && left.empty(); }
};

// Deletes the project folder `projectFolder` of the Trains folder of the
// game in `gameFolder` ("World/Custom/Trains/" below it, spelled so): only
// a direct child of it, holding both project files. A child that is a
// symbolic link loses only the link; a real folder is first moved in one
// rename into the game's staging area (host/StagingArea.h), where a save
// swapping a new project into its path cannot meet it, and is removed
// whole there without following any link inside it. What cannot be removed
// (or a delete killed on the way) stays in the area, for the next staging
// of the game, a save's, to clear; where no staging can be made, the
// folder is removed where it is.
DeleteReport DeleteSkinProject(const std::string& gameFolder, const std::string& projectFolder);

// The fault point of a delete, checked before each file or folder of the
// project is removed, measured by its number from 1: a test holds the
// delete there to see what meets it meanwhile, and a failure there leaves
// that entry as one that could not be removed.
host::FaultPoint& deleteFault();

} // namespace skinprojects
