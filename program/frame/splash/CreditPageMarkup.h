// Drawing one credit page onto a view surface.
//
// A page is one text whose lines are separated by "^". A line that starts
// with one of these codes (exact case) is a code line, the rest of it the
// code's value: "AA" switches to "Courier New" and draws every later line at
// x = 20 instead of centred; "FS" sets the size in points; "FB" bold ("True"
// or "False"); "FC" the text colour (a decimal colour value, red in the low
// byte); "BC" fills the whole view with the colour given. A code line draws
// as an empty text; an empty line as one blank.
//
// Lines are measured in the measuring font (the bold and size of the page's
// font, the family of the dialog font), as the window measures them; centring
// uses that width.
#pragma once

#include <string_view>

namespace window {
class Surface;
}

namespace frame {

// Draws the page with its first line at y = `offset`. True when every line
// has scrolled past the top (the last line's bottom is not below 0).
bool PaintCreditsView(window::Surface& main, std::string_view page, float offset);

} // namespace frame
