// The thread's chain of folder scopes and the prefix test of a path.
#include "Qor/Tarvik/files/FileFolderScope.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Qor {

namespace {

thread_local File::FolderScope* innermost = nullptr;

} // namespace

// The scope joins this thread's chain even when its folder is refused, so the destructor's restore
// of `innermost` stays balanced; scopes must therefore end in reverse order of making.
File::FolderScope::FolderScope(const char* folder) : outer_(innermost)
{
    innermost = this;
    if (!folder || (folder[0] != '/' && folder[0] != '\\'))
        return;
    std::size_t n = std::strlen(folder);
    if (n == 0 || n >= kNameSize || (folder[n - 1] != '/' && folder[n - 1] != '\\'))
        return;
    for (std::size_t i = 0; i < n; ++i)
        folder_[i] = folder[i] == '\\' ? '/' : folder[i];
    folder_[n] = 0;
    int fd;
    do
        fd = ::open(folder_, O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    // Descriptor and length are set only after a successful open, so a refused folder leaves
    // `descriptor_` at -1 and Inside ignores it.
    descriptor_ = fd;
    length_ = n;
}

File::FolderScope::~FolderScope()
{
    innermost = outer_;
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int File::FolderScope::Inside(const char* path, std::size_t length, const char*& rest)
{
    const FolderScope* scope = innermost;
    // With "/data/" (length 6), "/data/a.txt" gives rest "a.txt"; "/data/" itself or "/data//a" is
    // refused. The prefix must match exact bytes.
    if (!scope || scope->descriptor_ < 0 || length <= scope->length_ || path[scope->length_] == '/'
        || std::memcmp(path, scope->folder_, scope->length_) != 0)
        return -1;
    rest = path + scope->length_;
    return scope->descriptor_;
}

} // namespace Qor
