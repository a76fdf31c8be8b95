/*
 * Builds the 128 demo palette cells from eight base colours, sixteen cells each, and turns any
 * list of cells into palette file lines, converting each pixel with host::toColourValue.
 */
#include "demo/core/PaletteFile.h"

#include "demo/core/DemoIdentity.h"
#include "demo/core/Shapes.h"

#include "host/Image.h"

namespace demo {

std::vector<std::uint32_t> heritagePaletteCells()
{
    const std::uint32_t bases[] = {rgb(128, 16, 40), rgb(0, 92, 52),   rgb(8, 44, 104),  rgb(246, 196, 0),
                                   rgb(236, 224, 184), rgb(0, 124, 124), rgb(112, 116, 122), rgb(196, 88, 32)};
    std::vector<std::uint32_t> cells;
    for (std::uint32_t base : bases) {
        std::uint32_t light = mix(base, rgb(255, 255, 255), 0.65);
        std::uint32_t dark = shade(base, 0.35);
        // Cells 0 to 7 run from the light tint up to the base, with j = 7 being the base itself;
        // cells 8 to 15 run from the base to the dark shade, which j = 15 (8/8) reaches exactly.
        for (int j = 0; j < 16; ++j)
            cells.push_back(j < 8 ? mix(light, base, j / 7.0) : mix(base, dark, (j - 7) / 8.0));
    }
    return cells;
}

std::vector<std::string> paletteFileLines(const std::vector<std::uint32_t>& cells)
{
    std::vector<std::string> lines = {std::string(kProgramTitle) + " Palette File made with version " + kProgramVersion};
    for (std::uint32_t cell : cells)
        lines.push_back(" " + std::to_string(host::toColourValue(cell)) + " ");
    return lines;
}

} // namespace demo
