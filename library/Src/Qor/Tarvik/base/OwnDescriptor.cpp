// A file is opened anew through the descriptor's entry in /proc/self/fd,
// which reaches the very file the descriptor is open on, renamed or removed
// from its folder as it may be since, not whatever stands at its old path.
#include "Qor/Tarvik/base/OwnDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Qor {

void OwnDescriptor::Reset(int fd)
{
    DropReopened();
    fd_ = fd;
    opener_ = fd >= 0 ? ::getpid() : 0;
}

int OwnDescriptor::Get()
{
    if (fd_ < 0)
        return -1;
    const pid_t self = ::getpid();
    if (self == opener_)
        return fd_;
    if (reopened_ >= 0 && reopener_ == self)
        return reopened_;
    // One opened by another process that this one was forked from shares
    // that process's locks as well: this process's copy of it goes.
    DropReopened();
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd_);
    do
        reopened_ = ::open(entry, O_RDONLY | O_CLOEXEC);
    while (reopened_ < 0 && errno == EINTR);
    reopener_ = self;
    return reopened_;
}

void OwnDescriptor::DropReopened()
{
    if (reopened_ >= 0)
        ::close(reopened_);
    reopened_ = -1;
}

} // namespace Qor
