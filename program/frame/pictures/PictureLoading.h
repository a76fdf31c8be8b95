// Loading the program's pictures from their files.
#pragma once

#include "window/Picture.h"

#include <cstddef>
#include <string_view>

namespace frame {

// The most bytes of a picture in another format than BMP that are read:
// 64 MiB.
inline constexpr std::size_t kMostPictureFileBytes = std::size_t(64) << 20;

// The picture in the file, or no picture (empty) when there is no such file
// (matched without regard to case) or it cannot be read. BMP files go through the
// program's own reader, within its bounds (host/Bmp.h); other formats through
// the platform's image reader, a file larger than kMostPictureFileBytes
// being no picture.
window::Picture LoadPictureIfExists(std::string_view path);

} // namespace frame
