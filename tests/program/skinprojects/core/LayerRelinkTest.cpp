// Relinking the clones of a reopened skin where several layers share a key,
// a view and a position, as layers the dialogs add do (they all start at
// (0, 0) of their view): each layer gets its own clone back, the pair stays
// one through moves, edits and a second save, and a Delete takes the right
// clone along.
#include "skinprojects/core/SkinProjectFiles.h"

#include "document/core/LayerPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace skinprojects;
using document::clsFontLayers;
using document::clsFontProperties;
using document::clsImageLayers;
using document::clsImageProperties;

constexpr std::int16_t kFront = 2;
constexpr std::int16_t kRear = 3;

// A layer on the front view and its clone on the rear, linked, as the
// layer dialogs add them; `fill` sets the content of each.
template <class Layers, class Fill>
auto* addPair(Layers& list, const std::string& text, float style, Fill fill)
{
    decltype(list.Add("", "")) pair[2];
    for (int i = 0; i < 2; ++i) {
        auto& layer = *list.Add("", text, "");
        fill(layer);
        layer.DisplayView = i == 0 ? kFront : kRear;
        layer.MirrorStyle = style;
        pair[i] = &layer;
    }
    pair[0]->LinkedLayer = pair[1];
    pair[1]->LinkedLayer = pair[0];
    return pair[0];
}

void addLogoPair(clsImageLayers& list, const std::string& name, float width, float style)
{
    addPair(list, name, style, [&](clsImageProperties& layer) {
        layer.path = "/opt/logos/" + name + ".bmp";
        layer.Width = width;
        layer.Height = 20;
    });
}

void addTextPair(clsFontLayers& list, const std::string& text, const std::string& font, bool bold, float style)
{
    addPair(list, text, style, [&](clsFontProperties& layer) {
        layer.FontName = font;
        layer.FontBold = bold;
        layer.FontSize = 18;
    });
}

SkinFileContents reopen(const clsFontLayers& fonts, const clsImageLayers& images)
{
    SkinFileContents read = ParseSkinFile(SkinFileBytes("t", "b", fonts, images).value());
    RelinkLayers(read);
    return read;
}

// Every layer of the list is linked to the layer at `partner[i]` (1-based)
// and that one back to it.
template <class Layers>
void expectPairs(const Layers& list, const std::vector<std::size_t>& partner)
{
    ASSERT_EQ(list.Count(), partner.size());
    for (std::size_t i = 1; i <= list.Count(); ++i)
        EXPECT_EQ(list.Item(i)->LinkedLayer, list.Item(partner[i - 1])) << "layer " << i << " "
                                                                        << list.Item(i)->LayerText;
}

TEST(LayerRelink, TwoLogosAddedWithClonesGetTheirOwnClonesBackAndDeleteTakesTheRightOne)
{
    clsImageLayers images;
    addLogoPair(images, "Star 1", 40, 2);
    addLogoPair(images, "Lightning", 24, 2);
    SkinFileContents read = reopen(clsFontLayers{}, images);
    expectPairs(read.images, {2, 1, 4, 3});

    // Delete on Star 1, as the document does: its clone, then the layer.
    clsImageProperties* star = read.images.Item(1);
    read.images.Remove(star->LinkedLayer);
    read.images.Remove(star);
    ASSERT_EQ(read.images.Count(), 2u);
    EXPECT_EQ(read.images.Item(1)->LayerText, "Lightning");
    EXPECT_EQ(read.images.Item(1)->DisplayView, kFront);
    EXPECT_EQ(read.images.Item(2)->LayerText, "Lightning");
    EXPECT_EQ(read.images.Item(2)->DisplayView, kRear);
    expectPairs(read.images, {2, 1});
}

TEST(LayerRelink, PairsStayOneWhenMovedEditedMirroredAndSavedAgain)
{
    clsImageLayers images;
    addLogoPair(images, "Star 1", 40, 2);
    addLogoPair(images, "Lightning", 24, 1);
    addLogoPair(images, "Star 1", 40, 2);  // the same logo once more
    clsFontLayers fonts;
    addTextPair(fonts, "EXPRESS", "Arial", true, 1);
    addTextPair(fonts, "EXPRESS", "Serif", false, 1);
    SkinFileContents read = reopen(fonts, images);
    expectPairs(read.images, {2, 1, 4, 3, 6, 5});
    expectPairs(read.fonts, {2, 1, 4, 3});
    // Each text is paired with the clone of its own font.
    EXPECT_EQ(read.fonts.Item(1)->LinkedLayer->FontName, "Arial");
    EXPECT_EQ(read.fonts.Item(3)->LinkedLayer->FontName, "Serif");

    // The second Star 1 moved (its clone mirrored to the opposite end of a
    // 300-pixel view), Lightning's clone moved and mirrored by itself, the
    // first Star 1 edited to another logo as the logo dialog does, and the
    // Serif text moved from its clone.
    document::moveLayerWithClone(*read.images.Item(5), kFront, 30, 12, 300, 40);
    EXPECT_FLOAT_EQ(read.images.Item(6)->X, 230);
    document::moveLayerWithClone(*read.images.Item(4), kRear, 7, 9, 300, 24);
    read.images.Item(4)->Mirroring = 1;
    clsImageProperties& edited = *read.images.Item(1);
    edited.LayerText = "Star 2";
    edited.path = "/opt/logos/Star 2.bmp";
    edited.LinkedLayer->LayerText = edited.LayerText;
    edited.LinkedLayer->path = edited.path;
    document::moveLayerWithClone(edited, kFront, 0, 0, 300, 40);
    document::moveLayerWithClone(*read.fonts.Item(4), kRear, 5, 6, 300, 60);
    EXPECT_FLOAT_EQ(read.fonts.Item(3)->X, 5);
    EXPECT_FLOAT_EQ(read.images.Item(1)->LinkedLayer->X, 260);
    EXPECT_FLOAT_EQ(read.images.Item(3)->X, 7);
    EXPECT_FLOAT_EQ(read.images.Item(5)->X, 30);

    SkinFileContents again = reopen(read.fonts, read.images);
    expectPairs(again.images, {2, 1, 4, 3, 6, 5});
    expectPairs(again.fonts, {2, 1, 4, 3});
    EXPECT_EQ(again.images.Item(2)->LayerText, "Star 2");
    EXPECT_FLOAT_EQ(again.images.Item(4)->Mirroring, 1);
    EXPECT_FLOAT_EQ(again.images.Item(6)->X, 230);
    EXPECT_EQ(again.fonts.Item(4)->FontName, "Serif");
}

TEST(LayerRelink, WithoutAPartnerTheLastLayerDescribedWins)
{
    // Two logos at one place that link to no one, and a third whose link
    // block describes both of them: neither links back, so the later one is
    // its link, and the two keep no link.
    clsImageLayers images;
    for (const char* name : {"Star 1", "Lightning", "Flag"})
        images.Add("", name, "")->DisplayView = kRear;
    clsImageProperties& flag = *images.Item(3);
    flag.DisplayView = kFront;
    flag.LinkedLayer = images.Item(1);
    SkinFileContents read = reopen(clsFontLayers{}, images);
    ASSERT_EQ(read.images.Count(), 3u);
    EXPECT_EQ(read.images.Item(3)->LinkedLayer, read.images.Item(2));
    EXPECT_EQ(read.images.Item(1)->LinkedLayer, nullptr);
    EXPECT_EQ(read.images.Item(2)->LinkedLayer, nullptr);
}

} // namespace
