// The seam of the palette files: "Load Palette" and "Save Palette" of the
// swatches' menu. An implementation asks for a name with the palette dialog
// and reads or writes the main window's palette model. Without one the two
// commands do nothing.
#pragma once

#include "frame/core/seams/InstalledSeam.h"

#include <memory>

namespace mainwindow {

class frmMainNew;

class PaletteFiles {
public:
    virtual ~PaletteFiles() = default;
    virtual void loadPalette(frmMainNew& main) = 0;
    virtual void savePalette(frmMainNew& main) = 0;
};

// The installed palette files, null while there are none, and their
// installation (null removes them).
inline constexpr auto& installedPaletteFiles = frame::installedSeam<PaletteFiles>;
inline constexpr auto& setPaletteFiles = frame::installSeam<PaletteFiles>;

} // namespace mainwindow
