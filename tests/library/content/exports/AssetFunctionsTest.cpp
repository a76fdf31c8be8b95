// The asset search as the painting program sees it: libdapplex.so loaded by
// name, the asset functions bound by their plain names, searching a tree
// whose names come in any case.
#include "library/content/AssetTree.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's own check, run at a moment the test chooses: nonzero when
// it finds memory that nothing points to.
extern "C" int __lsan_do_recoverable_leak_check();
#endif

#include <filesystem>
#include <string>

using namespace dapplex;

namespace {

using assettest::configText;
using assettest::writeChump;
using assettest::writeFile;

using TDBHandle = void*;

struct AssetFunctions {
    void (*AssetReset)();
    void (*SetAssetFilter)(const char*);
    void (*SearchFolderAssets)(const char*, const char*);
    int (*CountAssets)();
    void (*GetAssetKind)(int, char*);
    void (*GetAssetUsername)(int, char*);
    void (*GetAssetKUIDString)(int, char*);
    void (*GetAssetFolderPath)(int, char*, char*);
    void (*GetAssetTagString)(int, const char*, char*);
    TDBHandle (*GetAssetTagContainer)(int, const char*);
    TDBHandle (*TDB_CreateTagContainer)();
    int (*TDB_CountTags)(TDBHandle);
    void (*TDB_CloseTagContainer)(TDBHandle);
    TDBHandle (*TDB_GetNamedTagAsTagContainer)(TDBHandle, const char*);
    void (*TDB_GetNamedTagAsInt)(TDBHandle, const char*, int*);
    void (*TDB_SetNamedTagAsTagContainer)(TDBHandle, const char*, TDBHandle);
};

class AssetFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = ::dlopen((std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        bind(f.AssetReset, "AssetReset");
        bind(f.SetAssetFilter, "SetAssetFilter");
        bind(f.SearchFolderAssets, "SearchFolderAssets");
        bind(f.CountAssets, "CountAssets");
        bind(f.GetAssetKind, "GetAssetKind");
        bind(f.GetAssetUsername, "GetAssetUsername");
        bind(f.GetAssetKUIDString, "GetAssetKUIDString");
        bind(f.GetAssetFolderPath, "GetAssetFolderPath");
        bind(f.GetAssetTagString, "GetAssetTagString");
        bind(f.GetAssetTagContainer, "GetAssetTagContainer");
        bind(f.TDB_CreateTagContainer, "TDB_CreateTagContainer");
        bind(f.TDB_CountTags, "TDB_CountTags");
        bind(f.TDB_CloseTagContainer, "TDB_CloseTagContainer");
        bind(f.TDB_GetNamedTagAsTagContainer, "TDB_GetNamedTagAsTagContainer");
        bind(f.TDB_GetNamedTagAsInt, "TDB_GetNamedTagAsInt");
        bind(f.TDB_SetNamedTagAsTagContainer, "TDB_SetNamedTagAsTagContainer");
        f.AssetReset();
    }
    void TearDown() override
    {
        if (library) {
            f.AssetReset();
            ::dlclose(library);
        }
    }

    template <class Function>
    void bind(Function& slot, const char* name)
    {
        slot = reinterpret_cast<Function>(::dlsym(library, name));
        ASSERT_NE(slot, nullptr) << name;
    }

    std::string kind(int i)
    {
        char out[512] = "untouched";
        f.GetAssetKind(i, out);
        return out;
    }
    std::string username(int i)
    {
        char out[512] = "untouched";
        f.GetAssetUsername(i, out);
        return out;
    }
    std::string kuid(int i)
    {
        char out[512] = "untouched";
        f.GetAssetKUIDString(i, out);
        return out;
    }
    std::string folder(int i, std::string* root = nullptr)
    {
        char rootOut[512] = "untouched", folderOut[512] = "untouched";
        f.GetAssetFolderPath(i, rootOut, folderOut);
        if (root)
            *root = rootOut;
        return folderOut;
    }
    std::string tag(int i, const char* name)
    {
        char out[512] = "untouched";
        f.GetAssetTagString(i, name, out);
        return out;
    }

    // One item under `root`/items whose binary config holds the blocks "a"
    // (n 1) and "b" (m 2), searched.
    void searchBinaryItem(const testing_support::TempFolder& root)
    {
        TDBContainer config, a, b;
        config.SetKUID(tagNames().kuid, KUID(321, 9));
        a.SetInt("n", 1);
        b.SetInt("m", 2);
        config.SetContainer("a", a);
        config.SetContainer("b", b);
        std::filesystem::create_directories(root / "items/one");
        ASSERT_TRUE(config.Save(nullptr, (root / "items/one/config.chump").c_str()));
        f.SearchFolderAssets(root.path().c_str(), "items");
        ASSERT_EQ(f.CountAssets(), 1);
    }

    int namedInt(TDBHandle handle, const char* name)
    {
        int value = 0;
        f.TDB_GetNamedTagAsInt(handle, name, &value);
        return value;
    }
    // Resets the search; the leak checker of the sanitizer build then finds
    // no block that nothing points to.
    void expectNothingLeftOnReset()
    {
        f.AssetReset();
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    }

    void* library = nullptr;
    AssetFunctions f{};
};

TEST_F(AssetFunctionsTest, FindsItemsInAMixedCaseTreeAndReadsThemBack)
{
    testing_support::TempFolder game;
    const std::string custom = game / "World/Custom/";
    writeFile(custom + "Skins/Red/Config.TXT",
              configText("<kuid:321:5>", "Red Skin", "traincar") +
                  "mass 12.5\r\n"
                  "mesh-table\r\n{\r\n  default\r\n  {\r\n    mesh \"red.im\"\r\n  }\r\n}\r\n"
                  "empty-table\r\n{\r\n}\r\n");
    writeFile(custom + "Skins/Blue/CONFIG.txt", configText("<kuid2:321:6:2>", "Blue Skin", "dapplex-skin"));
    ASSERT_TRUE(writeChump(custom + "Skins/green/Config.Chump", KUID(321, 7), "Green Skin", "dapplex-template"));
    // Both files: the text one is read.
    writeFile(custom + "Skins/Black/config.txt", configText("<kuid:321:8>", "Black from text"));
    ASSERT_TRUE(writeChump(custom + "Skins/Black/CONFIG.chump", KUID(321, 8), "Black from chump"));
    writeFile(custom + "Skins/Plain.txt", "not an item\r\n");

    // The caller spells the tree in lower case.
    f.SetAssetFilter("anything");
    f.SearchFolderAssets((game / "world/custom/").c_str(), "skins");
    ASSERT_EQ(f.CountAssets(), 4);

    // Listing order, folder names as on disk.
    std::string root;
    EXPECT_EQ(folder(0, &root), "skins/Black");
    EXPECT_EQ(root, game / "world/custom/");
    EXPECT_EQ(username(0), "Black from text");
    EXPECT_EQ(kuid(0), "<kuid:321:8>");

    EXPECT_EQ(folder(1), "skins/Blue");
    EXPECT_EQ(username(1), "Blue Skin");
    EXPECT_EQ(kind(1), "dapplex-skin");
    EXPECT_EQ(kuid(1), "<kuid2:321:6:2>");

    EXPECT_EQ(folder(2), "skins/green");
    EXPECT_EQ(username(2), "Green Skin");
    EXPECT_EQ(kind(2), "dapplex-template");
    EXPECT_EQ(kuid(2), "<kuid:321:7>");

    EXPECT_EQ(folder(3), "skins/Red");
    EXPECT_EQ(username(3), "Red Skin");
    EXPECT_EQ(kuid(3), "<kuid:321:5>");
    EXPECT_EQ(tag(3, "MASS"), "12.5");
    EXPECT_EQ(tag(3, "missing"), "");
    EXPECT_EQ(tag(3, nullptr), "");

    TDBHandle table = f.GetAssetTagContainer(3, "Mesh-Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(f.TDB_CountTags(table), 1);
    f.TDB_CloseTagContainer(table);
    EXPECT_EQ(f.GetAssetTagContainer(3, "empty-table"), nullptr);
    EXPECT_EQ(f.GetAssetTagContainer(3, "mass"), nullptr);

    for (int outside : {-1, 4}) {
        std::string outsideRoot;
        EXPECT_EQ(kind(outside), "");
        EXPECT_EQ(username(outside), "");
        EXPECT_EQ(kuid(outside), "");
        EXPECT_EQ(folder(outside, &outsideRoot), "");
        EXPECT_EQ(outsideRoot, "");
        EXPECT_EQ(tag(outside, "mass"), "");
        EXPECT_EQ(f.GetAssetTagContainer(outside, "mesh-table"), nullptr);
    }

    // Searching again adds nothing; after a reset the items come back from 0.
    f.SearchFolderAssets((game / "World/Custom/").c_str(), "Skins/");
    EXPECT_EQ(f.CountAssets(), 4);
    f.AssetReset();
    EXPECT_EQ(f.CountAssets(), 0);
    f.SearchFolderAssets((game / "World/Custom/").c_str(), "Skins");
    ASSERT_EQ(f.CountAssets(), 4);
    EXPECT_EQ(folder(0), "Skins/Black");
}

TEST_F(AssetFunctionsTest, ItemsWithoutKUIDShareTheNullKUID)
{
    testing_support::TempFolder root;
    writeFile(root / "items/a/config.txt", configText("", "First"));
    writeFile(root / "items/b/config.txt", configText("", "Second"));
    f.SearchFolderAssets(root.path().c_str(), "items");
    ASSERT_EQ(f.CountAssets(), 1);
    EXPECT_EQ(username(0), "First");
    EXPECT_EQ(kuid(0), "<NULL>");
    f.SearchFolderAssets(nullptr, nullptr);
    EXPECT_EQ(f.CountAssets(), 1);
}

// Two handles on tags of an item's binary config, one nested into the
// other, both closed: once the search is reset nothing of the file is left
// (the leak checker of the sanitizer build finds no block of it), and until
// then the nested tag reads as it was.
TEST_F(AssetFunctionsTest, NestingTwoTagsOfABinaryConfigLeavesNothingOfItBehind)
{
    testing_support::TempFolder root;
    ASSERT_NO_FATAL_FAILURE(searchBinaryItem(root));
    TDBHandle outer = f.GetAssetTagContainer(0, "b");
    TDBHandle nested = f.GetAssetTagContainer(0, "a");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(nested, nullptr);
    f.TDB_SetNamedTagAsTagContainer(outer, "inner", nested);
    f.TDB_CloseTagContainer(nested);
    f.TDB_CloseTagContainer(outer);

    outer = f.GetAssetTagContainer(0, "b");
    TDBHandle inner = f.TDB_GetNamedTagAsTagContainer(outer, "inner");
    EXPECT_EQ(namedInt(inner, "n"), 1);
    f.TDB_CloseTagContainer(inner);
    f.TDB_CloseTagContainer(outer);
    expectNothingLeftOnReset();
}

// A new container nested into a tag of an item's binary config, then another
// tag of that config nested into the container, all handles closed: once
// the search is reset nothing of the file is left, and until then the tag
// nested last reads as it was.
TEST_F(AssetFunctionsTest, NestingATagOfABinaryConfigIntoAContainerNestedThereLeavesNothingOfItBehind)
{
    testing_support::TempFolder root;
    ASSERT_NO_FATAL_FAILURE(searchBinaryItem(root));
    TDBHandle outer = f.GetAssetTagContainer(0, "b");
    TDBHandle memory = f.TDB_CreateTagContainer();
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(memory, nullptr);
    f.TDB_SetNamedTagAsTagContainer(outer, "memory", memory);
    TDBHandle nested = f.GetAssetTagContainer(0, "a");
    ASSERT_NE(nested, nullptr);
    f.TDB_SetNamedTagAsTagContainer(memory, "inner", nested);
    f.TDB_CloseTagContainer(nested);
    f.TDB_CloseTagContainer(memory);
    f.TDB_CloseTagContainer(outer);

    outer = f.GetAssetTagContainer(0, "b");
    memory = f.TDB_GetNamedTagAsTagContainer(outer, "memory");
    TDBHandle inner = f.TDB_GetNamedTagAsTagContainer(memory, "inner");
    EXPECT_EQ(namedInt(inner, "n"), 1);
    f.TDB_CloseTagContainer(inner);
    f.TDB_CloseTagContainer(memory);
    f.TDB_CloseTagContainer(outer);
    expectNothingLeftOnReset();
}

} // namespace
