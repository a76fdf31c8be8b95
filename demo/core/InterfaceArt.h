// The demo's two interfaces: their layout, their "Interface.txt", every
// element bitmap (steps with three frames side by side, buttons with four)
// and the chooser's preview "screenshot.bmp", which shows the main window as
// the layout draws it at the paint step with the demo locomotive loaded.
#pragma once

#include "demo/core/Locomotive.h"

#include "host/Image.h"

#include <string>
#include <utility>
#include <vector>

namespace demo {

// One element's place in the window; w and h are one frame's size.
struct ElementPlace {
    std::string tag;
    int x = 0, y = 0, w = 0, h = 0;
};

struct PaletteLayout {
    int x = 0, y = 0, cellWidth = 0, cellHeight = 0, cellsPerRow = 16;
};

struct InterfaceLayout {
    std::string name;
    int width = 0, height = 0;
    int theme = 0;
    ElementPlace title, viewport, percentbar, forecolor, backcolor;
    PaletteLayout palette;
    std::vector<ElementPlace> steps;   // "step1" to "step5"
    std::vector<ElementPlace> buttons; // the 13 buttons in index order
};

// The tags of the thirteen buttons in index order, and the frame counts.
const std::vector<std::string>& buttonTags();
constexpr int kStepFrames = 3;
constexpr int kButtonFrames = 4;

// The layouts of kInterfaceNames, in that order.
std::vector<InterfaceLayout> interfaceLayouts();

struct InterfaceArt {
    std::vector<std::string> interfaceText;                      // "Interface.txt"
    std::vector<std::pair<std::string, host::Image>> bitmaps;    // file name, picture
};

InterfaceArt drawInterface(const InterfaceLayout& layout, const LocomotiveArt& locomotive);

// The default palette of the main window: eight ramps of sixteen cells.
std::vector<std::uint32_t> defaultPaletteCells();

} // namespace demo
