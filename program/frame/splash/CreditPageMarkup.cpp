// The credit-page markup.
#include "frame/splash/CreditPageMarkup.h"

#include "host/Numbers.h"
#include "host/Text.h"
#include "window/Surface.h"

#include <string>

namespace frame {

bool PaintCreditsView(window::Surface& main, std::string_view page, float offset)
{
    main.setForeColour(0x00FFFF);
    window::FontSpec font;
    font.name = "Arial";
    font.points = 8;
    // A 1-by-1 surface used only for measuring; its font is set again for each line below, so the
    // drawing surface's font never changes a measured width.
    window::Surface measurer(1, 1);
    bool leftAligned = false;
    float y = offset;
    int lastHeight = 0;

    std::string_view rest = page;
    // The loop runs once more after the last "^": "a^b" gives the lines "a" and "b", and "a^"
    // gives "a" and then an empty line, which is drawn as one blank.
    for (bool more = true; more;) {
        const std::size_t caret = rest.find('^');
        std::string_view line = rest.substr(0, caret);
        more = caret != std::string_view::npos;
        if (more)
            rest.remove_prefix(caret + 1);

        bool codeLine = true;
        const std::string_view code = line.substr(0, 2);
        // For a line of two characters or fewer the value is empty, so a bare "FS" hands an empty
        // text to the number scanner.
        const std::string value(line.size() > 2 ? line.substr(2) : std::string_view());
        std::size_t used = 0;
        if (code == "AA") {
            font.name = "Courier New";
            leftAligned = true;
            main.setFont(font);
        } else if (code == "FS") {
            font.points = host::scanDouble(value, &used);
            main.setFont(font);
        } else if (code == "FB") {
            font.bold = host::asciiEqualNoCase(host::trimBlanks(value), "True");
            main.setFont(font);
        } else if (code == "FC") {
            main.setForeColour(std::uint32_t(host::scanLong(value, &used)) & 0xFFFFFF);
        } else if (code == "BC") {
            const std::uint32_t colour = std::uint32_t(host::scanLong(value, &used)) & 0xFFFFFF;
            main.setFillColour(colour);
            main.setFillStyle(window::FillStyle::Solid);
            main.setPenStyle(window::PenStyle::Invisible);
            // The box reaches one past the width and height, so its right and bottom edges lie
            // outside the view.
            main.drawBox(0, 0, main.width() + 1, main.height() + 1);
        } else {
            codeLine = false;
        }
        // Code lines still go through measuring and move y down by the height measured for an
        // empty text; only the drawing is skipped.
        std::string text = codeLine ? std::string() : std::string(line);
        if (!codeLine && text.empty())
            text = " ";

        window::FontSpec measuring;
        measuring.name = "MS Sans Serif";
        measuring.points = font.points;
        measuring.bold = font.bold;
        measurer.setFont(measuring);
        const QSize size = measurer.measureText(text);
        // Centring example: a view 400 wide and a text 120 wide give x = 200 - 60 = 140.
        const int x = leftAligned ? 20 : int(float(main.width()) / 2 - float(size.width()) / 2);
        if (!text.empty())
            main.drawText(x, int(y), text);
        lastHeight = size.height();
        y += float(lastHeight);
    }
    return y + float(lastHeight) <= 0;
}

} // namespace frame
