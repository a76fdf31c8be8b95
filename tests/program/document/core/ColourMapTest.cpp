// Colour-map entry texts, lookups through the index and replacements.
#include "document/core/ColourMap.h"

#include <gtest/gtest.h>

namespace {

using document::ColourMap;
using document::ColourMapEntry;
using document::Rgb;

// The mask colour comes first, then the paint colour, as decimal bytes from 0 to 255 joined by
// tabs; a trailing \r is accepted. Parsing rejects an empty text, five or seven fields, 256, a
// letter, an empty field, a negative number and spaces instead of tabs.
TEST(ColourMap, EntryTextIsSixBytesJoinedByTabs)
{
    EXPECT_EQ("12\t200\t7\t255\t0\t0", (ColourMapEntry{{12, 200, 7}, {255, 0, 0}}.text()));
    const auto parsed = ColourMapEntry::parse("12\t200\t7\t255\t0\t0");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((Rgb{12, 200, 7}), parsed->mask);
    EXPECT_EQ((Rgb{255, 0, 0}), parsed->paint);
    EXPECT_TRUE(ColourMapEntry::parse("1\t2\t3\t4\t5\t6\r"));
    for (const char* bad : {"", "1\t2\t3\t4\t5", "1\t2\t3\t4\t5\t6\t7", "1\t2\t3\t4\t5\t256", "1\t2\t3\t4\t5\tx",
                            "1\t2\t3\t4\t\t6", "-1\t2\t3\t4\t5\t6", "1 2 3 4 5 6"})
        EXPECT_FALSE(ColourMapEntry::parse(bad)) << bad;
}

// Lookup takes the paint of the first entry whose mask matches, and kWhite when none does. Items
// that do not parse still count and can be read back.
TEST(ColourMap, LookupGivesTheFirstEntryOrWhite)
{
    ColourMap map;
    EXPECT_EQ(document::kWhite, map.lookup({1, 2, 3}));
    map.add("not an entry");
    map.add("1\t2\t3\t10\t20\t30");
    map.add("1\t2\t3\t40\t50\t60");
    EXPECT_EQ((Rgb{10, 20, 30}), map.lookup({1, 2, 3}));
    EXPECT_EQ(document::kWhite, map.lookup({3, 2, 1}));
    EXPECT_EQ(3u, map.count());
    EXPECT_EQ("not an entry", map.item(0));
}

// set rewrites only the first entry with that mask, in its place, leaving the later duplicate
// alone. A mask not yet present is appended at the end.
TEST(ColourMap, SetReplacesTheFirstEntryInPlaceOrAppends)
{
    ColourMap map;
    map.add("9\t9\t9\t1\t1\t1");
    map.add("1\t2\t3\t10\t20\t30");
    map.add("1\t2\t3\t40\t50\t60");
    map.set({1, 2, 3}, {7, 8, 9});
    map.set({4, 5, 6}, {0, 0, 255});
    const std::vector<std::string> expected{"9\t9\t9\t1\t1\t1", "1\t2\t3\t7\t8\t9", "1\t2\t3\t40\t50\t60",
                                            "4\t5\t6\t0\t0\t255"};
    EXPECT_EQ(expected, map.items());
    EXPECT_EQ((Rgb{7, 8, 9}), map.lookup({1, 2, 3}));
    EXPECT_EQ((Rgb{0, 0, 255}), map.lookup({4, 5, 6}));

    map.clear();
    EXPECT_EQ(0u, map.count());
    EXPECT_EQ(document::kWhite, map.lookup({1, 2, 3}));
}

TEST(ColourMap, LongToRGBSplitsAColourValue)
{
    // The low byte is red: 0x123456 splits into red 0x56, green 0x34 and blue 0x12. colourValue
    // joins them back.
    EXPECT_EQ((Rgb{0x56, 0x34, 0x12}), document::LongToRGB(0x123456));
    EXPECT_EQ(0x123456u, document::LongToRGB(0x123456).colourValue());
}

} // namespace
