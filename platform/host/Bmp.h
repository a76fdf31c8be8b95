// BMP files, read by a reader of our own and written as 24-bit BMP.
//
// The reader takes the files a picture of the system can come as: 1, 4, 8,
// 16, 24 and 32-bit files (bottom-up or top-down), 4 and 8-bit files
// compressed by runs, and 16 and 32-bit files with bit fields. It refuses
// truncated uncompressed files, sizes beyond the limit and headers whose
// numbers do not add up, with a reason; a compressed stream that ends early
// reads as far as it goes, the rest of the picture black.
#pragma once

#include "host/Image.h"

#include <optional>
#include <string>
#include <string_view>

namespace host {

constexpr int kBmpMaxSide = 16384;

std::optional<Image> decodeBmp(std::string_view bytes, std::string* error = nullptr);
std::optional<Image> readBmp(std::string_view path, std::string* error = nullptr);

// The sides of the picture in a BMP file, from its headers alone: given
// exactly when readBmp() would read the file (with the same reason when
// not), without decoding its pixels.
struct BmpSize {
    int width = 0;
    int height = 0;
};
std::optional<BmpSize> readBmpSize(std::string_view path, std::string* error = nullptr);

std::string encodeBmp24(const Image& image);
bool writeBmp24(std::string_view path, const Image& image); // replaces atomically

} // namespace host
