// "Load Palette" and "Save Palette" of the swatches' menu: ask for a name
// with the palette dialog and read or write the main window's palette model
// in the program's "palettes/" folder.
//
// A load changes the cells its file's lines give and nothing else; an
// invalid file, a refused name or a file that cannot be read changes no
// colour and is reported. The marks of the primary and secondary cells are
// drawn again after every load, whatever came of it. A failed save is
// reported and leaves an existing file as it was.
#pragma once

#include "mainwindow/PaletteFiles.h"
#include "mainwindow/frmPalette.h"

#include <functional>
#include <string>

namespace mainwindow {

class PaletteFileCommands : public PaletteFiles {
public:
    // Shows the dialog in a mode and gives its Tag.
    using AskName = std::function<std::string(frmMainNew& main, PaletteDialogMode mode)>;

    PaletteFileCommands();
    explicit PaletteFileCommands(AskName ask) : ask_(std::move(ask)) {}

    void loadPalette(frmMainNew& main) override;
    void savePalette(frmMainNew& main) override;

private:
    AskName ask_;
};

} // namespace mainwindow
