// The library's writers of text tag files against the bound of outside text
// (host::kMostTextFileBytes) that its readers keep: what a road writes, the
// library reads back whole. A file of the bound is written; an edit, a
// package or an extraction that would write more is refused, the file there
// left as it was, the "TagFile" log channel naming the tag.
#include "dapplex_config.h"
#include "dapplex_packages.h"
#include "dapplex_start.h"
#include "dapplex_tags.h"
#include "library/content/LogLines.h"

#include "content/tags/TDBContainer.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;
using testing_support::writeFile;

constexpr std::size_t kBound = host::kMostTextFileBytes;
const std::string kPast = "takes the file past the 16777216 bytes that its reader reads";

// An asset's configuration with a text of `big` bytes.
dapplex::TDBContainer configWithText(std::size_t big)
{
    dapplex::TDBContainer config;
    config.SetString(Qor::PString("username"), Qor::PString("x"));
    config.SetString(Qor::PString("big"), Qor::PString(std::string(big, 'b').c_str()));
    return config;
}

// Saves at `path` a configuration whose file is exactly the bound.
bool saveConfigOfTheBound(const std::string& path)
{
    if (!configWithText(1).Save(nullptr, path.c_str()))
        return false;
    const std::size_t frame = fs::file_size(path) - 1;
    return configWithText(kBound - frame).Save(nullptr, path.c_str()) && fs::file_size(path) == kBound;
}

class LargeTextWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(game + "settings/kuid.txt", "base-kuid <kuid:321:99>\r\n");
        MKB_SetBrantelBuildPath(game.c_str());
        fs::create_directories(fs::path(config).parent_path());
        ASSERT_TRUE(saveConfigOfTheBound(config));
        atBound = fileBytes(config);
    }
    void TearDown() override { ClosePackage(); }

    testing_support::TempFolder temp;
    const std::string game = temp / "game/";
    const std::string config = game + "World/Custom/Trains/Blue/config.txt";
    std::string atBound;
};

// Each road to a file of the bound: an edit that keeps its size writes it,
// one that adds to it leaves it as it was.
TEST_F(LargeTextWrites, AnEditPastTheBoundLeavesTheFileAndOneAtItWrites)
{
    const std::string kept = temp / "kept.txt";
    const struct {
        const char* road;
        std::function<std::optional<bool>()> edit; // what the road answers, where it answers
        const char* pastAt;         // the tag that takes the file past, or nullptr
    } roads[] = {
        {"SetConfigValue of one size", [&] { SetConfigValue(config.c_str(), "username", "y"); return std::nullopt; }, nullptr},
        {"SetConfigValue", [&] { SetConfigValue(config.c_str(), "username", "longer"); return std::nullopt; }, "username"},
        {"SaveNewAssetKUID", [&] { SaveNewAssetKUID(config.c_str()); return std::nullopt; }, "alias"},
        {"TDB_WriteTagContainer", [&] {
             TDBHandle read = TDB_OpenTagContainer(config.c_str());
             TDB_SetNamedTagAsString(read, "username", "longer");
             const bool written = TDB_WriteTagContainer(read, config.c_str());
             TDB_CloseTagContainer(read);
             return std::optional<bool>(written);
         }, "username"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(host::replaceFileAtomically(config, atBound));
        const logtest::LogLines log;
        const std::optional<bool> answer = road.edit();
        if (answer) {
            EXPECT_EQ(*answer, road.pastAt == nullptr);
        }
        const std::string after = fileBytes(config);
        if (road.pastAt) {
            EXPECT_TRUE(after == atBound);
            EXPECT_TRUE(log.Has("'" + std::string(road.pastAt) + "' " + kPast)) << testing::PrintToString(log.lines);
            continue;
        }
        EXPECT_EQ(after.size(), kBound);
        EXPECT_NE(after.find("\"y\""), std::string::npos);
        TDBHandle back = TDB_OpenTagContainer(config.c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(TDB_CountTags(back), 2);
        TDB_CloseTagContainer(back);
    }
}

// A text package past the bound is not written over the file there; the
// extraction of an asset whose config.txt would be past it writes nothing
// at all, its destination not even made, and names the asset.
TEST_F(LargeTextWrites, APackageOrExtractionPastTheBoundWritesNothing)
{
    writeFile(temp / "loco/config.txt", "kuid <kuid:523:1000>\r\nusername \"Loco\"\r\n");
    const std::string big(kBound, 'b');
    const std::string text = temp / "pack.txt";
    ClosePackage();
    CreatePackage(text.c_str());
    ASSERT_TRUE(AddToPackage((temp / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(WritePackage());
    const std::string small = fileBytes(text);
    SetStringDataForAllAssets("big", big.c_str());
    {
        const logtest::LogLines log;
        EXPECT_FALSE(WritePackage());
        EXPECT_TRUE(log.Has("'big' " + kPast)) << testing::PrintToString(log.lines);
    }
    EXPECT_TRUE(fileBytes(text) == small);

    for (const char* folderName : {static_cast<const char*>(nullptr), "loco"}) {
        SCOPED_TRACE(folderName ? folderName : "by KUID");
        const std::string out = temp / "out";
        const logtest::LogLines log;
        EXPECT_FALSE(ExtractFromPackage(out.c_str(), folderName, nullptr, nullptr));
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(log.Has("'big' " + kPast)) << testing::PrintToString(log.lines);
        EXPECT_TRUE(log.Has("Unable to extract asset 0 ('Loco'): its config.txt")) << testing::PrintToString(log.lines);
    }
}

} // namespace
