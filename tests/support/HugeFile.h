// Files far larger than any reader may take, made sparse so that they cost
// no disk, and a child process in which a reader that tries to hold one
// fails at once instead of taking the machine's memory.
#pragma once

#include "ChildProcess.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace testing_support {

// 4 TiB: more than any allocator hands out (a sanitizer's at most 1 TiB,
// the system's no more than its memory and swap).
inline constexpr off_t kHugeFileSize = off_t(4) << 40;

// Writes `head` at the start of `path` (its folders made) and makes the
// file `size` bytes long without writing the rest.
inline bool putSparseFile(const std::string& path, std::string_view head, off_t size = kHugeFileSize)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, head.data(), head.size()) == ssize_t(head.size()) && ::ftruncate(fd, size) == 0;
    return ::close(fd) == 0 && ok;
}

// The exit status of `body` run in a child in which an allocation that
// fails ends the child with status 3 before anything could catch it, and
// whose address space, outside the sanitizer builds (whose shadow memory
// does not fit under such a limit), grows by 1 GiB at most: a reader that
// tries to hold a huge file, or reads it into memory bit by bit, ends there.
// 0 when `body` answers true, 1 when false; -1 when the child did not end
// within `seconds` or died of a signal.
inline int exitWhereNoAllocationFails(const std::function<bool()>& body, int seconds = 60)
{
    return runInChild([&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        limitAddressSpaceGrowth(rlim_t(1) << 30);
#endif
        std::set_new_handler([] { ::_exit(3); });
        return body() ? 0 : 1;
    }, seconds);
}

} // namespace testing_support
