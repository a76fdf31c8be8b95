// PNG files written from the plain image: 8-bit RGB, no interlace, one zlib
// stream. Used for the picture in the README, which browsers show directly;
// the reader takes back such files (any row filter, IDAT in several chunks)
// so a test can hold the committed picture against what the code draws.
#pragma once

#include "host/Image.h"

#include <optional>
#include <string>
#include <string_view>

namespace demo {

std::string encodePng(const host::Image& image);

// The picture of an 8-bit RGB, non-interlaced PNG; nothing for any other
// kind, a broken CRC, a cut file, or more than 4096 x 4096 pixels.
std::optional<host::Image> decodePng(std::string_view bytes);

} // namespace demo
