// Shared memory over POSIX shared-memory objects. A named object lasts while
// any process has it mapped: each holder keeps a shared advisory lock on it,
// and the holder that lets go while no other holds it removes the name. A
// holder that dies gives its lock up with its descriptors. The lock belongs
// to the open object, which a forked child shares with its parent: only the
// process that attached lets go of it, and the test for other holders takes
// its exclusive lock through a descriptor opened for it alone, which no
// process forked before shares, so that it goes with its taker.
#include "Qor/Tarvik/memory/SharedMemory.h"

#include "Qor/Tarvik/base/OwnLock.h"
#include "Qor/Tarvik/base/Time.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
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

// Lets go of `fd`, giving up its holder's lock when `holder` (the calling
// process attached through it), and removes the name when no other process
// holds the object: only a process that gets the exclusive lock may remove
// it, and only while the name is still this object's. False when the close
// fails.
bool LetGo(const char* name, int fd, bool holder)
{
    if (holder)
        ::flock(fd, LOCK_UN);
    if (OwnLock last(fd, LOCK_EX | LOCK_NB); last.Held() && NamesThisObject(name, fd))
        ::shm_unlink(name);
    return ::close(fd) == 0;
}

// Opens that lost the race with the last holder's removal, tried again.
constexpr int kReopens = 64;
// How long an object is waited for that its creator has yet to give its
// size, looked at a tenth of a millisecond apart: a creator that has not
// done so by then died between the two steps.
constexpr std::int64_t kEmptyObjectWaitMs = 1000;
constexpr long kEmptyObjectLookNs = 100000;

} // namespace

bool SharedMemory::ProcessAttach()
{
    if (data)
        return true;
    if (size == 0 || name[1] == '\0')
        return false;
    // Every process that maps the object holds a shared lock on it; the name
    // is removed by the one that lets go last. A creator takes its lock
    // before it gives the object its size, and an opener that finds the
    // object empty closes it and looks again later, so that no one maps it
    // shorter and no one removes it while its creator makes it. An open
    // that lost the race with the last holder's removal tries again. The
    // wait is for one object: an object found in place of the one waited
    // for (the name removed and made anew) has a creator of its own, and is
    // waited for afresh.
    int reopens = 0;
    std::int64_t emptySince = 0;
    dev_t emptyDevice = 0;
    ino_t emptyObject = 0;
    for (;;) {
        int fd = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            if (::flock(fd, LOCK_SH) != 0 || ::ftruncate(fd, off_t(size)) != 0) {
                ::shm_unlink(name);
                ::close(fd);
                return false;
            }
        } else if (errno == EEXIST) {
            fd = ::shm_open(name, O_RDWR, 0600);
            if (fd < 0 && errno == ENOENT && ++reopens < kReopens)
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
            if (++reopens < kReopens)
                continue;
            return false;
        }
        struct stat st;
        const bool known = ::fstat(fd, &st) == 0;
        if (known && st.st_size == 0) {
            if (emptySince == 0 || st.st_dev != emptyDevice || st.st_ino != emptyObject) {
                emptySince = Time::GetCounter();
                emptyDevice = st.st_dev;
                emptyObject = st.st_ino;
            }
            if (Time::GetCounter() - emptySince < kEmptyObjectWaitMs * Time::GetCounterFrequency() / 1000) {
                ::close(fd);
                const timespec pause{0, kEmptyObjectLookNs};
                ::nanosleep(&pause, nullptr);
                continue;
            }
        }
        void* view = MAP_FAILED;
        if (known && st.st_size >= off_t(size))
            view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            // A smaller object of the name, or one whose creator died before
            // it had its size, which goes with its last holder.
            LetGo(name, fd, true);
            return false;
        }
        mapping = fd;
        attacher = ::getpid();
        data = view;
        return true;
    }
}

bool SharedMemory::ProcessDetach()
{
    if (!data)
        return true;
    bool ok = ::munmap(data, size) == 0;
    data = nullptr;
    ok = LetGo(name, mapping, attacher == ::getpid()) && ok;
    mapping = -1;
    return ok;
}

} // namespace Qor
