// Shared memory over POSIX shared-memory objects. A named object lasts while
// any process has it mapped: each holder keeps a shared advisory lock on it,
// and the holder that lets go while no other holds it removes the name. A
// holder that dies gives its lock up with its descriptors.
#include "Qor/Tarvik/memory/SharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

namespace {

// Whether `fd` is still the object that `name` names: a holder that let go
// last may have removed the name (or another process made a new object of
// it) between this process's open and its shared lock.
bool NamesThisObject(const char* name, int fd)
{
    struct stat mine, named;
    const int current = ::shm_open(name, O_RDONLY, 0);
    if (current < 0)
        return false;
    const bool same = ::fstat(fd, &mine) == 0 && ::fstat(current, &named) == 0 && mine.st_dev == named.st_dev
                      && mine.st_ino == named.st_ino;
    ::close(current);
    return same;
}

// Lets go of `fd`, removing the name when no other process holds the object:
// only a process that gets the exclusive lock may remove it, and only while
// the name is still this object's. False when the close fails.
bool LetGo(const char* name, int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesThisObject(name, fd))
        ::shm_unlink(name);
    return ::close(fd) == 0;
}

} // namespace

bool SharedMemory::ProcessAttach()
{
    if (data)
        return true;
    if (size == 0 || name[1] == '\0')
        return false;
    // Every process that maps the object holds a shared lock on it; the name
    // is removed by the one that lets go last. A creator holds the lock
    // exclusively until the object has its size, so no one maps it shorter.
    // An open that lost the race with the last holder's removal tries again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        int fd = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX) != 0 || ::ftruncate(fd, off_t(size)) != 0 || ::flock(fd, LOCK_SH) != 0) {
                ::shm_unlink(name);
                ::close(fd);
                return false;
            }
        } else if (errno == EEXIST) {
            fd = ::shm_open(name, O_RDWR, 0600);
            if (fd < 0 && errno == ENOENT)
                continue;
            if (fd < 0)
                return false;
            if (::flock(fd, LOCK_SH) != 0) {
                ::close(fd);
                return false;
            }
        } else {
            return false;
        }
        if (!NamesThisObject(name, fd)) {
            ::close(fd);
            continue;
        }
        struct stat st;
        void* view = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && st.st_size >= off_t(size))
            view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            LetGo(name, fd);
            return false;
        }
        mapping = fd;
        data = view;
        return true;
    }
    return false;
}

bool SharedMemory::ProcessDetach()
{
    if (!data)
        return true;
    bool ok = ::munmap(data, size) == 0;
    data = nullptr;
    ok = LetGo(name, mapping) && ok;
    mapping = -1;
    return ok;
}

} // namespace Qor
