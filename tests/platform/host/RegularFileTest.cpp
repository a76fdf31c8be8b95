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

    EXPECT_EQ(host::openRegularFile(root.path().c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EISDIR);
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
