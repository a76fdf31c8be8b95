// Run-length compressed pixel data of BMP files (4 and 8 bits a pixel), for
// the BMP reader.
//
// The decoder writes palette colours into an image the caller has made
// black, and it never writes outside it: a run or a literal that passes the
// right edge is cut there, a delta or line end that moves past the last row
// ends the picture, and a stream that ends early (or holds no end mark)
// leaves every pixel it did not reach black, as do the pixels a delta or a
// line end skips over.
#pragma once

#include "host/Image.h"

#include <cstdint>
#include <string_view>

namespace host {

// `bits` is 4 or 8; `palette` holds 256 entries, those past the file's
// palette black. The stream's first row is the image's last, the only
// order the format defines.
void decodeBmpRunLength(std::string_view stream, int bits, const std::uint32_t* palette, Image& image);

} // namespace host
