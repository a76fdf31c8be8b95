// The instance lock: one lock file per user, held for the process's life.
#include "frame/core/singleinstance/SingleInstance.h"

#include "host/ExclusiveFileLock.h"
#include "host/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace frame {

namespace {

constexpr const char* kLockName = "brantel-dapplex.lock";

std::unique_ptr<host::ExclusiveFileLock>& heldLock()
{
    static std::unique_ptr<host::ExclusiveFileLock> lock;
    return lock;
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Makes the folder `level`, its owner's alone (0700); false when it cannot.
bool makePrivateFolder(const std::string& level)
{
    std::error_code error;
    if (!std::filesystem::create_directory(level, error))
        return !error;
    std::filesystem::permissions(level, std::filesystem::perms::owner_all, error);
    return true;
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
        if (!isFolder(level) && !makePrivateFolder(level))
            return {};
    }
    return folder;
}

} // namespace

std::string singleInstanceLockPath()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && isFolder(runtime))
        return host::withTrailingSlashUnlessEmpty(runtime) + kLockName;
    const std::string folder = dataFolder();
    return folder.empty() ? std::string() : folder + kLockName;
}

bool acquireSingleInstance()
{
    if (heldLock())
        return true;
    const std::string path = singleInstanceLockPath();
    if (path.empty())
        return true;
    auto lock = std::make_unique<host::ExclusiveFileLock>(path, host::ExclusiveFileLock::NoWait{});
    if (!lock->held())
        return !lock->heldElsewhere();
    heldLock() = std::move(lock);
    return true;
}

void releaseSingleInstance()
{
    heldLock().reset();
}

} // namespace frame
