// The layer dialogs the program installs behind the main window's
// LayerDialogs seam: the document's logo library dialog and text designer,
// made at their first use and kept loaded between uses, each shown modally
// over the main window that asked.
#pragma once

#include "mainwindow/LayerDialogs.h"

#include <memory>

namespace document {
class frmLogoChooser;
class frmTextDesigner;
}

namespace mainwindow {

std::unique_ptr<LayerDialogs> makeDocumentLayerDialogs();

// The dialogs of the installed implementation when it is this one and has
// made them; null otherwise (tests script them through these).
document::frmLogoChooser* installedLogoChooser();
document::frmTextDesigner* installedTextDesigner();

} // namespace mainwindow
