// Where a game's staging area lies: in the game folder where that shares
// the mount of the game's Trains folder, else beside the folder a link of
// the way leads to on the Trains folder's mount; none where only a mount
// point reaches it. A second mount is played here by the mount function, so
// the test needs none; the real one uses the system's.
#include "host/StagingArea.h"
#include "host/StagedFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(StagingArea, LiesOnTheTrainsFoldersMountOutsideTheGame)
{
    testing_support::TempFolder root;
    const std::string disk = root / "disk2/";  // the other mount
    // Folders below `disk` lie on mount 2, the rest on mount 1; a folder
    // listed in `mountPoints` is the top of mount 2 in a folder of mount 1.
    std::vector<std::string> mountPoints;
    const host::MountOfPath mounts = [&](const std::string& path) -> std::optional<host::MountIdentity> {
        std::error_code error;
        const std::string real = fs::canonical(path, error).string() + "/";
        if (error)
            return std::nullopt;
        const bool second = real.rfind(disk, 0) == 0 ||
                            std::any_of(mountPoints.begin(), mountPoints.end(),
                                        [&](const std::string& top) { return real.rfind(top, 0) == 0; });
        return host::MountIdentity{second ? 2u : 1u, 0};
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& game)> make;
        std::string holder;  // below root, "" for none
    };
    const Case cases[] = {
        {"plain game", [](const std::string& game) { fs::create_directories(game + "World/Custom/Trains"); }, "game/"},
        {"no Trains folder yet", [](const std::string& game) { fs::create_directories(game + "world/custom"); }, "game/"},
        {"Trains a link to another disk",
         [&](const std::string& game) {
             fs::create_directories(game + "World/Custom");
             fs::create_directories(disk + "saved/Trains");
             fs::create_directory_symlink(disk + "saved/Trains", game + "World/Custom/Trains");
         },
         "disk2/saved/"},
        {"World a link to another disk",
         [&](const std::string& game) {
             fs::create_directories(disk + "worlds/w1/Custom/Trains");
             fs::create_directories(game);
             fs::create_directory_symlink(disk + "worlds/w1", game + "WORLD");
         },
         "disk2/worlds/"},
        {"Trains a link within the game's disk",
         [&](const std::string& game) {
             fs::create_directories(game + "World/Custom");
             fs::create_directories(root / "elsewhere/Trains");
             fs::create_directory_symlink(root / "elsewhere/Trains", game + "World/Custom/Trains");
         },
         "game/"},
        {"Trains a mount point",
         [&](const std::string& game) {
             fs::create_directories(game + "World/Custom/Trains");
             mountPoints.push_back(game + "World/Custom/Trains/");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "game");
        fs::remove_all(disk);
        fs::remove_all(root / "elsewhere");
        mountPoints.clear();
        c.make(root / "game/");
        const host::StagingArea area = host::stagingAreaOf(root / "game", mounts);
        if (c.holder.empty()) {
            EXPECT_FALSE(area.found());
            EXPECT_EQ(area.cause, EXDEV);
            continue;
        }
        EXPECT_EQ(area.holder, root / c.holder);
        EXPECT_EQ(area.area(), root / c.holder + ".dapplex-staging/");
    }
    // A game folder that is not there has no area.
    EXPECT_EQ(host::stagingAreaOf(root / "none/", mounts).cause, ENOENT);
    // On this machine's own mounts, a game in one folder stages in it.
    fs::remove_all(root / "game");
    fs::create_directories(root / "game/World/Custom/Trains");
    EXPECT_EQ(host::stagingAreaOf(root / "game").holder, root / "game/");
}

// The lock of one area is one lock, however the game folder was spelled.
TEST(StagingArea, TheLockIsTheHoldersWhateverSpellingReachedIt)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Game/World/Custom/Trains");
    fs::create_directory_symlink(root / "Game", root / "link");
    const host::StagingArea first = host::stagingAreaOf(root / "game");
    const host::StagingArea second = host::stagingAreaOf(root / "link/");
    std::optional<host::StagingLock> held(std::in_place, first);
    ASSERT_TRUE(held->held());
    std::atomic<bool> taken{false};
    std::thread other([&] {
        const host::StagingLock lock(second);
        taken = lock.held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken);
    held.reset();
    other.join();
    EXPECT_TRUE(taken);
}

// The area is shared by everyone who may write the game folder, a group of
// users as well; a staging's own folder is its user's alone, so that no one
// else can put a link where the staging is about to write.
TEST(StagedFolder, AStagingsOwnFolderIsEnteredByItsUserAlone)
{
    testing_support::TempFolder root;
    fs::permissions(root.path(), fs::perms(0755));
    const mode_t mask = ::umask(002);
    fs::create_directories(root / "Game/World/Custom/Trains");
    std::optional<host::StagedFolder> staged(std::in_place, root / "Game", root / "Game/World/Custom/Trains/Blue");
    ::umask(mask);
    ASSERT_TRUE(staged->ready());
    const std::string planted = staged->shown(staged->path()) + "main.bmp";
    struct stat own {};
    ASSERT_EQ(::stat(fs::path(planted).parent_path().parent_path().c_str(), &own), 0);
    EXPECT_EQ(own.st_mode & 0777, 0700u);
    // Acting as another user of the group needs root.
    if (::geteuid() != 0)
        return;
    const pid_t other = ::fork();
    if (other == 0) {
        const gid_t group = ::getgid();
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(::symlink("/etc/passwd", planted.c_str()) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << planted;
    EXPECT_FALSE(fs::is_symlink(planted));
}

} // namespace
