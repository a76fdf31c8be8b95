// Opening plain files: what the descriptor handed back is.
#include "host/RegularFile.h"

#include "TempFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The open never waits, but the descriptor it gives blocks as usual and
// keeps the status flags that were asked for.
TEST(RegularFile, DescriptorBlocksAndKeepsTheFlagsAskedFor)
{
    testing_support::TempFolder root;
    const std::string path = root / "data.txt";
    std::ofstream(path) << "abc";

    const struct {
        int flags;
        int kept; // status flags the descriptor must carry
    } cases[] = {
        {O_RDONLY | O_CLOEXEC, 0},
        {O_WRONLY | O_APPEND | O_CLOEXEC, O_APPEND},
        {O_RDWR | O_NONBLOCK | O_CLOEXEC, O_NONBLOCK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        struct stat st {};
        const int fd = host::openRegularFile(path.c_str(), c.flags, 0666, &st);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(st.st_size, 3);
        const int status = ::fcntl(fd, F_GETFL);
        EXPECT_EQ(status & (O_NONBLOCK | O_APPEND | O_ACCMODE), c.kept | (c.flags & O_ACCMODE));
        EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        ::close(fd);
    }

    int cause = 0;
    EXPECT_EQ(host::openRegularFile(root.path().c_str(), O_RDONLY, 0666, nullptr, &cause), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(cause, EISDIR);
}

// The cause of a failed open is handed back through `cause`, for the open
// itself, a folder and any other kind of file alike; a successful open
// clears it.
TEST(RegularFile, HandsBackTheCauseOfEachRefusal)
{
    testing_support::TempFolder root;
    std::ofstream(root / "data.txt") << "abc";
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    const int folder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    const struct {
        const char* name;
        int flags;
        int cause;
    } cases[] = {
        {"data.txt", O_RDONLY, 0},
        {"missing.txt", O_RDONLY, ENOENT},
        {"data.txt", O_RDONLY | O_CREAT | O_EXCL, EEXIST},
        {".", O_RDONLY, EISDIR},
        {"pipe", O_RDONLY, ENXIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int byPath = -1;
        const int fd = host::openRegularFile((root / c.name).c_str(), c.flags | O_CLOEXEC, 0666, nullptr, &byPath);
        EXPECT_EQ(byPath, c.cause);
        EXPECT_EQ(fd >= 0, c.cause == 0);
        if (fd >= 0)
            ::close(fd);
        int inFolder = -1;
        const int at = host::openRegularFileAt(folder, c.name, c.flags | O_CLOEXEC, 0666, nullptr, &inFolder);
        EXPECT_EQ(inFolder, c.cause);
        if (at >= 0)
            ::close(at);
    }
    ::close(folder);
}

// Readable as a file: a regular file only, and the check never waits on a
// FIFO without a writer.
TEST(RegularFile, ReadableOnlyWhereARegularFileOpens)
{
    testing_support::TempFolder root;
    std::ofstream(root / "data.txt") << "abc";
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    EXPECT_TRUE(host::isReadableRegularFile((root / "data.txt").c_str()));
    EXPECT_FALSE(host::isReadableRegularFile(root.path().c_str()));
    EXPECT_FALSE(host::isReadableRegularFile((root / "pipe").c_str()));
    EXPECT_FALSE(host::isReadableRegularFile((root / "missing.txt").c_str()));
}

} // namespace
