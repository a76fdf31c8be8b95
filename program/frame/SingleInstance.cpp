// The instance lock: one flock on one file per user, held by descriptor.
#include "frame/SingleInstance.h"

#include "host/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace frame {

namespace {

// The lock file's name, the same in both folders that singleInstanceLockPath chooses between.
constexpr const char* kLockName = "brantel-dapplex.lock";

// The descriptor of the held lock, or -1 while none is held. It is a function-local static so that
// acquire and release share one value.
int& heldDescriptor()
{
    static int descriptor = -1;
    return descriptor;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The data folder, made when missing; empty when it cannot be.
std::string dataFolder()
{
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = host::withTrailingSlashUnlessEmpty(data);
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = host::withTrailingSlashUnlessEmpty(home) + ".local/share/";
    else
        return {};
    std::string folder = base + "brantel-dapplex/";
    // Each level in turn: the parents may be missing on a fresh account.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        // EEXIST from mkdir is accepted, because the level can appear between the isFolder check
        // and the call. Any other mkdir failure gives up and returns an empty folder.
        if (!isFolder(level) && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return folder;
}

} // namespace

std::string singleInstanceLockPath()
{
    // XDG_RUNTIME_DIR is used only when it is absolute and names an existing folder. Otherwise the
    // lock goes in the data folder, and an empty result means there is nowhere to put it.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && isFolder(runtime))
        return host::withTrailingSlashUnlessEmpty(runtime) + kLockName;
    const std::string folder = dataFolder();
    return folder.empty() ? std::string() : folder + kLockName;
}

bool acquireSingleInstance()
{
    // A second call while the lock is held succeeds at once, without opening the file again.
    if (heldDescriptor() >= 0)
        return true;
    const std::string path = singleInstanceLockPath();
    // With no path, or a file that cannot be opened, the program runs without a lock. Only a lock
    // held by another process refuses the start.
    if (path.empty())
        return true;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return true;
    // LOCK_NB makes flock fail at once instead of waiting. Only EWOULDBLOCK counts as another
    // instance; any other flock error lets this one run unlocked.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(descriptor);
        return !heldElsewhere;
    }
    // The descriptor stays open for as long as the lock is held, because closing it in
    // releaseSingleInstance is what drops the flock.
    heldDescriptor() = descriptor;
    return true;
}

void releaseSingleInstance()
{
    if (heldDescriptor() < 0)
        return;
    ::close(heldDescriptor());
    heldDescriptor() = -1;
}

} // namespace frame
