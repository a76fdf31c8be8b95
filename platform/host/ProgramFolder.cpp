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
    // readlink cuts a longer name at the buffer's size without saying so:
    // a name that fills the buffer is read again into a larger one.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0)
            return std::string();
        if (std::size_t(n) < buffer.size()) {
            buffer.resize(std::size_t(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void overrideProgramFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(folderLock());
    overridden() = withTrailingSlashUnlessEmpty(folder);
}

} // namespace host
