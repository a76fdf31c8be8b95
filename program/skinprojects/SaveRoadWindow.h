// What the save road reads and writes of the main window: its public state
// (the product folder, the open skin's folders and KUID texts, the skin
// name, the "saved" and "cancelled" flags, the layer lists), the open
// document, and the two things only the main window can do (close the
// document and host the dialogs). The main window implements it; tests give
// it a stand-in.
#pragma once

#include "document/core/LayerRecords.h"

#include <string>

namespace document {
class frmDocument;
}
namespace window {
class Form;
}

namespace skinprojects {

class SaveRoadWindow {
public:
    virtual ~SaveRoadWindow() = default;

    // The product folder, with a trailing "/".
    virtual std::string TrainsPath() const = 0;
    virtual void setTrainsPath(const std::string& folder) = 0;

    // The current skin project folder (with "/"), empty after a create.
    virtual std::string CurrentSkinName() const = 0;
    virtual void setCurrentSkinName(const std::string& name) = 0;

    // The open skin's base skin and template folders, with "/", and their
    // KUID texts.
    virtual std::string CurrentSkinDirectory() const = 0;
    virtual std::string CurrentSkinTemplateDirectory() const = 0;
    virtual std::string CurrentSkinDirectoryKUID() const = 0;
    virtual std::string CurrentSkinTemplateDirectoryKUID() const = 0;

    virtual bool Saved() const = 0;
    virtual void setSaved(bool saved) = 0;
    virtual bool OperationCancelled() const = 0;
    virtual void setOperationCancelled(bool cancelled) = 0;

    virtual document::clsFontLayers& FontList() = 0;
    virtual document::clsImageLayers& ImageList() = 0;

    // The open document, or null.
    virtual document::frmDocument* ActiveForm() = 0;
    // Unloads the open document, sets `ActiveForm` to none and hides both
    // scroll bars of the viewport.
    virtual void closeDocument() = 0;

    // The main window, to repaint after a dialog.
    virtual window::Form& mainForm() = 0;
    // "Always on Top" is checked (`cmdOnTop`).
    virtual bool alwaysOnTop() const = 0;
};

} // namespace skinprojects
