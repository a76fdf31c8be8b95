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

// Localisation key of a caption (section "frmDocument"); the display puts
// the view's caption or the bitmap's name after it where the caption has one.
constexpr const char* progressCaptionKey(ProgressCaption caption)
{
    switch (caption) {
    case ProgressCaption::Coloring: return "Coloring";
    case ProgressCaption::Recoloring: return "Recoloring";
    case ProgressCaption::ColoringBitmap: return "ColoringBitmap";
    case ProgressCaption::ExportingLogos: return "ExportingLogos";
    case ProgressCaption::ExportingText: return "ExportingText";
    case ProgressCaption::ExportingTo: return "ExportingTo";
    }
    return "";
}

// Every caption, for whoever checks that a language file holds their keys.
inline constexpr ProgressCaption kProgressCaptions[] = {
    ProgressCaption::Coloring,       ProgressCaption::Recoloring,    ProgressCaption::ColoringBitmap,
    ProgressCaption::ExportingLogos, ProgressCaption::ExportingText, ProgressCaption::ExportingTo,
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
