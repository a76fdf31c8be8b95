// What the logo library dialog and the text designer need of the main
// window that owns them: the open skin's model, the open document, the
// program folder, whether the window is topmost and its colour chooser. The
// main window implements it; tests give it a small stand-in.
#pragma once

#include "document/core/OpenSkin.h"

#include <cstdint>
#include <optional>
#include <string>

namespace document {

class frmDocument;

// Whether a layer dialog adds new layers or changes one it was given.
enum class LayerDialogMode { Add, Edit };

class LayerDialogOwner {
public:
    virtual ~LayerDialogOwner() = default;

    // The open skin, whose layer lists the dialogs change.
    virtual OpenSkin& skin() = 0;
    // The open document, or null.
    virtual frmDocument* ActiveForm() = 0;
    // The program folder with a trailing "/".
    virtual std::string AppPath() const = 0;
    // "Always on Top" is ticked.
    virtual bool alwaysOnTop() const = 0;
    // The main window's colour chooser started from `colour`; nothing when
    // cancelled.
    virtual std::optional<std::uint32_t> chooseColour(std::uint32_t colour) = 0;
};

} // namespace document
