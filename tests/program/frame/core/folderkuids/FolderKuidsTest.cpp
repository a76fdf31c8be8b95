// The folder-to-KUID cache's collection: what adding a taken key gives back.
#include "frame/core/folderkuids/colFolderKuids.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderKuids, AddingATakenKeyNeverStoresASecondRecord)
{
    frame::colFolderKuids cache;
    EXPECT_EQ(cache.Count(), 0);

    auto first = cache.Add("<kuid:1:2>");
    first->path = "/skins/a/";
    EXPECT_EQ(first->Key, "<kuid:1:2>");

    // The same key again: the stored record comes back, so the later folder wins.
    auto again = cache.Add("<kuid:1:2>");
    EXPECT_EQ(again, first);
    again->path = "/trains/a/";
    EXPECT_EQ(cache.Item("<kuid:1:2>")->path, "/trains/a/");

    // Another case: a record of its own, kept nowhere.
    auto otherCase = cache.Add("<KUID:1:2>");
    EXPECT_NE(otherCase, first);
    EXPECT_EQ(otherCase->Key, "<KUID:1:2>");
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Item("<KUID:1:2>"), first); // lookups ignore case

    // No key: appended, reachable by position only.
    auto unkeyed = cache.Add("");
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Item(2), unkeyed);
    EXPECT_EQ(cache.Item(3), nullptr);
    EXPECT_EQ(cache.Item(0), nullptr);

    cache.Remove(std::string_view("<kuid:1:2>"));
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Item(1), unkeyed);
    cache.Remove(1);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_NE(cache.Add("<kuid:1:2>"), first); // the key is free again
}

} // namespace
