// What a long document operation reports while it runs: a display started
// with a maximum and a caption, advanced now and then, and ended. The window
// shows it as the main window's progress bar; tests record it. Captions are
// named by what the operation does and, where there is one, the view; the
// display turns them into localised texts.
#pragma once

#include <string>

namespace document {

enum class ProgressCaption {
    Coloring,        // colouring a view from the colour map
    Recoloring,      // painting a region or filling every region
    ColoringBitmap,  // colouring an export bitmap
    ExportingLogos,
    ExportingText,
    ExportingTo,
};

class Progress {
public:
    virtual ~Progress() = default;
    // `view` is the view concerned, or -1; `name` the export bitmap's name.
    virtual void show(int maximum, ProgressCaption caption, int view, const std::string& name) = 0;
    virtual void update(int value) = 0;
    virtual void hide() = 0;
};

// Rows between two updates of a display that counts rows.
constexpr int kProgressRowStep = 16;

} // namespace document
