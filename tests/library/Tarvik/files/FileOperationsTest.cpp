// Operations on paths: existence, deletion, renaming, folders made and pruned
// (never through a symbolic link), stamps and the read-only state.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Qor::File;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(FileOperations, ExistsUnlinkAndRenameFindAnyCase)
{
    TempFolder dir;
    fs::create_directory(dir / "Sub");
    std::ofstream(dir / "Sub/Config.txt") << "x";
    std::ofstream(dir / "other.txt") << "y";

    // Each component is found whatever its case, and '\\' counts as a separator.
    EXPECT_EQ(File::Exists((dir / "sub/CONFIG.TXT").c_str()), File::RES_OK);
    EXPECT_EQ(File::Exists((dir / "sub\\none.txt").c_str()), File::RES_FILENOTFOUND);
    EXPECT_EQ(File::Exists(""), File::RES_FILENOTFOUND);

    // An existing target is never replaced; a change of case is allowed.
    EXPECT_FALSE(File::Rename((dir / "other.txt").c_str(), (dir / "SUB/config.TXT").c_str()));
    // A target that differs from the source only in case is the same file renamed, which is
    // allowed; the folder "Sub" keeps its own case.
    EXPECT_TRUE(File::Rename((dir / "sub/config.txt").c_str(), (dir / "sub/CONFIG.txt").c_str()));
    EXPECT_TRUE(fs::exists(dir / "Sub/CONFIG.txt"));
    // The source "OTHER.txt" and the target folder "sub" are both resolved to the existing
    // entries.
    EXPECT_TRUE(File::Rename((dir / "OTHER.txt").c_str(), (dir / "sub/moved.txt").c_str()));
    EXPECT_TRUE(fs::exists(dir / "Sub/moved.txt"));

    EXPECT_TRUE(File::Unlink((dir / "SUB/Moved.TXT").c_str()));
    EXPECT_FALSE(File::Unlink((dir / "sub/moved.txt").c_str()));
    // A folder that still holds a file is refused by both Remove and Rd, while Remove deletes a
    // plain file and Rd an empty folder.
    EXPECT_FALSE(File::Remove((dir / "Sub").c_str()));
    EXPECT_FALSE(File::Rd((dir / "Sub").c_str()));
    EXPECT_TRUE(File::Remove((dir / "Sub/config.txt").c_str()));
    EXPECT_TRUE(File::Rd((dir / "SUB").c_str()));
}

TEST(FileOperations, MdMakesEveryMissingLevel)
{
    TempFolder dir;
    fs::create_directory(dir / "A");
    // The existing "A" stands for "a", so only "b" and "c" are made, and they are made under it.
    EXPECT_TRUE(File::Md((dir.path() + "a\\b\\c").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "A/b/c"));
    // A path that already exists, with or without a trailing slash, and an empty path both give
    // true.
    EXPECT_TRUE(File::Md((dir / "a/b/c/").c_str()));
    EXPECT_TRUE(File::Md(""));

    std::ofstream(dir / "A/file") << "";
    // A file where a folder level should be fails the call, both in the middle of the path and as
    // its last component.
    EXPECT_FALSE(File::Md((dir / "a/file/c").c_str()));
    EXPECT_FALSE(File::Md((dir / "a/file").c_str()));

    // A dangling link is no folder, and nothing is made where it points.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // The link is not followed: no folder is made at its target.
    EXPECT_FALSE(File::Md((dir / "dangling/x").c_str()));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(FileOperations, PruneDeletesATreeButNotWhatLinksPointAt)
{
    TempFolder dir;
    fs::create_directories(dir / "tree/deep/deeper");
    fs::create_directory(dir / "outside");
    std::ofstream(dir / "outside/keep.txt") << "keep";
    std::ofstream(dir / "tree/readonly.txt") << "r";
    ::chmod((dir / "tree/readonly.txt").c_str(), 0444);
    std::ofstream(dir / "tree/deep/deeper/x") << "x";
    std::ofstream(dir / "tree/.hidden") << "h";
    fs::create_directory_symlink(dir / "outside", dir / "tree/deep/link");
    fs::create_symlink(dir / "gone", dir / "tree/dangling");
    // A hard link shares the file outside, and its mode.
    std::ofstream(dir / "outside/shared.txt") << "s";
    ::chmod((dir / "outside/shared.txt").c_str(), 0444);
    // The hard link shares the outside file's inode and mode, so anything Prune did to the tree's
    // entry would show on "outside/shared.txt".
    fs::create_hard_link(dir / "outside/shared.txt", dir / "tree/deep/hardlink");

    // The tree is found by name in any case, and its read-only file, hidden file and links all go.
    EXPECT_TRUE(File::Prune((dir / "TREE").c_str()));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
    struct stat shared;
    ASSERT_EQ(::stat((dir / "outside/shared.txt").c_str(), &shared), 0);
    // The shared file keeps mode 0444, so Prune changed no permission through the hard link.
    EXPECT_EQ(shared.st_mode & 07777, 0444u);

    fs::create_directory(dir / "empty");
    EXPECT_TRUE(File::Prune((dir / "empty").c_str()));
    // Once removed, the folder is gone and Prune gives false; a plain file is no tree, so Prune
    // refuses it too.
    EXPECT_FALSE(File::Prune((dir / "empty").c_str()));
    EXPECT_FALSE(File::Prune((dir / "outside/keep.txt").c_str()));
    // A link to a folder is not pruned through.
    fs::create_directory_symlink(dir / "outside", dir / "link");
    // Prune refuses a link to a folder and leaves both the link's target and its contents in
    // place.
    EXPECT_FALSE(File::Prune((dir / "link").c_str()));
    EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
}

TEST(FileOperations, StampsAndReadOnlyState)
{
    TempFolder dir;
    const std::string path = dir / "f.txt";
    std::ofstream(path) << "x";

    File::Time stamp(1234567890);
    // The file is named in another case than it has on disk, and it is still found.
    File::SetStamp(stamp, (dir / "F.TXT").c_str());
    File::Time read(5);
    EXPECT_TRUE(File::GetStamp(read, path.c_str()));
    EXPECT_EQ(read.Seconds(), 1234567890);
    EXPECT_FALSE(File::GetStamp(read, (dir / "none").c_str()));
    // A failed GetStamp resets the Time to 0, instead of leaving its earlier value of 5.
    EXPECT_EQ(read.Seconds(), 0);
    // Unlike GetStamp, SetStamp throws when the file is missing.
    EXPECT_THROW(File::SetStamp(stamp, (dir / "none").c_str()), Qor::FileEx);

    File::SetReadonly(path.c_str(), true);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
    File::SetReadonly(path.c_str(), false);
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);

    EXPECT_TRUE(File::Time(-1) < File::Time(0));
    // A system value of 2^40 is clamped to the largest Time, 0x7FFFFFFF.
    EXPECT_TRUE(File::Time::FromSystem(std::int64_t(1) << 40) == File::Time(0x7FFFFFFF));
}

TEST(FileOperations, WorkingFolderAndTrueName)
{
    TempFolder dir;
    fs::create_directory(dir / "Work");
    File::Path before;
    ASSERT_TRUE(File::GetCwd(before));
    // Cd finds "work" as "Work", and GetCwd then gives the canonical path with the case on disk.
    ASSERT_TRUE(File::Cd((dir / "work").c_str()));
    File::Path now;
    EXPECT_TRUE(File::GetCwd(now));
    EXPECT_EQ(fs::path(now.Text()), fs::canonical(dir / "Work"));
    ASSERT_TRUE(File::Cd(before));

    char name[File::kNameSize];
    std::snprintf(name, sizeof name, "%s", (dir / "WORK").c_str());
    // TrueName succeeds, and the test expects the buffer to keep the case it was given ("WORK").
    EXPECT_TRUE(File::TrueName(name));
    EXPECT_EQ(std::string(name), dir / "WORK");
    EXPECT_FALSE(File::Cd((dir / "none").c_str()));
}

} // namespace
