// Tiny images for the document's tests, written as rows of pixels.
#pragma once

#include "host/Image.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fixtures {

// The height is the number of rows and the width is the first row's length. Rows must not be
// empty, since the first row is read unchecked, and each row must be as long as the first.
inline host::Image imageOf(std::initializer_list<std::initializer_list<std::uint32_t>> rows)
{
    host::Image image(int(rows.begin()->size()), int(rows.size()));
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (const std::uint32_t p : row)
            image.at(x++, y) = p;
        ++y;
    }
    return image;
}

// Drops the top byte of each pixel, so comparisons see only the colour.
inline std::vector<std::uint32_t> rgbOf(const host::Image& image)
{
    std::vector<std::uint32_t> out;
    for (const std::uint32_t p : image.pixels)
        out.push_back(p & 0x00FFFFFFu);
    return out;
}

} // namespace fixtures
