// The upgrade of old skins on a small old-layout game folder made here,
// against the real libdapplex.so: the new layout and the backup, a copy made
// to fail, a base-skin line that leads out of the skins folder, the KUID
// line, and KUIDs from the upgraded game's own "settings/kuid.txt".
#include "frame/binding/DapplexLibrary.h"
#include "frame/upgrade/OldSkinUpgrade.h"
#include "frame/state/ProgramState.h"
#include "frame/upgrade/frmNeedUpdate.h"
#include "frame/localisation/FailureCause.h"
#include "program/frame/FrameProgramTest.h"

#include "TempFolder.h"
#include "HugeFile.h"
#include "host/AtomicFile.h"
#include "host/FolderListing.h"
#include "host/ProgramFolder.h"
#include "host/Registry.h"
#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include "QtTestApplication.h"
#include "FileBytes.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using testing_support::foundFileBytes;

namespace fs = std::filesystem;

void write(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}


// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = foundFileBytes(entry.path().string());
    return files;
}

// The value of the "base-kuid" tag of a settings file.
std::string baseKuid(const std::string& path)
{
    const std::string text = foundFileBytes(path);
    const std::size_t at = text.find("<kuid");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('>', at) - at + 1);
}

class Upgrade : public frame_testing::FrameProgramTest {
protected:
    void SetUp() override
    {
        FrameProgramTest::SetUp();
        frame::DapplexLibrary::instance().setLibraryPath(std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so");

        write(program / "skins/base1/train/config.txt", "kuid\t\t\t\t<kuid:294117:101>\r\nusername\t\t\"Base\"\r\n");
        write(game / "settings/kuid.txt", "base-kuid <kuid:382021:5>\r\n");
        // Start-up chose another game, with identifiers of its own.
        write(startupGame / "settings/kuid.txt", "base-kuid <kuid:777:9>\r\n");
        frame::StartupGameFolder = startupGame.path();
        frame::DapplexLibrary::instance().MKB_SetBrantelBuildPath(startupGame.path());

        const std::string blue = game / "Custom/Trains/Blue/";
        write(blue + "skin.dat", "1\r\nbase1\\left.bmp\r\n");
        write(blue + "config.txt", "username \"Blue\"");
        write(blue + "preview.bmp", "preview");
        write(blue + "loco_body/main.bmp", "body main");
        write(blue + "loco_body/MAIN.texture.txt", "texture");
        write(blue + "loco_body/other.bmp", "other");
        write(blue + "loco_shadow/shadow.bmp", "shadow");
        write(blue + "extra/notes.txt", "notes");
        write(blue + ".hidden", "hidden");
    }
    void TearDown() override
    {
        host::atomicWriteFault().disarm();
        host::folderListingFault().disarm();
        window::installDialogs(nullptr);
        frame::DapplexLibrary::instance().setLibraryPath("");
        FrameProgramTest::TearDown();
    }

    testing_support::TempFolder game;
    testing_support::TempFolder startupGame;
};

TEST_F(Upgrade, MovesAnOldSkinIntoTheNewLayoutWithABackupAndAKuidOfTheGame)
{
    EXPECT_TRUE(frame::hasOldSkins(game.path()));
    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    ASSERT_TRUE(upgrade.UpgradeFolder(game / "Custom/Trains/Blue/", game / "World/Custom/Trains/Blue/"));
    EXPECT_TRUE(upgrade.failedSkins().empty());

    const auto upgraded = snapshot(game / "World/Custom/Trains/Blue/");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : upgraded)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"MAIN.texture.txt", "config.txt", "extra/notes.txt", "main.bmp", "preview.bmp",
                                               "skin.dat"}));
    EXPECT_EQ(upgraded.at("main.bmp"), "body main");

    const auto backup = snapshot(game / "Obsolete/Blue/");
    EXPECT_EQ(backup.size(), 8u);
    EXPECT_EQ(backup.at("loco_shadow/shadow.bmp"), "shadow");
    EXPECT_EQ(backup.at("loco_body/other.bmp"), "other");
    EXPECT_EQ(backup.at("config.txt"), "username \"Blue\"");
    // Only the hidden file is left of the old folder.
    EXPECT_EQ(snapshot(game / "Custom/Trains/Blue/"), (std::map<std::string, std::string>{{".hidden", "hidden"}}));
    EXPECT_FALSE(frame::hasOldSkins(game.path()));

    // The new KUID is the upgraded game's next one; the base skin's stays as alias.
    const std::string config = upgraded.at("config.txt");
    const std::string allocated = baseKuid(game / "settings/kuid.txt");
    EXPECT_NE(allocated, "<kuid:382021:5>");
    EXPECT_NE(config.find(allocated), std::string::npos) << config;
    EXPECT_NE(config.find("<kuid:294117:101>"), std::string::npos) << config;
    EXPECT_NE(config.find("alias"), std::string::npos) << config;
    EXPECT_EQ(baseKuid(startupGame / "settings/kuid.txt"), "<kuid:777:9>");
}

// Links in an old skin lead to files of the user's elsewhere: they are
// neither copied into the new skin nor moved into the backup, and what they
// lead to stays where it is; an old skin folder that is a link is left.
TEST_F(Upgrade, LinksInAnOldSkinAndALinkedOldSkinLeaveTheirTargetsAlone)
{
    testing_support::TempFolder outside;
    write(outside / "mine.txt", "my own file");
    write(outside / "folder/a.txt", "my folder's file");
    write(outside / "other/skin.dat", "1\r\nbase1\\left.bmp\r\n");
    write(outside / "other/config.txt", "username \"Other\"");
    const std::string blue = game / "Custom/Trains/Blue/";
    fs::create_symlink(outside / "mine.txt", blue + "readme.txt");
    fs::create_symlink(outside / "folder", blue + "linked");
    fs::create_symlink(outside / "mine.txt", blue + "extra/copy.txt");
    fs::create_symlink(outside / "folder", blue + "loco_body/inner");
    fs::create_symlink(outside / "other", game / "Custom/Trains/Green");
    const auto theirs = snapshot(outside.path());

    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    ASSERT_TRUE(upgrade.UpgradeFolder(blue, game / "World/Custom/Trains/Blue/"));
    EXPECT_FALSE(upgrade.UpgradeFolder(game / "Custom/Trains/Green/", game / "World/Custom/Trains/Green/"));
    EXPECT_EQ(snapshot(outside.path()), theirs);

    for (const std::string folder : {"World/Custom/Trains/Blue/", "Obsolete/Blue/"}) {
        const auto files = snapshot(game / folder);
        for (const char* name : {"readme.txt", "linked/a.txt", "extra/copy.txt", "a.txt", "loco_body/inner/a.txt"})
            EXPECT_EQ(files.count(name), 0u) << folder << name;
    }
    EXPECT_EQ(snapshot(game / "World/Custom/Trains/Blue/").size(), 6u);
    EXPECT_FALSE(fs::exists(game / "World/Custom/Trains/Green"));
    EXPECT_FALSE(fs::exists(game / "Obsolete/Green"));
    // The links themselves stay in the old folder, which stays with them.
    EXPECT_TRUE(fs::is_symlink(blue + "readme.txt"));
    EXPECT_TRUE(fs::is_symlink(blue + "linked"));
    // A linked old skin is no old skin of the game's.
    fs::remove_all(blue);
    EXPECT_FALSE(frame::hasOldSkins(game.path()));
}

// The backup lies in the game folder, where a link may have been planted:
// at "Obsolete", at the backup itself, at a folder of it or at a file of
// it. Nothing is written through it: the new skin stands, the files the
// link would have taken in stay in the old folder, the skin is reported
// with the link as its cause, and what the link leads to is as it was.
TEST_F(Upgrade, ALinkWhereTheBackupGoesKeepsWhatItLeadsToAndTheFilesItWouldTakeIn)
{
    testing_support::TempFolder outside;
    write(outside / "folder/config.txt", "OUTSIDE config");
    write(outside / "folder/main.bmp", "OUTSIDE main");
    write(outside / "mine.txt", "OUTSIDE config");
    const auto theirs = snapshot(outside.path());
    const std::string blue = game / "Custom/Trains/Blue/";
    const auto before = snapshot(blue);
    struct Case {
        const char* link;     // below the game folder
        const char* leadsTo;  // below `outside`
    };
    for (const Case c : {Case{"Obsolete", "folder"}, Case{"Obsolete/Blue", "folder"},
                         Case{"Obsolete/Blue/loco_body", "folder"}, Case{"Obsolete/Blue/config.txt", "mine.txt"}}) {
        SCOPED_TRACE(c.link);
        const std::string link = game / c.link;
        fs::create_directories(fs::path(link).parent_path());
        fs::create_symlink(outside / c.leadsTo, link);

        frame::OldSkinUpgrade upgrade(game.path(), program.path());
        EXPECT_FALSE(upgrade.UpgradeFolder(blue, game / "World/Custom/Trains/Blue/"));
        EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Blue"});
        EXPECT_EQ(upgrade.failureCauses(), std::vector<int>{ELOOP});
        EXPECT_EQ(snapshot(outside.path()), theirs);
        EXPECT_EQ(fs::read_symlink(link), outside / c.leadsTo);
        EXPECT_TRUE(fs::exists(game / "World/Custom/Trains/Blue/config.txt"));
        // Nothing of the old skin is lost between its folder and the backup.
        fs::remove(link);
        std::map<std::string, std::string> kept = snapshot(blue);
        kept.merge(snapshot(game / "Obsolete/Blue/"));
        kept.erase(".hidden");
        std::map<std::string, std::string> whole = before;
        whole.erase(".hidden");
        EXPECT_EQ(kept, whole);

        // The next case starts from the old skin whole again.
        fs::remove_all(game / "World");
        fs::remove_all(game / "Obsolete");
        for (const auto& [name, bytes] : before)
            write(blue + name, bytes);
    }
}

// A link at the game's "settings/kuid.txt" gets no new KUID written through
// it: the library records none, and the skin keeps its old folder.
TEST_F(Upgrade, ALinkAtTheGamesKuidFileIsNotWrittenThroughAndTheSkinIsReported)
{
    testing_support::TempFolder outside;
    write(outside / "mine.txt", "OUTSIDE config");
    fs::remove(game / "settings/kuid.txt");
    fs::create_symlink(outside / "mine.txt", game / "settings/kuid.txt");
    const std::string blue = game / "Custom/Trains/Blue/";
    const auto before = snapshot(blue);

    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    EXPECT_FALSE(upgrade.UpgradeFolder(blue, game / "World/Custom/Trains/Blue/"));
    EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Blue"});
    EXPECT_EQ(upgrade.failureCauses(), std::vector<int>{ELOOP});
    EXPECT_EQ(foundFileBytes(outside / "mine.txt"), "OUTSIDE config");
    EXPECT_TRUE(fs::is_symlink(game / "settings/kuid.txt"));
    EXPECT_EQ(snapshot(blue), before);
    EXPECT_FALSE(fs::exists(game / "World/Custom/Trains/Blue"));
    EXPECT_FALSE(fs::exists(game / "Obsolete/Blue"));
}

TEST_F(Upgrade, ABaseSkinNamedInWindows1252IsFoundUnderItsUtf8Name)
{
    write(program / "skins/Caf\xC3\xA9/train/config.txt", "kuid\t\t\t\t<kuid:294117:202>\r\n");
    const std::string green = game / "Custom/Trains/Green/";
    write(green + "skin.dat", "1\r\nCaf\xE9\\left.bmp\r\n");
    write(green + "config.txt", "username \"Green\"");
    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    ASSERT_TRUE(upgrade.UpgradeFolder(green, game / "World/Custom/Trains/Green/"));
    const std::string config = foundFileBytes(game / "World/Custom/Trains/Green/config.txt");
    EXPECT_NE(config.find("<kuid:294117:202>"), std::string::npos) << config;
    EXPECT_NE(config.find(baseKuid(game / "settings/kuid.txt")), std::string::npos) << config;
}

TEST_F(Upgrade, ASkinWithAFailedCopyKeepsItsOldFolderAndIsReported)
{
    const std::string red = game / "Custom/Trains/Red/";
    write(red + "skin.dat", "1\r\nbase1\\left.bmp\r\n");
    write(red + "config.txt", "username \"Red\"\r\n");
    write(red + "big.bin", std::string(777, 'r'));
    write(red + "part/x.txt", "x");
    const auto before = snapshot(red);
    // Every write that reaches 777 bytes fails: the copy of big.bin.
    host::atomicWriteFault().arm([](std::size_t written) { return written == 777; });

    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    EXPECT_FALSE(upgrade.UpgradeFolder(red, game / "World/Custom/Trains/Red/"));
    EXPECT_TRUE(upgrade.UpgradeFolder(game / "Custom/Trains/Blue/", game / "World/Custom/Trains/Blue/"));
    EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Red"});
    EXPECT_EQ(snapshot(red), before);
    EXPECT_FALSE(fs::exists(game / "Obsolete/Red"));
    EXPECT_TRUE(fs::exists(game / "Obsolete/Blue/skin.dat"));
}

// The new skin stands before the old files go into the backup; a file that
// cannot go there (a folder already in its place) or a folder of the old
// skin that cannot be listed then keeps its files in the old folder, and the
// skin is reported, with nothing of it lost between the two.
TEST_F(Upgrade, ASkinWhoseOldFilesCannotAllBeMovedIntoTheBackupIsReported)
{
    const std::string blue = game / "Custom/Trains/Blue/";
    const std::string obsolete = game / "Obsolete/Blue/";
    const std::string built = game / "World/Custom/Trains/Blue/";
    struct Case {
        const char* blocked;  // a file whose place in the backup a folder takes; null: none
        bool unlisted;        // the old folders cannot be listed once the new skin stands
    };
    for (const Case c : {Case{"preview.bmp", false}, Case{"loco_body/other.bmp", false}, Case{nullptr, true}}) {
        SCOPED_TRACE(c.blocked ? c.blocked : "unlisted");
        const std::string blocked = c.blocked ? c.blocked : "";
        if (c.blocked)
            write(obsolete + blocked + "/in-the-way", "in the way");
        if (c.unlisted)
            host::folderListingFault().arm([&built](std::size_t) {
                if (!fs::exists(built + "config.txt"))
                    return false;
                errno = EACCES;
                return true;
            });
        const auto before = snapshot(blue);

        frame::OldSkinUpgrade upgrade(game.path(), program.path());
        EXPECT_FALSE(upgrade.UpgradeFolder(blue, built));
        host::folderListingFault().disarm();
        EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Blue"});
        EXPECT_TRUE(fs::exists(built + "config.txt"));
        if (c.blocked) {
            EXPECT_EQ(snapshot(blue).at(blocked), before.at(blocked));
        } else {
            EXPECT_EQ(snapshot(blue), before);
        }
        std::map<std::string, std::string> kept = snapshot(blue);
        kept.merge(snapshot(obsolete));
        kept.erase(blocked + "/in-the-way");
        EXPECT_EQ(kept, before);

        // The next case starts from the old skin whole again.
        fs::remove_all(game / "World");
        fs::remove_all(obsolete);
        for (const auto& [name, bytes] : before)
            write(blue + name, bytes);
    }
}

TEST_F(Upgrade, ASkinWhoseKuidTheLibraryCouldNotRenewKeepsItsOldFolder)
{
    // A game at a path too long for the library's file layer: it allocates
    // nothing and says nothing.
    const std::string deep = game / (std::string(200, 'g') + "/" + std::string(200, 'h') + "/");
    write(deep + "settings/kuid.txt", "base-kuid <kuid:382021:5>\r\n");
    const std::string blue = deep + "Custom/Trains/Blue/";
    for (const auto& [name, bytes] : snapshot(game / "Custom/Trains/Blue/"))
        write(blue + name, bytes);
    const auto before = snapshot(blue);

    frame::OldSkinUpgrade upgrade(deep, program.path());
    EXPECT_FALSE(upgrade.UpgradeFolder(blue, deep + "World/Custom/Trains/Blue/"));
    EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Blue"});
    EXPECT_EQ(snapshot(blue), before);
    EXPECT_FALSE(fs::exists(deep + "Obsolete/Blue"));
    EXPECT_FALSE(fs::exists(deep + "World/Custom/Trains/Blue"));
    EXPECT_EQ(baseKuid(deep + "settings/kuid.txt"), "<kuid:382021:5>");
}

// An old skin "Red" in `gameFolder`, and a new-layout skin "Red" of the
// user's own, with a KUID of its own, that the upgrade is to replace.
void putBothReds(const std::string& gameFolder)
{
    write(gameFolder + "settings/kuid.txt", "base-kuid <kuid:382021:5>\r\n");
    const std::string red = gameFolder + "Custom/Trains/Red/";
    write(red + "skin.dat", "1\r\nbase1\\left.bmp\r\n");
    write(red + "config.txt", "username \"Red\"\r\n");
    write(red + "big.bin", std::string(777, 'r'));
    write(red + "part/x.txt", "x");
    const std::string mine = gameFolder + "World/Custom/Trains/Red/";
    write(mine + "config.txt", "kuid <kuid:382021:77>\r\nusername \"my Red\"\r\n");
    write(mine + "mine.bmp", "mine");
}

TEST_F(Upgrade, AFailedUpgradeOverAnExistingSkinLeavesBothFoldersAsTheyWere)
{
    // A copy that fails, and a game at a path too long for the library's
    // file layer, where the KUID cannot be renewed.
    for (const bool tooLong : {false, true}) {
        SCOPED_TRACE(tooLong);
        const std::string at =
            tooLong ? game / (std::string(200, 'g') + "/" + std::string(200, 'h') + "/") : game / "short/";
        putBothReds(at);
        const auto oldBefore = snapshot(at + "Custom/Trains/Red/");
        const auto newBefore = snapshot(at + "World/Custom/Trains/Red/");
        if (!tooLong)
            host::atomicWriteFault().arm([](std::size_t written) { return written == 777; });

        frame::OldSkinUpgrade upgrade(at, program.path());
        EXPECT_FALSE(upgrade.UpgradeFolder(at + "Custom/Trains/Red/", at + "World/Custom/Trains/Red/"));
        host::atomicWriteFault().disarm();
        EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Red"});
        EXPECT_EQ(snapshot(at + "Custom/Trains/Red/"), oldBefore);
        EXPECT_EQ(snapshot(at + "World/Custom/Trains/Red/"), newBefore);
        EXPECT_FALSE(fs::exists(at + "Obsolete/Red"));
        EXPECT_FALSE(fs::exists(at + ".dapplex-staging"));
    }
}

TEST_F(Upgrade, AnUpgradeOverAnExistingSkinKeepsItsOtherFilesAndGivesANewKuid)
{
    putBothReds(game.path());
    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    ASSERT_TRUE(upgrade.UpgradeFolder(game / "Custom/Trains/Red/", game / "World/Custom/Trains/Red/"));
    const auto now = snapshot(game / "World/Custom/Trains/Red/");
    EXPECT_EQ(now.at("mine.bmp"), "mine");
    EXPECT_EQ(now.at("big.bin"), std::string(777, 'r'));
    EXPECT_EQ(now.at("part/x.txt"), "x");
    const std::string allocated = baseKuid(game / "settings/kuid.txt");
    EXPECT_NE(allocated, "<kuid:382021:5>");
    EXPECT_NE(now.at("config.txt").find(allocated), std::string::npos) << now.at("config.txt");
    EXPECT_FALSE(fs::exists(game / ".dapplex-staging"));
    EXPECT_TRUE(fs::exists(game / "Obsolete/Red/big.bin"));
}

TEST_F(Upgrade, AFolderThatCannotBeListedFailsTheSkinAndKeepsItsOldFolder)
{
    // The upgrade lists Blue's files, then its folders, then the files of
    // "extra" and of "loco_body" ("loco_shadow" contributes nothing and is
    // not listed); each listing fails in turn, as an unreadable folder does.
    const std::string blue = game / "Custom/Trains/Blue/";
    const auto before = snapshot(blue);
    for (const std::size_t failing : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(failing);
        std::size_t listed = 0;
        host::folderListingFault().arm([&listed, failing](std::size_t) {
            if (++listed != failing)
                return false;
            errno = EACCES;
            return true;
        });
        frame::OldSkinUpgrade upgrade(game.path(), program.path());
        EXPECT_FALSE(upgrade.UpgradeFolder(blue, game / "World/Custom/Trains/Blue/"));
        host::folderListingFault().disarm();
        EXPECT_EQ(listed, failing);
        EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Blue"});
        EXPECT_EQ(snapshot(blue), before);
        EXPECT_FALSE(fs::exists(game / "Obsolete/Blue"));
    }
}

TEST_F(Upgrade, ABaseSkinLineLeadingOutOfTheSkinsFolderIsRefused)
{
    for (const char* line : {"..\\..\\etc\\left.bmp", "/etc/left.bmp", "base1/../../x/left.bmp", "c:\\x\\left.bmp"}) {
        SCOPED_TRACE(line);
        const std::string odd = game / "Custom/Trains/Odd/";
        write(odd + "skin.dat", std::string("1\r\n") + line + "\r\n");
        write(odd + "config.txt", "username \"Odd\"\r\n");
        const auto before = snapshot(odd);
        frame::OldSkinUpgrade upgrade(game.path(), program.path());
        EXPECT_FALSE(upgrade.UpgradeFolder(odd, game / "World/Custom/Trains/Odd/"));
        EXPECT_EQ(upgrade.failedSkins(), std::vector<std::string>{"Odd"});
        EXPECT_EQ(snapshot(odd), before);
        EXPECT_FALSE(fs::exists(game / "World/Custom/Trains/Odd"));
    }
    bool ok = false;
    EXPECT_EQ(frame::baseSkinFolderOf("base1\\sub\\left.bmp", "/p/skins/", ok), "/p/skins/base1/sub/");
    EXPECT_TRUE(ok);
}

TEST_F(Upgrade, OnlyTheHeadOfAHugeSkinFileIsRead)
{
    const std::string odd = game / "Custom/Trains/Odd/";
    ASSERT_TRUE(testing_support::putSparseFile(odd + "skin.dat", "1\r\n..\\..\\etc\\left.bmp\r\n"));
    write(odd + "config.txt", "username \"Odd\"\r\n");
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        frame::OldSkinUpgrade upgrade(game.path(), program.path());
        return !upgrade.UpgradeFolder(odd, game / "World/Custom/Trains/Odd/") &&
               upgrade.failedSkins() == std::vector<std::string>{"Odd"};
    }), 0);
    EXPECT_FALSE(fs::exists(game / "World/Custom/Trains/Odd"));
}

// An old skin's file past the bound of one copy, wherever it lies in the
// skin, fails that skin's upgrade as any failed copy does: the old folder
// stays whole and nothing of the new one is left.
TEST_F(Upgrade, ASkinWithAFileBeyondTheCopyBoundKeepsItsOldFolderAndIsReported)
{
    struct Case {
        const char* file;
        off_t size;
    };
    const Case cases[] = {
        {"big.bmp", off_t(host::kMostCopiedFileBytes) + 1},
        {"big.bmp", testing_support::kHugeFileSize},
        {"loco_body/main.bmp", testing_support::kHugeFileSize},
        {"extra/big.bmp", testing_support::kHugeFileSize},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Big" + std::to_string(n++);
        const std::string old = game / ("Custom/Trains/" + name + "/");
        write(old + "skin.dat", "1\r\nbase1\\left.bmp\r\n");
        write(old + "config.txt", "username \"" + name + "\"\r\n");
        ASSERT_TRUE(testing_support::putSparseFile(old + c.file, "BM", c.size));
        EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
            frame::OldSkinUpgrade upgrade(game.path(), program.path());
            return !upgrade.UpgradeFolder(old, game / ("World/Custom/Trains/" + name + "/")) &&
                   upgrade.failedSkins() == std::vector<std::string>{name};
        }, 20), 0) << c.file << " " << c.size;
        EXPECT_FALSE(fs::exists(game / ("World/Custom/Trains/" + name))) << c.file;
        EXPECT_FALSE(fs::exists(game / ("Obsolete/" + name))) << c.file;
        std::error_code error;
        EXPECT_EQ(fs::file_size(old + c.file, error), std::uintmax_t(c.size)) << c.file;
        EXPECT_EQ(foundFileBytes(old + "skin.dat"), "1\r\nbase1\\left.bmp\r\n") << c.file;
        fs::remove_all(old);
    }
}

// A config.txt saved as UTF-8 with its mark before its kuid line: that
// line is the skin's own KUID, which stays as the alias of the new one.
TEST_F(Upgrade, AKuidLineAfterTheUtf8MarkIsTheSkinsOwn)
{
    const std::string blue = game / "Custom/Trains/Blue/";
    write(blue + "config.txt", "\xEF\xBB\xBFkuid <kuid:294117:555>\r\nusername \"Blue\"\r\n");
    frame::OldSkinUpgrade upgrade(game.path(), program.path());
    ASSERT_TRUE(upgrade.UpgradeFolder(blue, game / "World/Custom/Trains/Blue/"));
    const std::string config = snapshot(game / "World/Custom/Trains/Blue/").at("config.txt");
    EXPECT_NE(config.find(baseKuid(game / "settings/kuid.txt")), std::string::npos) << config;
    EXPECT_NE(config.find("<kuid:294117:555>"), std::string::npos) << config;
    EXPECT_EQ(config.find("<kuid:294117:101>"), std::string::npos) << config;
}

TEST_F(Upgrade, TheKuidLineStartsALineOfItsOwnAndIsNotAddedTwice)
{
    struct Case {
        const char* config;
        const char* expected;
    };
    const Case cases[] = {
        {"username \"a\"", "username \"a\"\r\nkuid <kuid:1:2>\r\n"},
        {"username \"a\"\r\n", "username \"a\"\r\nkuid <kuid:1:2>\r\n"},
        {"kuid <kuid:3:4>\r\n", "kuid <kuid:3:4>\r\n"},
        {"\xEF\xBB\xBFkuid <kuid:3:4>\r\n", "\xEF\xBB\xBFkuid <kuid:3:4>\r\n"}, // saved as UTF-8 with its mark
        {"a 1\r\nkuid\t\t\t<kuid2:3:4:1>\r\n", "a 1\r\nkuid\t\t\t<kuid2:3:4:1>\r\n"}, // the library's own writer
        {"kuidx <kuid:3:4>\r\n", "kuidx <kuid:3:4>\r\nkuid <kuid:1:2>\r\n"},
        // A kuid tag inside a block is not the asset's.
        {"old {\r\n\tkuid <kuid:3:4>\r\n}\r\n", "old {\r\n\tkuid <kuid:3:4>\r\n}\r\nkuid <kuid:1:2>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame::withKuidLine(c.config, "kuid <kuid:1:2>"), c.expected) << c.config;
}

TEST_F(Upgrade, TheWindowAsksBeforeReplacingAndNamesTheSkinsLeftBehind)
{
    ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine,
                                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\brantel.exe", "Path",
                                          game.path().substr(0, game.path().size() - 1)));
    write(game / "World/Custom/Trains/Blue/config.txt", "username \"new Blue\"\r\n");
    const std::string odd = game / "Custom/Trains/Odd/";
    write(odd + "skin.dat", "1\r\n..\\..\\left.bmp\r\n");
    auto* scripted = new window::ScriptedDialogService;
    window::installDialogs(std::unique_ptr<window::DialogService>(scripted));
    scripted->answers = {window::MessageAnswer::No};

    frame::frmNeedUpdate form;
    form.Load();
    form.UpgradeAll();
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->shown[0].buttons, window::MessageButtons::YesNoCancel);
    EXPECT_EQ(scripted->shown[0].text.substr(0, 5), "Blue ");
    EXPECT_NE(scripted->shown[1].text.find("Odd"), std::string::npos);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(fs::exists(game / "Custom/Trains/Blue/skin.dat")); // No: left as it was

    // A skin that a link kept back is named with its cause.
    testing_support::TempFolder outside;
    fs::create_directories(game / "Obsolete");
    fs::create_directory_symlink(outside.path(), game / "Obsolete/Blue");
    scripted->answers = {window::MessageAnswer::Yes};
    scripted->shown.clear();
    form.Load();
    form.UpgradeAll();
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_NE(scripted->shown[1].text.find("\r\nBlue: " + frame::FailureCauseText(ELOOP)), std::string::npos)
        << scripted->shown[1].text;
    EXPECT_TRUE(fs::is_empty(outside.path()));
    fs::remove(game / "Obsolete/Blue");
    write(game / "Custom/Trains/Blue/skin.dat", "1\r\nbase1\\left.bmp\r\n");

    // Cancel stops at once and keeps the window open.
    scripted->answers = {window::MessageAnswer::Cancel};
    scripted->shown.clear();
    form.Load();
    form.UpgradeAll();
    EXPECT_EQ(scripted->shown.size(), 1u);
    EXPECT_TRUE(form.isLoaded());
    form.Unload();
}

} // namespace
