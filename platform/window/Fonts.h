// Font descriptions of the windows and surfaces, and their Qt fonts.
//
// The system names Windows fonts; "Arial", "Courier New" and "Times New Roman"
// resolve to the metric-compatible Liberation families, and the dialog fonts
// ("Tahoma", "MS Sans Serif") to Liberation Sans. Sizes are set in pixels,
// round(points x 96 / 72), so that text measures the same on every screen.
#pragma once

#include <string>

#include <QFont>

namespace window {

struct FontSpec {
    std::string name = "Tahoma";
    double points = 8.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    bool operator==(const FontSpec&) const = default;
};

// The family installed for a font name of the system (any case).
QString fontFamilyFor(const std::string& name);

// round(points x 96 / 72), at least 1.
int fontPixelSize(double points);

// The Qt font of a description. Glyphs are drawn without antialiasing: text
// drawn onto a colour-keyed surface must not leave near-key fringes, and the
// inverting draw mode needs whole pixels.
QFont toQFont(const FontSpec& wanted);

} // namespace window
