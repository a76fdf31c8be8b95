// The layer lists: order, keys, and removal of the record itself.
#include "document/core/LayerRecords.h"

#include <gtest/gtest.h>

namespace {

using document::clsFontLayers;
using document::clsImageLayers;

// Item counts positions from 1, so 0 and Count()+1 both give null and the first record added is
// Item(1). A new record starts on view 0 with no linked layer and no surface.
TEST(LayerRecords, AddAppendsNewRecordsInOrder)
{
    clsImageLayers list;
    auto* first = list.Add("k1", "Crest");
    auto* second = list.Add("", "Stripe");
    EXPECT_EQ(2u, list.Count());
    EXPECT_EQ(first, list.Item(1));
    EXPECT_EQ(second, list.Item(2));
    EXPECT_EQ(nullptr, list.Item(0));
    EXPECT_EQ(nullptr, list.Item(3));
    EXPECT_EQ("Crest", first->LayerText);
    EXPECT_EQ("k1", first->Key);
    EXPECT_EQ(0, first->DisplayView);
    EXPECT_EQ(nullptr, first->LinkedLayer);
    EXPECT_EQ(nullptr, first->Surface);

    // The third argument is a lookup key, apart from the first. A second record under a key
    // already in use is refused with null, and the count stays at three.
    auto* keyed = list.Add("", "Keyed", "named");
    EXPECT_EQ(keyed, list.Item(std::string_view("named")));
    EXPECT_EQ(nullptr, list.Add("", "Again", "named"));
    EXPECT_EQ(3u, list.Count());

    std::vector<std::string> texts;
    for (const auto& layer : list)
        texts.push_back(layer.LayerText);
    EXPECT_EQ((std::vector<std::string>{"Crest", "Stripe", "Keyed"}), texts);
}

TEST(LayerRecords, RemoveTakesThatRecordAndClearsItsClonesLink)
{
    clsFontLayers list;
    auto* layer = list.Add("", "A");
    auto* clone = list.Add("", "A");
    auto* other = list.Add("", "B");
    layer->LinkedLayer = clone;
    clone->LinkedLayer = layer;
    // All three share one position, which once decided what was removed.
    for (auto* r : {layer, clone, other})
        r->X = 5, r->Y = 7;

    // Remove goes by the record itself. Taking the clone out clears its partner's LinkedLayer, and
    // a separate record at the same X and Y is refused.
    EXPECT_TRUE(list.Remove(clone));
    EXPECT_EQ(2u, list.Count());
    EXPECT_EQ(layer, list.Item(1));
    EXPECT_EQ(other, list.Item(2));
    EXPECT_EQ(nullptr, layer->LinkedLayer);

    document::clsFontProperties stranger;
    stranger.X = 5;
    stranger.Y = 7;
    EXPECT_FALSE(list.Remove(&stranger));
    EXPECT_EQ(2u, list.Count());

    EXPECT_TRUE(list.Remove(layer));
    EXPECT_EQ(other, list.Item(1));

    // After Clear, begin equals end, and removing a record that was in the list fails.
    list.Clear();
    EXPECT_EQ(0u, list.Count());
    EXPECT_FALSE(list.Remove(other));
    EXPECT_EQ(list.begin(), list.end());
}

} // namespace
