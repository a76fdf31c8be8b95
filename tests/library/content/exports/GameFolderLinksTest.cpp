// Links planted in a game folder, the content root: no export writes
// through one, in the settings or in an asset's files, and what the link
// leads to (a file of the user's, outside the game) stays as it was. Outside
// the root a link is followed as before.
#include "TempFolder.h"
#include "FileBytes.h"

#include "dapplex_config.h"
#include "dapplex_packages.h"
#include "dapplex_start.h"
#include "dapplex_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;
using testing_support::writeFile;

// What stands outside the game: the user's own files, one of them a tag
// file of the form the link replaces.
constexpr const char* kUsersConfig = "username \"OUTSIDE config\"\r\n";
// A users file of the generator's own form, which it would take and rewrite.
constexpr const char* kUsersBases = "\xEF\xBB\xBF" "0\t<kuid:321:150>\r\n";

class GameFolderLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game + "World/Custom/Trains/Blue");
        fs::create_directories(outside + "settings");
        fs::create_directories(outside + "Blue");
        writeFile(outside + "mine.txt", kUsersConfig);
        writeFile(outside + "settings/kuid.txt", "base-kuid <kuid:321:99>\r\n");
        writeFile(outside + "Blue/config.txt", kUsersConfig);
        writeFile(outside + "users.txt", kUsersBases);
        writeFile(asset, "kuid <kuid:294117:101>\r\nusername \"Blue\"\r\n");
    }
    // Every file outside the game with its bytes.
    std::map<std::string, std::string> outsideFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(outside))
            if (entry.is_regular_file())
                files[entry.path().string()] = fileBytes(entry.path().string());
        return files;
    }

    testing_support::TempFolder temp;
    const std::string game = temp / "Game/";
    const std::string outside = temp / "outside/";
    const std::string asset = game + "World/Custom/Trains/Blue/config.txt";
};

// A link at "settings/kuid.txt", or a "settings" folder that is a link:
// no KUID is recorded through it, and none handed out.
TEST_F(GameFolderLinks, NoKuidIsRecordedThroughALinkInTheSettings)
{
    struct Case {
        const char* link;
        std::string leadsTo;
    };
    const Case cases[] = {
        {"settings/kuid.txt", outside + "mine.txt"},
        {"settings", outside + "settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        fs::remove_all(game + "settings");
        if (std::string(c.link) != "settings")
            fs::create_directories(game + "settings");
        fs::create_symlink(c.leadsTo, game + c.link);
        const auto before = outsideFiles();
        const std::string config = fileBytes(asset);
        MKB_SetBrantelBuildPath(game.c_str());

        EXPECT_EQ(GetNewUniqueKUID(), -1);
        SaveNewAssetKUID(asset.c_str());
        SetMyKUID(4242);
        EXPECT_EQ(fileBytes(asset), config);
        EXPECT_EQ(outsideFiles(), before);
        EXPECT_EQ(fs::read_symlink(game + c.link), c.leadsTo);
    }
}

// A link at "settings/kuid-users.txt" keeps the counts it leads to: a KUID
// is still recorded in "settings/kuid.txt", but a change of user, which
// must keep the outgoing user's count there, is refused.
TEST_F(GameFolderLinks, TheUsersCountsAreNotWrittenThroughALink)
{
    fs::create_directories(game + "settings");
    writeFile(game + "settings/kuid.txt", "base-kuid <kuid:321:99>\r\n");
    fs::create_symlink(outside + "users.txt", game + "settings/kuid-users.txt");
    MKB_SetBrantelBuildPath(game.c_str());
    EXPECT_EQ(GetNewUniqueKUID(), 151);
    SetMyKUID(4242);
    EXPECT_EQ(GetMyKUID(), 321);
    EXPECT_EQ(fileBytes(outside + "users.txt"), kUsersBases);
    EXPECT_TRUE(fs::is_symlink(game + "settings/kuid-users.txt"));
}

// Every export that writes a file of a caller's path, for a path below the
// content root: through a link at the file, or at a folder on its way,
// nothing is written, and a writer that answers says it failed.
TEST_F(GameFolderLinks, NoWriterOfACallersPathWritesThroughALinkBelowTheRoot)
{
    fs::create_directories(game + "settings");
    writeFile(game + "settings/kuid.txt", "base-kuid <kuid:321:99>\r\n");
    struct Writer {
        const char* name;
        const char* file;
        // False when the call answered that it failed; the calls that
        // answer nothing answer true.
        std::function<bool(const std::string& path)> write;
    };
    const Writer writers[] = {
        {"SetConfigValue", "config.txt", [](const std::string& path) {
             SetConfigValue(path.c_str(), "username", "Blue");
             return true;
         }},
        {"SaveNewAssetKUID", "config.txt", [](const std::string& path) {
             SaveNewAssetKUID(path.c_str());
             return true;
         }},
        {"TDB_WriteTagContainer", "config.txt", [](const std::string& path) {
             const TDBHandle tags = TDB_CreateTagContainer();
             TDB_SetNamedTagAsString(tags, "username", "Blue");
             const bool written = TDB_WriteTagContainer(tags, path.c_str());
             TDB_CloseTagContainer(tags);
             return !written;
         }},
        {"WritePackage", "pack.cdp", [](const std::string& path) {
             CreatePackage(path.c_str());
             const bool written = WritePackage();
             ClosePackage();
             return !written;
         }},
    };
    struct Planted {
        const char* what;
        std::string folder;   // below the game, where the file goes
        std::string link;     // below the game; the file itself when empty
        std::string leadsTo;
    };
    const Planted planted[] = {
        {"the file", "World/Custom/Trains/Blue/", "", outside + "mine.txt"},
        {"the asset's folder", "World/Custom/Trains/Red/", "World/Custom/Trains/Red", outside + "Blue"},
        {"a folder further up", "World/Custom/Dapplex/", "World/Custom/Dapplex", outside + "Blue"},
    };
    MKB_SetBrantelBuildPath(game.c_str());
    for (const Writer& writer : writers) {
        for (const Planted& p : planted) {
            SCOPED_TRACE(std::string(writer.name) + ", a link at " + p.what);
            const std::string file = game + p.folder + writer.file;
            const std::string link = p.link.empty() ? file : game + p.link;
            fs::remove(link);
            fs::create_symlink(p.leadsTo, link);
            const auto before = outsideFiles();
            EXPECT_TRUE(writer.write(file));
            EXPECT_EQ(outsideFiles(), before);
            EXPECT_EQ(fs::read_symlink(link), p.leadsTo);
            fs::remove(link);
        }
    }
}

// Outside the content root the configuration edit writes through a link as
// it always did: a file the user linked there is the user's choice.
TEST_F(GameFolderLinks, OutsideTheRootAnEditFollowsALink)
{
    fs::create_directories(game + "settings");
    MKB_SetBrantelBuildPath(game.c_str());
    const std::string elsewhere = temp / "elsewhere.txt";
    fs::create_symlink(outside + "mine.txt", elsewhere);
    SetConfigValue(elsewhere.c_str(), "name", "x");
    EXPECT_TRUE(fs::is_symlink(elsewhere));
    EXPECT_NE(fileBytes(outside + "mine.txt").find("name"), std::string::npos);
}

} // namespace
