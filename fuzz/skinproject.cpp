// Skin project files come from the game's content folders, where anyone's
// downloads land: any bytes must read into layers without a crash, relink
// only to layers of their own lists or to the placeholder the file gave for
// the link, and a layer list read back must write and read again to the
// same number of layers.
#include "skinprojects/core/SkinProjectFiles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    skinprojects::SkinFileContents read = skinprojects::ParseSkinFile(bytes);
    skinprojects::RelinkLayers(read);
    const auto linksStayInside = [](const auto& layers, const auto& links) {
        std::size_t i = 0;
        for (const auto& layer : layers) {
            const auto& link = links[i++];
            if (layer.LinkedLayer && !layers.contains(layer.LinkedLayer) &&
                (!link || layer.LinkedLayer->Key != link->Key))
                __builtin_trap();
        }
    };
    linksStayInside(read.fonts, read.fontLinks);
    linksStayInside(read.images, read.imageLinks);
    // What was read is written again whole, unless it would be more than
    // the reader takes.
    if (const auto written = skinprojects::SkinFileBytes("a", "b", read.fonts, read.images)) {
        const skinprojects::SkinFileContents again = skinprojects::ParseSkinFile(*written);
        if (again.fonts.Count() != read.fonts.Count() || again.images.Count() != read.images.Count())
            __builtin_trap();
    }
    (void)skinprojects::ParseColourMapFile(bytes);
    return 0;
}
