// Font names and sizes of the system mapped to installed Qt fonts.
#include "window/Fonts.h"

#include "host/Text.h"

#include <cmath>

namespace window {

QString fontFamilyFor(const std::string& name)
{
    // Names are matched after ASCII lower-casing, so "ARIAL" and "arial" both map; an empty name
    // also gets Liberation Sans.
    const std::string folded = host::asciiLowered(name);
    if (folded == "arial" || folded == "tahoma" || folded == "ms sans serif" ||
        folded == "microsoft sans serif" || folded == "verdana" || folded.empty())
        return QStringLiteral("Liberation Sans");
    if (folded == "courier new" || folded == "courier")
        return QStringLiteral("Liberation Mono");
    if (folded == "times new roman" || folded == "times")
        return QStringLiteral("Liberation Serif");
    // Any other name is passed to Qt unchanged.
    return QString::fromUtf8(name.c_str());
}

int fontPixelSize(double points)
{
    // For example, 8 points gives 8 x 96 / 72 = 10.67, rounded to 11 pixels; zero or negative
    // sizes clamp to 1.
    const long pixels = std::lround(points * 96.0 / 72.0);
    return pixels < 1 ? 1 : static_cast<int>(pixels);
}

QFont toQFont(const FontSpec& wanted)
{
    QFont font(fontFamilyFor(wanted.name));
    // A pixel size rather than a point size keeps text the same size whatever the screen's
    // reported DPI.
    font.setPixelSize(fontPixelSize(wanted.points));
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setStrikeOut(wanted.strikeout);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace window
