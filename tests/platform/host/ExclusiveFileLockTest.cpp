// The advisory lock between processes, taken without waiting.
#include "host/ExclusiveFileLock.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace fs = std::filesystem;

// 0 when a lock on `path` taken without waiting came out as `held` and
// `heldElsewhere` say, in a process of its own.
int tryInChild(const std::string& path, bool held, bool heldElsewhere)
{
    return testing_support::runInChild([&] {
        const host::ExclusiveFileLock lock(path, host::ExclusiveFileLock::NoWait{});
        const bool causeFits = held ? lock.cause() == 0 : heldElsewhere ? lock.cause() == EWOULDBLOCK : lock.cause() != 0;
        return lock.held() == held && lock.heldElsewhere() == heldElsewhere && causeFits ? 0 : 1;
    });
}

TEST(ExclusiveFileLock, NoWaitIsRefusedWhileAnotherProcessHoldsTheLock)
{
    testing_support::TempFolder root;
    const std::string path = root / "program.lock";
    EXPECT_EQ(tryInChild(path, true, false), 0);

    auto lock = std::make_unique<host::ExclusiveFileLock>(path, host::ExclusiveFileLock::NoWait{});
    ASSERT_TRUE(lock->held());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(tryInChild(path, false, true), 0);

    lock.reset(); // given up: the next process takes it
    EXPECT_EQ(tryInChild(path, true, false), 0);
}

TEST(ExclusiveFileLock, NoWaitNeitherFollowsALinkNorMakesAFolder)
{
    testing_support::TempFolder root;
    fs::create_symlink(root / "target.lock", root / "link.lock");
    const host::ExclusiveFileLock throughLink(root / "link.lock", host::ExclusiveFileLock::NoWait{});
    EXPECT_FALSE(throughLink.held());
    EXPECT_FALSE(throughLink.heldElsewhere());
    EXPECT_FALSE(fs::exists(root / "target.lock"));

    const host::ExclusiveFileLock inMissingFolder(root / "missing/program.lock", host::ExclusiveFileLock::NoWait{});
    EXPECT_FALSE(inMissingFolder.held());
    EXPECT_FALSE(inMissingFolder.heldElsewhere());
    EXPECT_EQ(throughLink.cause(), ELOOP);
    EXPECT_EQ(inMissingFolder.cause(), ENOENT);
}

// A lock that cannot be taken says why itself, so that nobody reads errno
// after it.
TEST(ExclusiveFileLock, ALockNotTakenHandsBackItsCause)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "folder.lock");
    errno = 0;
    const host::ExclusiveFileLock onAFolder(root / "folder.lock");
    EXPECT_FALSE(onAFolder.held());
    EXPECT_EQ(onAFolder.cause(), EISDIR);
    const host::ExclusiveFileLock notAFolder(root / "folder.lock/../missing", host::ExclusiveFileLock::On::ExistingFolder);
    EXPECT_FALSE(notAFolder.held());
    EXPECT_EQ(notAFolder.cause(), ENOENT);
    const host::ExclusiveFileLock held(root / "taken.lock");
    EXPECT_TRUE(held.held());
    EXPECT_EQ(held.cause(), 0);
}

} // namespace
