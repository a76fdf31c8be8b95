// The palette dialog: lists the palettes of the program's "palettes/" folder,
// previews the one selected in 8 rows of 16 swatches, and in save mode asks
// for a name. The caller makes a dialog, calls SetupForOpen or SetupForSave,
// shows it modally and reads its Tag: the chosen or typed name, or the empty
// text when cancelled.
//
// The mode is the value the setup set, never read back from a caption. A
// typed name that a palette name must not be (a path, "..", control
// characters, blanks only) is refused with a message and the dialog stays
// open; a name equal to a listed one without regard to case is an overwrite
// and needs the Yes of the question.
//
// The preview shows what opening the selected palette gives the main
// window's palette: the colours the file holds over the palette's own for
// the cells it does not. A file that cannot be read, or that is no palette,
// shows no colours, is reported, and cannot be opened.
#pragma once

#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/PictureBox.h"
#include "window/StandardControls.h"

#include <string>

namespace mainwindow {

class frmMainNew;

enum class PaletteDialogMode { Open, Save };

class frmPalette : public window::Form {
    Q_OBJECT
public:
    frmPalette();

    void SetupForOpen();
    void SetupForSave();
    PaletteDialogMode mode() const { return mode_; }

    // The folder the palettes live in: AppPath + "palettes/".
    static std::string palettesFolder();

    void ListPalettes();
    void CreateSwatches();

    window::TextBox txtName;
    window::ListBox lstPals;
    window::Frame fraPreview;
    window::ControlArray<window::PictureBox> picColor;
    window::CommandButton cmdOk;
    window::CommandButton cmdCancel;

protected:
    void onLoad() override;
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;

private:
    frmMainNew* owningMain() const;
    int selectedRow() const;
    void selectionChanged();
    void ok();
    void placeList(int topTwips, int heightTwips);

    PaletteDialogMode mode_ = PaletteDialogMode::Open;
};

// Shows the "InvalidPalette" warning.
void warnInvalidPalette();
// Says that the palette of that name could not be read.
void warnPaletteNotRead(const std::string& name);

} // namespace mainwindow
