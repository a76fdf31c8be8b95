// The palette dialog.
#include "mainwindow/frmPalette.h"

#include "mainwindow/core/PaletteFile.h"
#include "mainwindow/frmMainNew.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/windowtools/mdlOnTop.h"

#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/Twips.h"

namespace mainwindow {

namespace {

// Runs the palette dialog in Open or Save mode. SetupForOpen and SetupForSave load the form and
// set the mode, and onLoad lists the palette files and builds a 16 by 8 grid of swatches.
// Selecting a file previews it over the main window's palette. ok and cancel hide the dialog with
// the chosen name, or nothing, left in the Tag for the caller. The dialog itself does not apply or
// write a palette.
constexpr int kSwatchPixels = 12; // 180 twips
// Colour of a blank swatch, shown when no readable palette is selected.
constexpr std::uint32_t kButtonFace = 0xF0F0F0;

} // namespace

void warnInvalidPalette()
{
    const std::string text = frame::localisedText("InvalidPalette", "global", "This is not a valid palette file.");
    // The same localised text serves as both the message and the title.
    window::dialogs().messageBox({text, text, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
}

void warnPaletteNotRead(const std::string& name)
{
    window::dialogs().messageBox({frame::localisedText("PaletteNotRead", "frmPalette", "The palette could not be read: ") + name,
                                  frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
}

// Only swatch 0 is made here; CreateSwatches adds the rest from it. With 12-pixel swatches, the
// list column is 16*12+24 = 216 pixels wide and the preview frame is 16*12+16 = 208 by 8*12+28 =
// 124.
frmPalette::frmPalette()
    : window::Form("frmPalette"), txtName(*this, "txtName", this), lstPals(*this, "lstPals", this),
      fraPreview(*this, "fraPreview", this),
      picColor([this](int i) { return new window::PictureBox(*this, "picColor", &fraPreview, i); }),
      cmdOk(*this, "cmdOk", this), cmdCancel(*this, "cmdCancel", this)
{
    setCaption("Palette");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setWindowFlag(Qt::Dialog, true);
    const int width = 16 * kSwatchPixels + 24;
    txtName.setGeometry(8, 8, width, 22);
    placeList(120, 2175);
    fraPreview.setCaption("Palette Preview");
    fraPreview.setGeometry(width + 16, 0, 16 * kSwatchPixels + 16, 8 * kSwatchPixels + 28);
    window::PictureBox& first = picColor.Load(0);
    first.Move(8, 20, kSwatchPixels, kSwatchPixels);
    first.setBackColour(kButtonFace);
    cmdOk.setCaption("&Open");
    cmdOk.setDefault(true);
    cmdOk.setEnabled(false);
    cmdOk.setGeometry(width + 16, 8 * kSwatchPixels + 36, 90, 26);
    cmdCancel.setCaption("&Cancel");
    cmdCancel.setGeometry(width + 16 + 16 * kSwatchPixels + 16 - 90, 8 * kSwatchPixels + 36, 90, 26);
    // The height is 8*12+72 = 168, which is raised to the 170 minimum.
    setFixedSize(width + 16 + 16 * kSwatchPixels + 24, 8 * kSwatchPixels + 72 > 170 ? 8 * kSwatchPixels + 72 : 170);
    setDefaultButton(&cmdOk);
    setCancelButton(&cmdCancel);
    setStartUpPosition(window::StartUpPosition::CenterOwner);

    // Selection, not the current row: a list that takes the focus gets a
    // current row without the user choosing anything.
    connect(&lstPals, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // Only a typed name decides Save; Open goes by the selected file.
    connect(&txtName, &QLineEdit::textChanged, this, [this] {
        if (mode_ == PaletteDialogMode::Save)
            cmdOk.setEnabled(!txtName.caption().empty());
    });
    connect(&cmdOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(&txtName, &QLineEdit::returnPressed, this, [this] {
        if (cmdOk.isEnabled())
            ok();
    });
    connect(&cmdCancel, &QPushButton::clicked, this, [this] {
        setTag("");
        Hide();
    });
}

// Lies under the program folder; ListPalettes creates it when absent.
std::string frmPalette::palettesFolder()
{
    return host::joinPath(host::programFolder(), "palettes/");
}

// Top and height are given in twips and converted to pixels. Open uses 120 and 2175; Save uses 480
// and 1785, moving the list down under the name box.
void frmPalette::placeList(int topTwips, int heightTwips)
{
    lstPals.setGeometry(8, window::pixelsFromTwips(topTwips), 16 * kSwatchPixels + 24, window::pixelsFromTwips(heightTwips));
}

void frmPalette::SetupForOpen()
{
    Load();
    mode_ = PaletteDialogMode::Open;
    cmdOk.setCaption(frame::localisedText("Open", "global", "&Open"));
    setCaption(frame::localisedText("OpenPalette", "frmPalette", "Open Palette"));
    placeList(120, 2175);
    txtName.setVisible(false);
}

void frmPalette::SetupForSave()
{
    Load();
    mode_ = PaletteDialogMode::Save;
    cmdOk.setCaption(frame::localisedText("Save", "global", "&Save"));
    setCaption(frame::localisedText("SavePalette", "frmPalette", "Save Palette"));
    placeList(480, 1785);
    txtName.setVisible(true);
}

frmMainNew* frmPalette::owningMain() const
{
    // Uses the parent when it is the main window, else the program's main window; the result may
    // still be null.
    frmMainNew* main = qobject_cast<frmMainNew*>(parentWidget());
    return main ? main : MainWindow();
}

void frmPalette::onLoad()
{
    frmMainNew* main = owningMain();
    if (main)
        setWindowIcon(main->windowIcon());
    frame::Localisation().LoadStringsForForm(*this);
    cmdCancel.setCaption(frame::localisedText("Cancel", "global", "&Cancel"));
    ListPalettes();
    CreateSwatches();
    // When the main window is kept on top, the dialog is set on top too.
    if (main && main->cmdOnTop->checked())
        frame::SetOnTop(*this, true, false);
}

void frmPalette::onQueryUnload(bool& cancel, window::UnloadMode mode)
{
    // Every unload clears the Tag, so the caller sees no choice unless ok sets one.
    setTag("");
    // The window frame's close is a cancel; the dialog stays loaded for its
    // caller to read the Tag.
    if (mode == window::UnloadMode::FormControlMenu) {
        cancel = true;
        Hide();
    }
}

void frmPalette::ListPalettes()
{
    host::createFolders(palettesFolder());
    lstPals.clear();
    for (const std::string& name : listPaletteNames(palettesFolder()))
        lstPals.addEntry(name);
    // No row is selected, so nothing is previewed yet. Open is enabled whenever any file is
    // listed, even before a selection.
    lstPals.setCurrentRow(-1);
    cmdOk.setEnabled(lstPals.entryCount() > 0);
}

void frmPalette::CreateSwatches()
{
    // Each swatch is placed after the one before it, and every 16th starts a new row at swatch 0's
    // left. For example, j = 16 goes to x = 8, y = 20+12 = 32.
    for (int j = 1; j < 128; ++j) {
        window::PictureBox& previous = picColor(j - 1);
        window::PictureBox& shape = picColor.Load(j);
        const int left = j % 16 == 0 ? picColor(0).x() : previous.x() + previous.width();
        const int top = j % 16 == 0 ? previous.y() + previous.height() : previous.y();
        shape.Move(left, top, kSwatchPixels, kSwatchPixels);
        shape.setBackColour(kButtonFace);
        shape.setVisible(true);
        shape.raise();
    }
}

int frmPalette::selectedRow() const
{
    const QList<QListWidgetItem*> chosen = lstPals.selectedItems();
    return chosen.isEmpty() ? -1 : lstPals.row(chosen.first());
}

void frmPalette::selectionChanged()
{
    const int row = selectedRow();
    // 128 matches the number of swatches CreateSwatches makes.
    std::array<std::uint32_t, 128> shown;
    shown.fill(kButtonFace);
    bool opens = false;
    if (row >= 0) {
        const PaletteReadResult read = readPaletteFile(palettesFolder(), lstPals.entry(row), frame::kProgramTitle);
        if (read.readable && read.colours) {
            opens = true;
            // The file's colours are laid by paletteAfterLoading over the main window's current
            // palette when a main window is found, else over blank swatches.
            if (frmMainNew* main = owningMain())
                shown = main->paletteModel().colours();
            shown = paletteAfterLoading(shown, *read.colours);
        } else if (!read.readable) {
            warnPaletteNotRead(lstPals.entry(row));
        } else {
            warnInvalidPalette();
        }
    }
    for (std::size_t k = 0; k < shown.size(); ++k)
        picColor(int(k)).setBackColour(shown[k]);
    // Copying the name into the box also fires textChanged, which in Save mode re-enables Save.
    txtName.setCaption(row >= 0 ? lstPals.entry(row) : std::string());
    // Save may replace any file it names; Open only applies a palette.
    cmdOk.setEnabled(mode_ == PaletteDialogMode::Save ? !txtName.caption().empty() : opens);
}

void frmPalette::ok()
{
    if (mode_ == PaletteDialogMode::Save) {
        const std::string name = txtName.caption();
        // Any check result other than Ok refuses the name and keeps the dialog open.
        if (checkPaletteName(name) != PaletteNameCheck::Ok) {
            window::dialogs().messageBox({frame::localisedText("InvalidPaletteName", "frmPalette",
                                                      "A palette name is a plain name: no folders, no \"..\", no "
                                                      "control characters, no leading dot, not empty."),
                                          frame::kProgramTitle, window::MessageButtons::Ok,
                                          window::MessageIcon::Exclamation});
            return;
        }
        // Names are matched ignoring ASCII case, so saving PAL where pal is listed asks before
        // overwriting; No or Cancel keeps the dialog open.
        for (int i = 0; i < lstPals.entryCount(); ++i)
            if (host::asciiEqualNoCase(lstPals.entry(i), name)) {
                const window::MessageAnswer answer = window::dialogs().messageBox(
                        {name + frame::localisedText("AlreadyExists", "global", " already exists. Overwrite it?"),
                         frame::localisedText("OverwriteExisting", "global", "Overwrite Existing"),
                         window::MessageButtons::YesNoCancel, window::MessageIcon::Question});
                if (answer != window::MessageAnswer::Yes)
                    return;
                break;
            }
        setTag(name);
    } else {
        // Open with no selection hides with an empty Tag, the same as Cancel.
        setTag(selectedRow() >= 0 ? lstPals.entry(selectedRow()) : std::string());
    }
    Hide();
}

} // namespace mainwindow
