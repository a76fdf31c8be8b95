/*
 * Opens a folder by descriptor and names it through that descriptor's /proc entry, so paths built
 * on path() keep reaching the same folder; shown() maps them back to the given name.
 */
#include "host/OpenFolder.h"

#include "host/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

OpenFolder::OpenFolder(const std::string& path) : name_(asFolderPath(path))
{
    fd_ = ::open(withoutTrailingSlashes(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        // O_NOFOLLOW fails with ELOOP on a link, which is reported as ENOTDIR, like any
        // non-folder.
        cause_ = errno == ELOOP ? ENOTDIR : errno;
        return;
    }
    // The kernel resolves the descriptor's entry to the open folder itself.
    path_ = "/proc/self/fd/" + std::to_string(fd_) + "/";
}

std::string OpenFolder::shown(const std::string& inside) const
{
    // An empty path_ would prefix every path, so nothing is rewritten when the folder is not open;
    // with fd 5 and name "data/", "/proc/self/fd/5/a.txt" becomes "data/a.txt".
    if (path_.empty() || inside.compare(0, path_.size(), path_) != 0)
        return inside;
    return name_ + inside.substr(path_.size());
}

OpenFolder::~OpenFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace host
