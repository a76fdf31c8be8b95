// The seam through which the main window opens the layer dialogs: the text
// designer and the logo chooser, in add mode for the "addtext" and "addlogo"
// commands and in edit mode for a layer the document hands over. Each shows
// its dialog modally over the main window and returns when it has closed.
// Without an installed implementation nothing opens.
#pragma once

#include "document/core/LayerRecords.h"
#include "frame/core/seams/InstalledSeam.h"

#include <memory>
#include <string>

namespace mainwindow {

class frmMainNew;

class LayerDialogs {
public:
    virtual ~LayerDialogs() = default;
    virtual void addText(frmMainNew& main) = 0;
    virtual void addLogo(frmMainNew& main) = 0;
    virtual void editText(frmMainNew& main, document::clsFontProperties& layer) = 0;
    virtual void editLogo(frmMainNew& main, document::clsImageProperties& layer, const std::string& logoName) = 0;
};

// The installed layer dialogs, null while there are none, and their
// installation (null removes them).
inline constexpr auto& installedLayerDialogs = frame::installedSeam<LayerDialogs>;
inline constexpr auto& setLayerDialogs = frame::installSeam<LayerDialogs>;

} // namespace mainwindow
