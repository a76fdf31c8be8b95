// flock() locks belong to the open file description, so two descriptors of
// one process exclude each other as two processes do; closing the
// descriptor releases the lock, also when a process dies holding it.
#include "host/ExclusiveFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace host {

ExclusiveFileLock::ExclusiveFileLock(const std::string& lockPath, On on)
{
    fd_ = on == On::File ? ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                         : ::open(lockPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        cause_ = errno;
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            cause_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

ExclusiveFileLock::ExclusiveFileLock(const std::string& lockPath, NoWait)
{
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        cause_ = errno;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        cause_ = errno;
        heldElsewhere_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
    }
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace host
