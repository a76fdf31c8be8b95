// Loading the program's pictures from their files.
#pragma once

#include "window/Picture.h"

#include <string_view>

namespace frame {

// The picture in the file, or no picture (empty) when there is no such file
// (matched without regard to case) or it cannot be read. BMP files go through the
// program's own reader; other formats through the platform's image reader.
window::Picture LoadPictureIfExists(std::string_view path);

} // namespace frame
