// The program folder: the folder of /proc/self/exe, unless a test set another.
#include "host/ProgramFolder.h"

#include "host/Paths.h"

#include <mutex>
#include <unistd.h>

namespace host {

namespace {
std::mutex& folderLock()
{
    static std::mutex lock;
    return lock;
}
std::string& overridden()
{
    static std::string folder;
    return folder;
}
} // namespace

std::string programFolder()
{
    {
        std::lock_guard<std::mutex> hold(folderLock());
        if (!overridden().empty())
            return overridden();
    }
    std::string path = programFile();
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string programFile()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

void overrideProgramFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(folderLock());
    overridden() = withTrailingSlashUnlessEmpty(folder);
}

} // namespace host
