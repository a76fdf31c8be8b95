// What the document window needs of the main window that owns it: the open
// skin's model, the current step, the colour swatches, the viewport that
// hosts the document and its scroll bars, the progress bar, the layer
// dialogs, and the closing of the open document. The main window implements
// it; tests give it a small stand-in.
#pragma once

#include "document/core/LayerRecords.h"
#include "document/core/OpenSkin.h"

#include "window/Picture.h"

#include <cstdint>
#include <string>

namespace document {

// The main window's steps (`CurrentStep`).
enum Step : int { StepCreateOrOpen = 0, StepPaint = 1, StepTextLayers = 2, StepLogoLayers = 3, StepSave = 4 };

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // The open skin: its folders, "saved" flag and layer lists.
    virtual OpenSkin& skin() = 0;
    virtual int CurrentStep() const = 0;

    // The primary (left button) and secondary (right button) swatches'
    // colours, as colour values (0x00BBGGRR).
    virtual std::uint32_t primaryColour() const = 0;
    virtual std::uint32_t secondaryColour() const = 0;
    virtual void setPrimaryColour(std::uint32_t colour) = 0;
    virtual void setSecondaryColour(std::uint32_t colour) = 0;

    // The viewport box, in pixels, with its picture, and its scroll bars.
    virtual int viewportWidth() const = 0;
    virtual int viewportHeight() const = 0;
    virtual window::Picture viewportPicture() const = 0;
    virtual int verticalScrollBarWidth() const = 0;
    virtual int horizontalScrollBarHeight() const = 0;
    // Puts both scroll bars in front of the document, the horizontal one
    // first when `horizontalFirst`, else the vertical one first.
    virtual void bringScrollBarsToFront(bool horizontalFirst) = 0;
    // Brings the main window to the foreground.
    virtual void bringToForeground() = 0;

    // The progress bar of the percent-bar box.
    virtual void FloodShow(int maximum, const std::string& caption) = 0;
    virtual void FloodUpdate(int value) = 0;
    virtual void FloodHide() = 0;

    // The layer dialogs, shown modally over the main window to edit a layer
    // (the text designer; the logo dialog with the logo's name selected).
    virtual void editFontLayer(clsFontProperties& layer) = 0;
    virtual void editImageLayer(clsImageProperties& layer, const std::string& logoName) = 0;

    // Unloads the open document (`ActiveForm`), for the document itself when
    // an operation it started on its own cannot go on.
    virtual void closeDocument() = 0;
};

} // namespace document
