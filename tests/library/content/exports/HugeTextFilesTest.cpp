// The library's readers of outside text against files past the bound of
// outside text (host::kMostTextFileBytes): every road that reads a tag file
// in its text form refuses such a file by its size, before any of it is
// held, as the program's own readers do, and a search lists the items
// after it.
#include "dapplex_assets.h"
#include "dapplex_config.h"
#include "dapplex_packages.h"
#include "dapplex_tags.h"

#include "host/BoundedRead.h"

#include "FileBytes.h"
#include "HugeFile.h"
#include "MemoryInUse.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using testing_support::exitWhereNoAllocationFails;
using testing_support::putSparseFile;

// Far past the bound, yet a size that the file layer opens (below 4 GiB):
// read whole, it would need more memory than the child may take.
constexpr off_t kFarPastTheBound = off_t(3) << 30;

const std::string kGoodHead = "kuid <kuid:523:1000>\r\nusername \"Huge\"\r\ncategory-class \"AB\"\r\n"
                              "category-region-0 \"X\"\r\ncategory-era-0 \"1990s\"\r\n";

std::string searchedName(int index)
{
    char root[512] = "", folder[512] = "";
    GetAssetFolderPath(index, root, folder);
    return folder;
}

TEST(HugeTextFiles, EveryRoadRefusesATagFileFarPastTheBoundBeforeAnyOfItIsHeld)
{
    testing_support::TempFolder temp;
    ASSERT_TRUE(putSparseFile(temp / "huge/config.txt", kGoodHead, kFarPastTheBound));
    ASSERT_TRUE(putSparseFile(temp / "package.txt", "assets\r\n{\r\n", kFarPastTheBound));
    const std::string config = temp / "huge/config.txt";
    struct Road {
        const char* name;
        std::function<bool()> refused;
    };
    const Road roads[] = {
        {"TDB_OpenTagContainer", [&] { return TDB_OpenTagContainer(config.c_str()) == nullptr; }},
        {"ScanConfig", [&] {
             char name[DAPPLEX_NAME_BUFFER_SIZE] = "", err[512] = "";
             int kuid[3] = {};
             return !ScanConfig(config.c_str(), "fallback", name, kuid, err) && std::string(name) == "fallback" &&
                    kuid[0] != 523;
         }},
        {"AddToPackage", [&] {
             ClosePackage();
             CreatePackage((temp / "out.cdp").c_str());
             const bool added = AddToPackage((temp / "huge").c_str(), "huge", -1);
             return !added && GetCount() == 0;
         }},
        {"OpenPackage", [&] {
             char err[512] = "";
             return !OpenPackage((temp / "package.txt").c_str(), err);
         }},
        {"SetConfigValue and SaveNewAssetKUID", [&] {
             SetConfigValue(config.c_str(), "username", "edited");
             SaveNewAssetKUID(config.c_str());
             std::string head;
             return std::filesystem::file_size(config) == std::uintmax_t(kFarPastTheBound) &&
                    host::readFileHead(config, head, kGoodHead.size()) && head == kGoodHead;
         }},
    };
    for (const Road& road : roads)
        EXPECT_EQ(exitWhereNoAllocationFails(road.refused), 0) << road.name;
}

// The search reads the folders one after another: a refused item is no
// item, and the folders after it are still listed.
TEST(HugeTextFiles, ASearchPassesOverAnItemPastTheBoundAndListsTheOthers)
{
    testing_support::TempFolder temp;
    testing_support::writeFile(temp / "items/a/config.txt", "kuid <kuid:523:1>\r\nusername \"A\"\r\n");
    ASSERT_TRUE(putSparseFile(temp / "items/b/config.txt", kGoodHead, kFarPastTheBound));
    testing_support::writeFile(temp / "items/c/config.txt", "kuid <kuid:523:3>\r\nusername \"C\"\r\n");
    EXPECT_EQ(exitWhereNoAllocationFails([&] {
        AssetReset();
        SearchFolderAssets(temp.path().c_str(), "items");
        const std::set<std::string> listed = {searchedName(0), searchedName(1)};
        const bool both = CountAssets() == 2 && listed == std::set<std::string>{"items/a", "items/c"};
        AssetReset();
        return both;
    }), 0);
}

// A read holds the file's bytes and its tree: a file whose names come again
// and again, one line repeated or two alternating, leaves a tree of one or
// two tags and costs about what its bytes do, not a tag for every line.
// (bench/tag_text_memory.cpp measures the peak against the bytes alone.)
TEST(HugeTextFiles, ATagFileOfRepeatedNamesCostsAboutItsBytes)
{
    testing_support::TempFolder temp;
    constexpr std::size_t kFileBytes = std::size_t(4) << 20;
    const std::pair<const char*, std::string> files[] = {{"one line", "a 1\n"}, {"two lines", "a 1\nb 2\n"}};
    for (const auto& file : files) {
        const std::string& lines = file.second;
        const char* const name = file.first;
        std::string bytes;
        while (bytes.size() < kFileBytes)
            bytes += lines;
        const std::string path = temp / (std::string(name) + ".txt");
        testing_support::writeFile(path, bytes);
        EXPECT_EQ(testing_support::runInChild([&] {
            const std::size_t before = testing_support::memoryInUse();
            TDBHandle read = TDB_OpenTagContainer(path.c_str());
            const std::size_t grown = testing_support::memoryGrownSince(before);
            const bool small = read && TDB_CountTags(read) == int(std::count(lines.begin(), lines.end(), '\n'));
            TDB_CloseTagContainer(read);
            return small && grown < 3 * kFileBytes ? 0 : 1;
        }), 0) << name;
    }
}

// The bound itself still reads; one byte more does not.
TEST(HugeTextFiles, ATagFileOfTheBoundReadsAndOneByteMoreIsRefused)
{
    testing_support::TempFolder temp;
    const std::string atBound = temp / "at.txt", past = temp / "past.txt";
    ASSERT_TRUE(putSparseFile(atBound, kGoodHead, off_t(host::kMostTextFileBytes)));
    ASSERT_TRUE(putSparseFile(past, kGoodHead, off_t(host::kMostTextFileBytes) + 1));
    TDBHandle read = TDB_OpenTagContainer(atBound.c_str());
    ASSERT_NE(read, nullptr);
    char user[512] = "";
    TDB_GetNamedTagAsString(read, "username", user);
    EXPECT_STREQ(user, "Huge");
    TDB_CloseTagContainer(read);
    EXPECT_EQ(TDB_OpenTagContainer(past.c_str()), nullptr);
}

} // namespace
