// The seam of the palette files: "Load Palette" and "Save Palette" of the
// swatches' menu. An implementation asks for a name with the palette dialog
// and reads or writes the main window's palette model. Without one the two
// commands do nothing.
#pragma once

#include <memory>

namespace mainwindow {

class frmMainNew;

class PaletteFiles {
public:
    virtual ~PaletteFiles() = default;
    virtual void loadPalette(frmMainNew& main) = 0;
    virtual void savePalette(frmMainNew& main) = 0;
};

inline std::unique_ptr<PaletteFiles>& installedPaletteFiles()
{
    static std::unique_ptr<PaletteFiles> files;
    return files;
}

inline void setPaletteFiles(std::unique_ptr<PaletteFiles> files)
{
    installedPaletteFiles() = std::move(files);
}

} // namespace mainwindow
