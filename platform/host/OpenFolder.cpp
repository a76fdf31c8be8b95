#include "host/OpenFolder.h"

#include "host/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

OpenFolder::OpenFolder(const std::string& path)
{
    fd_ = ::open(withoutTrailingSlashes(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        cause_ = errno == ELOOP ? ENOTDIR : errno;
        return;
    }
    // The kernel resolves the descriptor's entry to the open folder itself.
    path_ = "/proc/self/fd/" + std::to_string(fd_) + "/";
}

OpenFolder::~OpenFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace host
