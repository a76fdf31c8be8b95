// The demo's base skin and template as content folders. The base skin holds
// the five shading views, the three export bitmaps, the placement files and
// the "train" asset that a save copies; the template holds a mask for every
// one of those bitmaps and names its base skin by "dapplex-skin".
#pragma once

#include "demo/core/ContentWriter.h"
#include "demo/core/Locomotive.h"

#include <string>
#include <vector>

namespace demo {

// The "config.txt" lines of the three assets.
std::vector<std::string> baseSkinConfig();
std::vector<std::string> templateConfig();
std::vector<std::string> trainConfig();

// The placement file of one view.
std::vector<std::string> placementLines(const ViewPlacement& placement);

// Writes both asset folders below `parent` (relative to the writer's root,
// ending with "/" or empty).
void writeSkinAssets(ContentWriter& out, const std::string& parent, const LocomotiveArt& art);

} // namespace demo
