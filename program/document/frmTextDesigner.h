// The text designer: a line of text with its font, style and colours, shown
// in the text box as it will look, added as a text layer to the selected view
// (optionally with a linked clone on the opposite view) or written back into
// the text layer it was given.
//
// The text box's font (`font()`) is the one the layer gets; the style
// buttons only show it. The dialog's mode is a value of its own, set by
// SetupAddBox and ReadValuesFromLayer, never read back from a caption. The
// dialog stays loaded between uses; OK and Close hide it, so the next add
// starts with the text and font used last.
#pragma once

#include "document/LayerDialogOwner.h"
#include "document/LayerDialogParts.h"

#include "window/ControlArray.h"
#include "window/Fonts.h"
#include "window/Form.h"
#include "window/PictureBox.h"
#include "window/StandardControls.h"

#include <cstdint>
#include <string>

namespace document {

class frmTextDesigner : public window::Form {
    Q_OBJECT
public:
    explicit frmTextDesigner(LayerDialogOwner& owner);
    ~frmTextDesigner() override;

    void SetupAddBox();
    void ReadValuesFromLayer(clsFontProperties& layer);

    LayerDialogMode mode() const { return parts_.mode(); }
    const window::FontSpec& font() const { return font_; }
    void setFont(const window::FontSpec& font);
    std::uint32_t foreColour() const { return picForeColor.backColour(); }
    std::uint32_t backColour() const { return picBackColor.backColour(); }

    // The user's roads, also for tests.
    void ok();
    void closeAndReset();
    void moreFontOptions();
    void chooseForeColour();
    void chooseBackColour();
    // B, I, U and S: 0 to 3.
    void styleClick(int which);

    window::TextBox txtText;
    window::PictureBox picForeColor;
    window::PictureBox picBackColor;
    window::CheckBox chkBackColor;
    window::Frame fraQuickFont;
    window::CommandButton chkBold;
    window::CommandButton chkItalic;
    window::CommandButton chkUnderline;
    window::CommandButton chkStrikethrough;
    window::CommandButton cmdFonts;
    window::Frame fraCloningOptions;
    window::ControlArray<window::OptionButton> optnMirror;
    window::Label lblMirrorNote;
    window::CommandButton cmdok;
    window::CommandButton cmdCancel;

protected:
    void onLoad() override;
    void onUnload(bool& cancel) override;
    void onActivate() override;

private:
    void bringStyleButtonsIntoLine();
    void showTextColours();
    void writeValuesToLayer(clsFontProperties& layer) const;

    LayerDialogOwner& owner_;
    LayerDialogParts parts_;
    clsFontProperties* edited_ = nullptr;
    window::FontSpec font_{"Arial", 12};
    bool aligningButtons_ = false;
};

} // namespace document
