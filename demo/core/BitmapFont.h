// A small bitmap font of our own for the words drawn into the demo artwork:
// capital letters, digits and common punctuation in cells of 5 x 7 dots, one
// dot of space between letters. Small letters are drawn as capitals; any
// other character is drawn as a blank.
#pragma once

#include "host/Image.h"

#include <cstdint>
#include <string_view>

namespace demo {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Width and height in pixels of `text` drawn with dots of `scale` pixels.
int textWidth(std::string_view text, int scale);
inline int textHeight(int scale) { return kGlyphHeight * scale; }

// Draws `text` with its top-left corner at (x, y).
void drawText(host::Image& image, int x, int y, std::string_view text, int scale, std::uint32_t colour);

// Draws `text` centred on the point (cx, cy).
void drawTextCentred(host::Image& image, int cx, int cy, std::string_view text, int scale, std::uint32_t colour);

} // namespace demo
