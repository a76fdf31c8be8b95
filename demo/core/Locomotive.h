// The demo locomotive, a six-axle diesel of our own design, modelled on the
// lit relief in five views (left, top, front, rear, right) and assembled into
// the three export bitmaps that a saved skin carries: "main" (the texture
// sheet holding every view, the right one turned by 180 degrees), "preview"
// and "consist" (catalogue pictures). Every picture comes as a pair: the
// shading bitmap of the base skin and the flat mask of the template, the same
// size, drawn from the same relief.
#pragma once

#include "host/Image.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// The paint regions of the template, in mask colours. The same region has the
// same colour in every mask.
struct PaintRegion {
    const char* name;
    std::uint32_t maskColour; // 0x00RRGGBB
};
const std::vector<PaintRegion>& paintRegions();

struct ViewPicture {
    std::string name;   // the file name without ".bmp": "left", "main", ...
    host::Image shading;
    host::Image mask;
};

// Where a view lies in "main": its top-left corner in the coordinates that a
// placement file gives (for a turned view, those of the turned bitmap).
struct ViewPlacement {
    std::string view;
    int x = 0;
    int y = 0;
    bool flipped = false;
};

struct LocomotiveArt {
    std::vector<ViewPicture> views;        // left, top, front, rear, right
    std::vector<ViewPicture> exports;      // main, preview, consist
    std::vector<ViewPlacement> placements; // one per view, in view order
};

// Draws everything. Deterministic: the same bytes on every run.
LocomotiveArt drawLocomotive();

// The left side made w x h pixels and stood at (x, y) on a backdrop: the
// catalogue pictures, and the artwork of the splash and the chooser.
ViewPicture locomotiveOn(const std::string& name, const host::Image& backdrop, int x, int y, int w, int h);

} // namespace demo
