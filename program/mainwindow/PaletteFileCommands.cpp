// The palette file commands of the main window.
#include "mainwindow/PaletteFileCommands.h"

#include "mainwindow/core/PaletteFile.h"
#include "mainwindow/frmMainNew.h"

#include "frame/localisation/FailureCause.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"

#include "window/Dialogs.h"

namespace mainwindow {

namespace {

std::string askWithDialog(frmMainNew& main, PaletteDialogMode mode)
{
    frmPalette dialog;
    dialog.setParent(&main, Qt::Dialog);
    if (mode == PaletteDialogMode::Open)
        dialog.SetupForOpen();
    else
        dialog.SetupForSave();
    dialog.Show(window::ShowMode::Modal, &main);
    const std::string name = dialog.tag();
    dialog.Unload();
    return name;
}

void report(const std::string& text)
{
    window::dialogs().messageBox({text, frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
}

} // namespace

PaletteFileCommands::PaletteFileCommands() : ask_(askWithDialog) {}

void PaletteFileCommands::loadPalette(frmMainNew& main)
{
    const std::string name = ask_(main, PaletteDialogMode::Open);
    if (!name.empty()) {
        const PaletteReadResult read = readPaletteFile(frmPalette::palettesFolder(), name, frame::kProgramTitle);
        if (!read.readable) {
            warnPaletteNotRead(name);
        } else if (!read.colours) {
            warnInvalidPalette();
        } else {
            const auto loaded = paletteAfterLoading(main.paletteModel().colours(), *read.colours);
            for (std::size_t k = 0; k < loaded.size(); ++k)
                if (loaded[k] != main.paletteModel().colours()[k]) {
                    main.paletteModel().setColour(int(k), loaded[k]);
                    main.showCellColour(int(k));
                }
        }
    }
    main.showCellColour(main.primaryColorIndex());
    main.showCellColour(main.secondaryColorIndex());
    main.DrawPrimaryMarker(main.primaryColorIndex());
    main.DrawSecondaryMarker(main.secondaryColorIndex());
}

void PaletteFileCommands::savePalette(frmMainNew& main)
{
    const std::string name = ask_(main, PaletteDialogMode::Save);
    if (name.empty())
        return;
    int cause = 0;
    if (!writePaletteFile(frmPalette::palettesFolder(), name, main.paletteModel().colours(), frame::kProgramTitle,
                          frame::kProgramMajor, frame::kProgramMinor, &cause))
        report(frame::withCause(frame::localisedText("PaletteNotSaved", "frmPalette", "The palette could not be saved: ") +
                                        name + ".",
                                cause));
}

} // namespace mainwindow
