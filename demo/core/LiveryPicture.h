// The README's picture: the demo locomotive's five views painted in two
// colours by the document's own recolouring, laid out as the document window
// lays them out, written as a PNG file.
#pragma once

#include "host/Image.h"

#include <string>

namespace demo {

// The picture; empty when the build has no recolouring to paint it with.
host::Image drawLiveryPicture();
bool writeLiveryPicture(const std::string& path);

} // namespace demo
