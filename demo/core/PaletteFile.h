// The demo's palette file: a header line with the program's title and
// version, then the colour value (red in the low byte) of each of the 128
// cells, one a line, written as a blank, the digits and a blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// The cells of the demo palette, as pixels (0x00RRGGBB): eight ramps of
// railway colours from a light tint to a deep shade.
std::vector<std::uint32_t> heritagePaletteCells();

std::vector<std::string> paletteFileLines(const std::vector<std::uint32_t>& cells);

} // namespace demo
