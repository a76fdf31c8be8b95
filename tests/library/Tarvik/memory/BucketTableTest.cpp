// The bucket table: entries in bucket order, grouped insertion, lookups by
// key, and removal at an iterator in the middle of a walk.
#include "Qor/Tarvik/memory/BucketTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Item {
    std::uintptr_t key;
    int tag;
};

std::vector<int> Walk(const Qor::BucketTable<Item, 2>& table)
{
    std::vector<int> tags;
    for (auto it = table.Begin(); !it.AtEnd(); it.Next())
        tags.push_back(it.Get()->tag);
    return tags;
}

} // namespace

TEST(BucketTable, IteratesEveryEntryInBucketOrder)
{
    // Seven buckets, two slots per block: bucket 3 spans two blocks.
    Qor::BucketTable<Item, 2> table(7);
    Item items[] = {{10, 1}, {3, 2}, {17, 3}, {0, 4}, {24, 5}, {6, 6}};
    for (Item& item : items)
        table.Append(item.key, &item);
    EXPECT_EQ(table.Count(), 6u);
    EXPECT_EQ(Walk(table), (std::vector<int>{4, 1, 2, 3, 5, 6})); // buckets 0, 3, 3, 3, 3, 6
    EXPECT_EQ(table.Begin().BucketIndex(), 0u);
    EXPECT_EQ(table.SeekBucket(1).Get()->tag, 1);
    EXPECT_EQ(table.SeekBucket(4).Get()->tag, 6);
    EXPECT_TRUE(table.SeekBucket(7).AtEnd());
    EXPECT_EQ(table.Find(24, [](Item* i) { return i->tag > 2; })->tag, 3);
    EXPECT_EQ(table.Find(5, [](Item*) { return true; }), nullptr);
    const Qor::BucketTable<Item, 2> none(3);
    EXPECT_TRUE(none.Begin().AtEnd());
}

TEST(BucketTable, RemovalAtAnIteratorKeepsTheWalkGoing)
{
    Qor::BucketTable<Item, 2> table(7);
    Item items[] = {{0, 1}, {7, 2}, {14, 3}, {3, 4}, {10, 5}, {6, 6}};
    for (Item& item : items)
        table.Append(item.key, &item);
    // Every even tag goes while the walk runs: within a block, across a
    // block's end, at a bucket's end and at the table's end.
    std::vector<int> seen;
    for (auto it = table.Begin(); !it.AtEnd();) {
        seen.push_back(it.Get()->tag);
        if (it.Get()->tag % 2 == 0)
            it = table.Remove(it);
        else
            it.Next();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Walk(table), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(table.Count(), 3u);
    auto last = table.SeekBucket(3);
    EXPECT_TRUE(table.Remove(last).AtEnd());
    table.Remove(0, &items[0]);
    table.Remove(0, &items[3]); // not in that bucket: nothing
    EXPECT_EQ(Walk(table), (std::vector<int>{3}));
    EXPECT_EQ(table.Count(), 1u);
}

TEST(BucketTable, GroupedInsertionGoesInFrontOfTheFirstOfItsGroup)
{
    Qor::BucketTable<Item, 2> table(1);
    Item a1{1, 1}, b1{2, 2}, a2{1, 3}, c1{3, 4}, b2{2, 5};
    for (Item* item : {&a1, &b1, &a2, &c1, &b2})
        table.InsertGrouped(0, item, [item](Item* other) { return other->key == item->key; });
    // a2 in front of a1 in a full block; b2 in front of b1.
    EXPECT_EQ(Walk(table), (std::vector<int>{3, 1, 5, 2, 4}));
    EXPECT_EQ(table.Count(), 5u);
}
