// A file is opened again through the descriptor's entry in /proc/self/fd,
// which reaches the very file the descriptor is open on, renamed or removed
// from its folder as it may be since, not whatever stands at its old path.
#include "Qor/Tarvik/base/OwnLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Qor {

OwnLock::OwnLock(int fd, int how)
{
    if (fd < 0)
        return;
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
    do
        fd_ = ::open(entry, O_RDONLY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        return;
    int taken;
    while ((taken = ::flock(fd_, how)) != 0 && errno == EINTR) {
    }
    held_ = taken == 0;
}

OwnLock::~OwnLock()
{
    // Let go of before the close: a process forked meanwhile shares the
    // descriptor, and keeps no lock of this one's through it.
    if (held_)
        ::flock(fd_, LOCK_UN);
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace Qor
