// The skin that is open in the program, apart from its pixels: the game it
// is painted for, the base skin and template it was made from with their
// KUID texts, the project folder it was saved as, whether its changes are
// saved, and its text and logo layers. The main window owns the one model
// beside the open document; the document, the layer dialogs and the
// skin-project roads all work on it. The colour map stays with the
// document's views, whose paints and undo steps change it.
//
// Folder paths end with "/".
#pragma once

#include "document/core/LayerRecords.h"

#include <string>

namespace document {

struct OpenSkin {
    // The game folder, empty when no game is chosen.
    std::string TrainsPath;
    // The skin project folder it was last saved as or opened from; empty
    // for a skin made from a template and not yet saved.
    std::string CurrentSkinName;
    // The base skin and the template, and their KUID texts.
    std::string CurrentSkinDirectory;
    std::string CurrentSkinTemplateDirectory;
    std::string CurrentSkinDirectoryKUID;
    std::string CurrentSkinTemplateDirectoryKUID;
    bool Saved = false;
    clsFontLayers FontList;
    clsImageLayers ImageList;

    // The sources and name of a skin begun from a base skin and a template,
    // or opened from the project folder `project` ("" for a new one).
    void begin(const std::string& base, const std::string& baseKuid, const std::string& templ,
               const std::string& templKuid, const std::string& project)
    {
        CurrentSkinDirectory = base;
        CurrentSkinDirectoryKUID = baseKuid;
        CurrentSkinTemplateDirectory = templ;
        CurrentSkinTemplateDirectoryKUID = templKuid;
        CurrentSkinName = project;
    }

    void clearLayers()
    {
        FontList.Clear();
        ImageList.Clear();
    }
};

} // namespace document
