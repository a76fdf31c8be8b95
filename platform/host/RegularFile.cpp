#include "host/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

int openRegularFileAt(int folder, const char* path, int flags, mode_t mode, struct stat* status)
{
    int fd;
    do
        fd = ::openat(folder, path, flags | O_NONBLOCK, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = why;
        return -1;
    }
    // F_SETFL sets only the status flags (append, direct, no-atime,
    // non-blocking, async), and the open took the first three from `flags`
    // as they stand: setting them from `flags` less O_NONBLOCK gives what
    // reading them back first would, in one call in place of two. Async
    // stays as the open left it (off: the open ignores it).
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~(O_NONBLOCK | O_ASYNC));
    if (status)
        *status = st;
    return fd;
}

int openRegularFile(const char* path, int flags, mode_t mode, struct stat* status)
{
    return openRegularFileAt(AT_FDCWD, path, flags, mode, status);
}

bool isReadableRegularFile(const char* path)
{
    const int fd = openRegularFile(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace host
