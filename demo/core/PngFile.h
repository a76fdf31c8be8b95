// PNG files written from the plain image: 8-bit RGB, no interlace, one zlib
// stream. Used for the picture in the README, which browsers show directly.
#pragma once

#include "host/Image.h"

#include <string>
#include <string_view>

namespace demo {

std::string encodePng(const host::Image& image);

} // namespace demo
