// The layers of the hand-written "skin.dat" fixture of the skin-project
// suites: the text "BLUE LINE" on the left view cloned onto the right view,
// and the logo "crest" on the front. Written over any pair of font and image
// layer lists with the program's Add(key, text) and fields.
#pragma once

#include <cstdint>

namespace testing_support {

template <class FontLayers, class ImageLayers>
void addCloneLayers(FontLayers& fonts, ImageLayers& images)
{
    auto text = [&](std::int16_t view, float x) {
        auto& layer = *fonts.Add("t1", "BLUE LINE");
        layer.DisplayView = view;
        layer.FontBold = true;
        layer.FontColor = 0xFF0000;
        layer.FontName = "Arial";
        layer.FontSize = 24;
        layer.X = x;
        layer.Y = 8.25f;
        layer.MirrorStyle = 1;
        return &layer;
    };
    auto* left = text(0, 120);
    auto* right = text(4, 30.5f);
    left->LinkedLayer = right;
    right->LinkedLayer = left;
    auto& logo = *images.Add("logo1", "crest");
    logo.DisplayView = 2;
    logo.path = "/opt/logos/crest.bmp";
    logo.Mirroring = 1;
    logo.X = -4;
    logo.Y = 10;
}

} // namespace testing_support
