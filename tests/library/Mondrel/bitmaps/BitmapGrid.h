// Golden images of the bitmap tests as text grids: one string per row, one
// character per pixel, so a failing drawing shows itself in the test log.
#pragma once

#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include <functional>
#include <string>
#include <vector>

namespace BitmapGrid {

using Grid = std::vector<std::string>;

// '.' for the value 0, '#' for an opaque pixel, else the alpha's high
// hex digit: the weights of antialiased drawing stay visible.
inline char Mark(Qor::PackedColor c)
{
    if (c.Value() == 0)
        return '.';
    if (c.a == 255)
        return '#';
    return "0123456789abcdef"[c.a >> 4];
}

inline Grid Of(const Qor::Bitmap& b, const std::function<char(Qor::PackedColor)>& mark = Mark)
{
    Grid g;
    const Qor::Rect r = b;
    for (int y = 0; y < r.height; ++y) {
        std::string row;
        for (int x = 0; x < r.width; ++x)
            row += mark(b.Pixel(Qor::Point(x, y)));
        g.push_back(row);
    }
    return g;
}

inline std::string Show(const Grid& g)
{
    std::string s = "\n";
    for (const std::string& row : g)
        s += "\"" + row + "\",\n";
    return s;
}

} // namespace BitmapGrid

#define EXPECT_GRID(bitmap, ...)                                                                                       \
    do {                                                                                                               \
        const BitmapGrid::Grid expected_ = __VA_ARGS__;                                                                \
        const BitmapGrid::Grid actual_ = BitmapGrid::Of(bitmap);                                                       \
        EXPECT_EQ(actual_, expected_) << BitmapGrid::Show(actual_);                                                    \
    } while (0)
