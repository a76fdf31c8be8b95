// What the skin-project roads need of the main window: the open skin's
// model (the game folder, the skin's folders, KUID texts and name, the
// "saved" flag, the layer lists), the open document, and the things only
// the main window can do (close the document and own the dialogs). The main
// window implements it; tests give it a stand-in.
#pragma once

#include "document/core/OpenSkin.h"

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

    virtual document::OpenSkin& skin() = 0;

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
