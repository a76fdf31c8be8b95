// Renames and exchanges of files and folders in one step.
#include "host/PathRename.h"

#include "TempFolder.h"
#include "FileBytes.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;

// A file system that cannot exchange makes the test skip rather than fail, so every check after
// that point assumes the two folders really swapped.
TEST(PathRename, ExchangeSwapsTwoFoldersOrSaysWhyNot)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "old");
    fs::create_directories(root / "new");
    std::ofstream(root / "old/skin.dat") << "old";
    std::ofstream(root / "new/skin.dat") << "new";

    const host::PathExchange result = host::exchangePaths(root / "new", root / "old");
    if (result == host::PathExchange::Unsupported)
        GTEST_SKIP() << "this file system cannot exchange";
    ASSERT_EQ(result, host::PathExchange::Exchanged);
    EXPECT_EQ(fileBytes(root / "old/skin.dat"), "new");
    EXPECT_EQ(fileBytes(root / "new/skin.dat"), "old");

    // Both must be there: a missing one fails and changes nothing.
    EXPECT_EQ(host::exchangePaths(root / "missing", root / "old"), host::PathExchange::Failed);
    // errno is read straight after the failed call, so it holds the cause that exchangePaths left;
    // old/skin.dat still reading "new" shows the earlier swap stood and the failed one moved
    // nothing.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fileBytes(root / "old/skin.dat"), "new");
}

TEST(PathRename, RenameMovesAndReplacesAFile)
{
    testing_support::TempFolder root;
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "b.txt") << "b";

    ASSERT_TRUE(host::renamePath(root / "a.txt", root / "b.txt"));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_EQ(fileBytes(root / "b.txt"), "a");

    // a.txt is gone after the first rename, so this call has no source and fails; the next fails
    // because the target's folder does not exist, and b.txt keeps the bytes it got from the first
    // rename.
    EXPECT_FALSE(host::renamePath(root / "a.txt", root / "c.txt"));
    EXPECT_FALSE(host::renamePath(root / "b.txt", root / "missing/b.txt"));
    EXPECT_EQ(fileBytes(root / "b.txt"), "a");
}

} // namespace
