// The logo library of the demo program folder: emblems on magenta, the
// colour the document treats as transparent. Some come in variants whose
// names end in a digit or in a to d, which the logo dialog groups under the
// name before the last blank ("Wing 1", "Wing 2" under "Wing").
#pragma once

#include "host/Image.h"

#include <string>
#include <utility>
#include <vector>

namespace demo {

inline constexpr std::uint32_t kLogoKey = 0xFF00FF; // magenta, 0x00RRGGBB

// File names (with ".bmp") and pictures.
std::vector<std::pair<std::string, host::Image>> drawLogos();

} // namespace demo
