// The demo game folder and its registry entries: what the program looks
// for is there, the registry points at the folder, and a second install
// keeps what the user made.
#include "demo/core/DemoContent.h"
#include "demo/core/DemoIdentity.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/Paths.h"
#include "host/Registry.h"

#include "TempFolder.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testing_support::TempFolder;

// Product records are numbered subkeys under this key. Only those whose ProductClass is "Brantel"
// count as this game's.
constexpr const char* kProducts = "SOFTWARE\\Kelmor\\Products\\Brantel";

class GameFolderTest : public ::testing::Test {
protected:
    // The registry variable is set before any registry call and removed in TearDown, so the
    // registry calls in each test work in that test's own temporary folder.
    void SetUp() override
    {
        ::setenv("DAPPLEX_REGISTRY_DIR", registry_.path().c_str(), 1);
        // `game_` ends with '/'. The registry values hold the folder without it, which is why one
        // character is cut off below.
        game_ = root_.path() + "Demo Game/";
    }
    void TearDown() override { ::unsetenv("DAPPLEX_REGISTRY_DIR"); }

    std::string read(const std::string& relative)
    {
        std::string bytes;
        // SIZE_MAX places no limit on how much of the file is read.
        EXPECT_TRUE(host::readWholeFile(game_ + relative, bytes, SIZE_MAX)) << relative;
        return bytes;
    }
    // Returns full key paths, so the callers can read values from them directly.
    std::vector<std::string> brantelRecords()
    {
        std::vector<std::string> out;
        for (const std::string& name : host::Registry::subkeys(host::Hive::LocalMachine, kProducts))
            if (host::Registry::getString(host::Hive::LocalMachine, std::string(kProducts) + "\\" + name, "ProductClass") ==
                std::optional<std::string>("Brantel"))
                out.push_back(std::string(kProducts) + "\\" + name);
        return out;
    }

    TempFolder registry_;
    TempFolder root_;
    std::string game_;
};

TEST_F(GameFolderTest, InstallMakesWhatTheProgramSearchesAndRegistersIt)
{
    ASSERT_TRUE(demo::installGameFolder(game_).ok());
    ASSERT_TRUE(demo::registerGame(game_));

    // The base line holds six tabs before the identifier and ends in CR LF.
    EXPECT_NE(read("settings/kuid.txt").find(std::string("base-kuid\t\t\t\t\t\t") + demo::kGameLocalBaseKuid + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(host::resolvePath(game_ + "World/Custom/Trains/"));
    // Where the create dialog searches: the product's world/custom/dapplex.
    EXPECT_NE(read(std::string("world/custom/dapplex/") + demo::kBaseSkinFolder + "/config.txt").find(demo::kBaseSkinKuid),
              std::string::npos);
    EXPECT_TRUE(host::resolvePath(game_ + "world/custom/dapplex/" + demo::kTemplateFolder + "/left_mask.bmp"));
    // Not prepared yet: the first save offers the install.
    EXPECT_FALSE(host::resolvePath(game_ + demo::kProductMarker));

    const std::string folder = game_.substr(0, game_.size() - 1);
    for (const char* program : demo::kGamePrograms)
        EXPECT_EQ(host::Registry::getString(host::Hive::LocalMachine,
                                            std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program, "Path"),
                  std::optional<std::string>(folder));
    std::vector<std::string> records = brantelRecords();
    // A first registration writes exactly one Brantel record.
    ASSERT_EQ(records.size(), 1u);
    auto value = [&](const char* name) { return host::Registry::getString(host::Hive::LocalMachine, records[0], name).value_or(""); };
    EXPECT_EQ(value("ProductInstallPath"), folder);
    EXPECT_EQ(value("ProductName"), demo::kGameName);
    EXPECT_EQ(value("ProductLanguage"), "US");
    // The product list only offers records whose program file can be read.
    EXPECT_TRUE(host::resolvePath(value("ExePath")));
}

TEST_F(GameFolderTest, ASecondInstallKeepsTheUsersWorkAndItsRecord)
{
    ASSERT_TRUE(demo::installGameFolder(game_).ok());
    ASSERT_TRUE(demo::registerGame(game_));
    // Another game's record stands first; the user saves a skin, which also
    // moves the local identifier on.
    ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, std::string(kProducts) + "\\7", "ProductClass", "Brantel"));
    ASSERT_TRUE(host::createFolders(game_ + "World/Custom/Trains/Blue/"));
    ASSERT_TRUE(host::replaceFileAtomically(game_ + "World/Custom/Trains/Blue/skin.dat", "user's skin"));
    ASSERT_TRUE(host::replaceFileAtomically(game_ + "settings/kuid.txt", "base-kuid <kuid:382021:5>\r\n"));
    const std::string leftView = std::string("World/Custom/Dapplex/") + demo::kBaseSkinFolder + "/left.bmp";
    ASSERT_EQ(std::remove((game_ + leftView).c_str()), 0);

    // The user's skin, the changed kuid.txt and the records must survive. Only the deleted left
    // view is written again, which gives a count of 1.
    demo::GenerationReport again = demo::installGameFolder(game_);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.written, 1); // only the view that was missing
    ASSERT_TRUE(demo::registerGame(game_));

    EXPECT_EQ(read("World/Custom/Trains/Blue/skin.dat"), "user's skin");
    EXPECT_EQ(read("settings/kuid.txt"), "base-kuid <kuid:382021:5>\r\n");
    EXPECT_TRUE(host::resolvePath(game_ + leftView));
    EXPECT_EQ(brantelRecords().size(), 2u);
}

TEST_F(GameFolderTest, ANewRecordTakesTheSmallestFreeNumber)
{
    // "0", "1" and "3" are taken and "x" is not a number, so the new record gets the smallest free
    // number, 2.
    for (const char* name : {"0", "x", "1", "3"})
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, std::string(kProducts) + "\\" + name, "ProductClass", "Other"));
    ASSERT_TRUE(demo::registerGame(game_));
    EXPECT_EQ(host::Registry::getString(host::Hive::LocalMachine, std::string(kProducts) + "\\2", "ProductClass"),
              std::optional<std::string>("Brantel"));
}

} // namespace
