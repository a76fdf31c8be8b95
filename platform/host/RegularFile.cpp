#include "host/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

int openRegularFileAt(int folder, const char* path, int flags, mode_t mode, struct stat* status, int* cause)
{
    // errno is left as the cause too, for the host's own calls that hand
    // their cause back through withCause (host/Cause.h).
    const auto fail = [cause](int why) {
        if (cause)
            *cause = why;
        errno = why;
        return -1;
    };
    int fd;
    do
        fd = ::openat(folder, path, flags | O_NONBLOCK, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        return fail(why);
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
    if (cause)
        *cause = 0;
    return fd;
}

int openRegularFile(const char* path, int flags, mode_t mode, struct stat* status, int* cause)
{
    return openRegularFileAt(AT_FDCWD, path, flags, mode, status, cause);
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
