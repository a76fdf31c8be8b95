// The progress bar that long operations draw in the main window's percent
// bar box. The box's picture holds two equal halves side by side, the empty
// look left and the full look right, and the box is one half wide, so its
// background shows the empty look; an update copies the left part of the full
// half over it and prints the caption inverted.
//
// Only one display runs at a time, between FloodShow and FloodHide. An update
// outside a display, with a maximum that is not above 0, or without a
// picture, draws nothing.
#pragma once

#include "window/Picture.h"

#include <string>

namespace window {
class PictureBox;
}

namespace frame {

// The box the bar is drawn in; the main window hands it over when it makes
// it, and none before that (every call then does nothing).
void SetFloodBox(window::PictureBox* box);

// Keeps the two-half picture of the interface.
void SetFloodPicture(const window::Picture& picture);

// Starts a display: clears the box to its empty look, shows it and keeps the
// maximum and the caption. Returns the caption.
std::string FloodShow(int maximum, const std::string& caption);

// Draws `value` out of the maximum; a value above the maximum draws nothing.
void FloodUpdate(int value);

// Ends a display: hides and clears the box. Nothing without a display.
void FloodHide();

} // namespace frame
