// Writes below a game folder: every write refuses a link standing on its
// way below the folder or at its target, and leaves the link and what it
// leads to as they were; without a link, and for a path outside the folder,
// each writes as the plain call does.
#include "host/LinkFreeWrites.h"

#include "host/AtomicFile.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;

void put(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each write of the rule, of the file (or, for the folders, the folder
// holding it) `target` below `root`; `source` is a file to copy or move.
struct Write {
    const char* name;
    std::function<bool(const std::string& root, const std::string& target, const std::string& source, int* cause)> run;
};

const Write kWrites[] = {
    {"replace",
     [](const std::string& root, const std::string& target, const std::string&, int* cause) {
         return host::replaceFileBelowWith(root, target, [](int fd) { return host::writeAllBytes(fd, "new"); }, cause);
     }},
    {"copy",
     [](const std::string& root, const std::string& target, const std::string& source, int* cause) {
         return host::copyFileBelow(root, source, target, cause);
     }},
    {"move",
     [](const std::string& root, const std::string& target, const std::string& source, int* cause) {
         return host::moveFileBelow(root, source, target, cause);
     }},
    {"folders",
     [](const std::string& root, const std::string& target, const std::string&, int* cause) {
         return host::createFoldersBelow(root, target + "/deeper/", cause);
     }},
};

class LinkFreeWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = temp / "Game/";
        fs::create_directories(game);
        put(outside + "kuid.txt", "the user's own file");
        fs::create_directories(outside + "settings");
        put(source, "new");
    }
    testing_support::TempFolder temp;
    std::string game;
    const std::string outside = temp / "outside/";
    const std::string source = temp / "source.txt";
};

TEST_F(LinkFreeWrites, ALinkOnTheWayOrAtTheTargetIsRefusedAndKeptWithWhatItLeadsTo)
{
    struct Planted {
        const char* what;
        const char* link;    // below the game folder
        const char* leadsTo; // below `outside`
    };
    const Planted planted[] = {
        {"the file", "settings/kuid.txt", "kuid.txt"},
        {"a folder on the way", "settings", "settings"},
        {"a folder further up", "World", "settings"},
    };
    for (const Write& write : kWrites) {
        for (const Planted& p : planted) {
            SCOPED_TRACE(std::string(write.name) + ", a link at " + p.what);
            fs::remove_all(game + "settings");
            fs::remove_all(game + "World");
            if (std::string(p.link) != "settings")
                fs::create_directories(game + "settings");
            fs::create_symlink(outside + p.leadsTo, game + p.link);
            const std::string target =
                game + (std::string(p.link) == "World" ? "World/kuid.txt" : "settings/kuid.txt");
            put(source, "new");
            EXPECT_TRUE(host::linkBelow(game, target));
            // The rule reads the path as it stands on disk, in any case and
            // with its "." and "..".
            EXPECT_TRUE(host::linkBelow(temp / "GAME/./settings/../", target));
            int cause = 0;
            EXPECT_FALSE(write.run(game, target, source, &cause));
            EXPECT_EQ(cause, ELOOP);
            EXPECT_TRUE(fs::is_symlink(game + p.link));
            EXPECT_EQ(fs::read_symlink(game + p.link), outside + p.leadsTo);
            EXPECT_EQ(fileBytes(outside + "kuid.txt"), "the user's own file");
            EXPECT_TRUE(fs::is_empty(outside + "settings"));
            EXPECT_EQ(fileBytes(source), "new"); // a refused move keeps its source
            fs::remove(game + p.link);
        }
    }
}

TEST_F(LinkFreeWrites, WithoutALinkBelowTheFolderEachWritesAsThePlainCall)
{
    fs::create_directories(outside + "game");
    const std::string linkedGame = temp / "linked game";
    // The game folder itself may be reached through a link: it is the one
    // the user chose.
    fs::create_directory_symlink(outside + "game", linkedGame);
    for (const std::string& root : {game, linkedGame + "/"}) {
        for (const Write& write : kWrites) {
            SCOPED_TRACE(root + " " + write.name);
            put(source, "new");
            put(root + "Settings/KUID.TXT", "old");
            ::chmod((root + "Settings/KUID.TXT").c_str(), 0640);
            int cause = -1;
            // An existing file is found in any case; a replaced one keeps
            // its bits.
            ASSERT_TRUE(write.run(root, root + "settings/kuid.txt", source, &cause));
            EXPECT_EQ(cause, 0);
            EXPECT_FALSE(host::linkBelow(root, root + "settings/kuid.txt"));
            if (std::string(write.name) == "folders") {
                EXPECT_TRUE(fs::is_directory(root + "Settings/kuid.txt/deeper"));
            } else {
                EXPECT_EQ(fileBytes(root + "Settings/KUID.TXT"), "new");
                if (std::string(write.name) != "move") {
                    EXPECT_EQ(fs::status(root + "Settings/KUID.TXT").permissions() & fs::perms::all,
                              fs::perms(0640));
                }
                EXPECT_FALSE(fs::exists(root + "settings/kuid.txt"));
            }
            EXPECT_EQ(fs::exists(source), std::string(write.name) != "move");
            fs::remove_all(root + "Settings");
        }
    }
    // The folders below the game are made where they are missing, a file is
    // not: its folder must stand.
    ASSERT_TRUE(host::createFoldersBelow(game, game + "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(game + "a/b/c"));
    int cause = 0;
    EXPECT_FALSE(host::copyFileBelow(game, source, game + "x/y.txt", &cause));
    EXPECT_EQ(cause, ENOENT);
}

// Outside the game folder (and for an empty game folder) a link is
// followed as the plain calls follow it: the program's own files there may
// be links that their user made.
TEST_F(LinkFreeWrites, OutsideTheFolderALinkIsFollowedAsByThePlainCalls)
{
    const std::string elsewhere = temp / "elsewhere/";
    fs::create_directories(elsewhere);
    fs::create_symlink(outside + "kuid.txt", elsewhere + "kuid.txt");
    for (const std::string& root : {game, std::string()}) {
        SCOPED_TRACE(root);
        put(outside + "kuid.txt", "the user's own file");
        EXPECT_FALSE(host::linkBelow(root, elsewhere + "kuid.txt"));
        ASSERT_TRUE(host::copyFileBelow(root, source, elsewhere + "kuid.txt"));
        EXPECT_TRUE(fs::is_symlink(elsewhere + "kuid.txt"));
        EXPECT_EQ(fileBytes(outside + "kuid.txt"), "new");
    }
}

} // namespace
