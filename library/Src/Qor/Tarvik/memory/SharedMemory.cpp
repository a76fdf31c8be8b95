// Shared memory over POSIX shared-memory objects.
#include "Qor/Tarvik/memory/SharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {

SharedMemory::SharedMemory(const char* given, unsigned size) : size(size)
{
    const char* text = given ? given : "";
    const std::size_t n = std::strlen(text);
    name = static_cast<char*>(Alloc::NewOrThrow(n + 2));
    name[0] = '/';
    for (std::size_t i = 0; i < n; ++i)
        name[i + 1] = (text[i] == '/' || text[i] == '\\') ? '_' : text[i];
    name[n + 1] = '\0';
}

SharedMemory::~SharedMemory()
{
    ProcessDetach();
    Alloc::Delete(name);
}

bool SharedMemory::ProcessAttach()
{
    if (data)
        return true;
    if (size == 0 || name[1] == '\0')
        return false;
    created = false;
    int fd = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        created = true;
        if (::ftruncate(fd, off_t(size)) != 0) {
            ::close(fd);
            ::shm_unlink(name);
            return false;
        }
    } else if (errno == EEXIST) {
        fd = ::shm_open(name, O_RDWR, 0600);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_size < off_t(size))) {
            ::close(fd);
            return false;
        }
    }
    if (fd < 0)
        return false;
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        if (created)
            ::shm_unlink(name);
        return false;
    }
    mapping = fd;
    data = view;
    return true;
}

bool SharedMemory::ProcessDetach()
{
    if (!data)
        return true;
    bool ok = ::munmap(data, size) == 0;
    data = nullptr;
    ok = ::close(mapping) == 0 && ok;
    mapping = -1;
    if (created)
        ::shm_unlink(name);
    created = false;
    return ok;
}

} // namespace Qor
