// Replacing files by temporary-and-rename.
//
// The temporary is a hidden name beside the target, so the rename stays in
// one file system and listings without hidden names never show it:
// ".tmp-<pid>-<random>", the random part 16 hex digits of 64 bits that stem
// from a key each thread draws from the system's source, so that a later
// process with the same id (process 1 of every container, say) never meets
// the name of one before it. The name holds nothing of the target's, so it
// is short whatever the target's length: a target of the system's longest
// name has a temporary too. It is opened with
// O_EXCL, a new name drawn when one exists all the same, and locked
// (flock) while it is written. A temporary of this scheme that nobody
// holds locked is the leftover of a writer that was killed: every
// replacement first removes those in its target's folder, whatever target
// they were for, and those of the earlier scheme, ".name.tmp-<pid>-<random>",
// for its own target (or its caller has removed those of the whole folder
// in one listing). Its bytes
// are fsync()ed before the rename and the folder after it (or, for a caller
// that writes many files into one folder, once after the last of them), so
// that after a crash the target holds either the old or the new bytes. A replaced file
// keeps its permission bits; a target that is a symbolic link has the file it
// points at replaced, and the link stays, except in a replacement inside a
// folder descriptor, which refuses a link (ELOOP), as every write below a
// game folder does (host/LinkFreeWrites.h). Every failure removes the
// temporary.
//
// A replacement through a named copy is for files whose copy has a name of
// their own beside the target: that name is truncated and written in place,
// so two writers of one target must not run at once (the program that
// writes such a file is a single instance).
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"

#include "host/Cause.h"

#include "host/Paths.h"
#include "host/RegularFile.h"
#include "host/SystemRandom.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool writeChunk(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Bytes written to each temporary so far, the measure of the write fault point.
thread_local std::size_t tWrittenToTemporary = 0;

// How many names a replacement tries before it gives up.
constexpr int kTemporaryTries = 16;

// The prefix of every temporary name, and of the earlier scheme's for the
// target `name`, which named its target in full.
constexpr std::string_view kTemporaryPrefix = ".tmp-";

std::string earlierTemporaryPrefix(std::string_view name)
{
    return "." + std::string(name) + ".tmp-";
}

// Counts the forks this process has come out of as the child, so that a
// thread's name source below draws again rather than repeat its parent's.
std::atomic<unsigned> gForks{0};

unsigned forksSoFar()
{
    static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)registered;
    return gForks.load(std::memory_order_relaxed);
}

// The parts of a temporary's name after its prefix: the process id and a
// 64-bit random part. Each thread draws a key from the system's source once
// (and again in a forked child) and counts from it; the count goes through
// a mixing step that is one to one, so one thread never repeats a name and
// the names of two processes meet no more often than two draws would. A
// name that exists all the same only costs another try.
//
// It is plain data: a thread_local object with a destructor would keep the
// shared library that links this layer loaded for good once any thread had
// written a file.
struct NameSource {
    unsigned forks = ~0u;
    pid_t pid = 0;
    std::uint64_t key = 0;
    std::uint64_t count = 0;

    std::string next()
    {
        const unsigned now = forksSoFar();
        if (now != forks) {
            forks = now;
            pid = ::getpid();
            key = randomSeed();
            count = 0;
        }
        std::uint64_t z = key + ++count * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        char name[40];
        std::snprintf(name, sizeof name, "%ld-%016llx", static_cast<long>(pid), static_cast<unsigned long long>(z));
        return name;
    }
};
static_assert(std::is_trivially_destructible_v<NameSource>);

thread_local NameSource tNames;

// Where a replacement happens: the target `name` in `folder`, a folder path
// ("" or ending in "/") taken relative to the descriptor `at` (AT_FDCWD for
// the working folder).
struct Place {
    int at = AT_FDCWD;
    std::string folder;
    std::string name;

    std::string path(std::string_view entry) const { return folder + std::string(entry); }
    std::string target() const { return path(name); }
    // A descriptor of the folder itself, or -1.
    int openFolder() const { return ::openat(at, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
};

std::string temporaryName()
{
    return std::string(kTemporaryPrefix) + tNames.next();
}

// True for a name of the temporaries' scheme: the prefix, a process id, "-"
// and the 16 hex digits of the random part, as temporaryName() makes them.
bool isTemporaryName(std::string_view name)
{
    if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
        return false;
    const std::string_view rest = name.substr(kTemporaryPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 16)
        return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        const bool digit = c >= '0' && c <= '9';
        if (i < dash ? !digit : (i > dash && !digit && !(c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// True for a name of the earlier scheme for one target: its prefix, a
// process id, "-" and letters or digits (the random part, or the counter of
// still earlier builds).
bool isEarlierTemporaryName(std::string_view name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return false;
    std::string_view rest = name.substr(prefix.size());
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size())
        return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        const bool digit = c >= '0' && c <= '9';
        const bool alnum = digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (i < dash ? !digit : (i > dash && !alnum))
            return false;
    }
    return true;
}

// True while `path` (relative to `at`) still names the file open at `fd`.
bool namesOpenFile(int at, const std::string& path, int fd)
{
    struct stat byName, byDescriptor;
    return ::fstatat(at, path.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byDescriptor) == 0
           && byName.st_dev == byDescriptor.st_dev && byName.st_ino == byDescriptor.st_ino;
}

// True for a temporary of either scheme, for any target. In the earlier
// one "." and a name come first, then what isEarlierTemporaryName reads
// after the name; its random part holds no ".", so the last ".tmp-" is the
// one the scheme added.
bool isAnyTemporaryName(std::string_view name)
{
    if (isTemporaryName(name))
        return true;
    const std::size_t tmp = name.rfind(".tmp-");
    return name.size() > 1 && name[0] == '.' && tmp != std::string_view::npos && tmp >= 2
           && isEarlierTemporaryName(name, std::string(name.substr(0, tmp + 5)));
}

// Removes the temporaries in the place's folder whose names `matches` and
// that no writer holds: a writer holds its lock from before its first byte
// until its temporary is renamed or removed, so an unlocked one belongs to
// a writer that died.
void removeStaleTemporaries(const Place& place, const std::function<bool(std::string_view)>& matches)
{
    const int folderFd = place.openFolder();
    DIR* dir = folderFd < 0 ? nullptr : ::fdopendir(folderFd);
    if (!dir) {
        if (folderFd >= 0)
            ::close(folderFd);
        return;
    }
    std::vector<std::string> candidates;
    while (dirent* entry = ::readdir(dir))
        if (matches(entry->d_name))
            candidates.push_back(place.path(entry->d_name));
    ::closedir(dir);
    for (const std::string& path : candidates) {
        int fd = ::openat(place.at, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && namesOpenFile(place.at, path, fd))
            ::unlinkat(place.at, path.c_str(), 0);
        ::close(fd);
    }
}

// The stale temporaries beside the place's target: every one of the scheme
// in its folder, and the earlier scheme's for the target.
void removeStaleTemporaries(const Place& place)
{
    const std::string prefix = earlierTemporaryPrefix(place.name);
    removeStaleTemporaries(place, [&prefix](std::string_view name) {
        return isTemporaryName(name) || isEarlierTemporaryName(name, prefix);
    });
}

// Creates and locks a temporary of a name no other file has; -1 when none
// could be made. A temporary that a cleaner removed between its creation
// and its lock is given up for a new one.
int createTemporary(const Place& place, std::string& temporary)
{
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        temporary = place.path(temporaryName());
        int fd = ::openat(place.at, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A cleaner takes a temporary only while it holds its lock, and
        // removes it before it lets go: once the lock is ours, a temporary
        // that still has a link to its name is still the one we made.
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// The file that replacing `path` must put new bytes in: its case variant on
// disk, or what a symbolic link there points at.
std::string replacementTarget(std::string_view path)
{
    std::string target = resolveForCreate(path);
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real))
            return real;
    }
    return target;
}

void syncFolderOf(const Place& place)
{
    // The folder's own descriptor serves, unless it is one that only names
    // the folder (O_PATH).
    if (place.at != AT_FDCWD && place.folder.empty() && (::fsync(place.at) == 0 || errno != EBADF))
        return;
    int fd = place.openFolder();
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The replacement itself, once the place is fixed. `old` describes the file
// being replaced when `replacing`.
bool replaceAt(const Place& place, bool replacing, const struct stat& old, const std::function<bool(int fd)>& writer,
               StaleTemporaries stale = StaleTemporaries::Remove, bool flushAfter = true)
{
    if (stale == StaleTemporaries::Remove)
        removeStaleTemporaries(place);
    std::string temporary;
    int fd = createTemporary(place, temporary);
    if (fd < 0)
        return false;
    tWrittenToTemporary = 0;
    bool ok = false;
    try {
        ok = !replacing || ::fchmod(fd, old.st_mode & 0777) == 0;
        if (ok) {
            // What the steps before left in errno (ENOENT from the look at a
            // target not there yet) is no cause of a writer's failure.
            errno = 0;
            ok = writer(fd) && ::fsync(fd) == 0;
        }
    } catch (...) {
        // A writer that throws leaves neither a descriptor nor a temporary.
        ::close(fd);
        ::unlinkat(place.at, temporary.c_str(), 0);
        throw;
    }
    // Renamed while still open and locked, so that no cleaner takes it for
    // a leftover in between; its bytes are on disk already (fsync).
    ok = ok && ::renameat(place.at, temporary.c_str(), place.at, place.target().c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlinkat(place.at, temporary.c_str(), 0);
        ::close(fd);
        errno = saved;
        return false;
    }
    ::close(fd);
    if (flushAfter)
        syncFolderOf(place);
    return true;
}

} // namespace

int createTemporaryBeside(std::string_view target, std::string& temporary, int* cause)
{
    const std::string path = normalizeSeparators(target);
    const Place place{AT_FDCWD, parentFolderOf(path), fileNameOf(path)};
    removeStaleTemporaries(place);
    int fd = -1;
    withCause(cause, [&] { return (fd = createTemporary(place, temporary)) >= 0; });
    return fd;
}

bool writeAllBytes(int fd, std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t n = std::min(kChunk, bytes.size() - at);
        if (!writeChunk(fd, bytes.data() + at, n))
            return false;
        at += n;
        tWrittenToTemporary += n;
        const int before = errno;
        errno = 0;
        if (atomicWriteFault().fails(tWrittenToTemporary)) {
            // The trigger may name the failure it stands for (ENOSPC: a full disk).
            if (errno == 0)
                errno = EIO;
            return false;
        }
        errno = before;
    }
    return true;
}

namespace {

bool replaceFileThroughTemporary(std::string_view path, const std::function<bool(int fd)>& writer)
{
    std::string given = normalizeSeparators(path);
    if (given.empty() || given.back() == '/')
        return false;
    std::string target = replacementTarget(given);
    struct stat old;
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return false;
    return replaceAt(Place{AT_FDCWD, parentFolderOf(target), fileNameOf(target)}, replacing, old, writer);
}

bool replaceInFolder(int folderFd, std::string_view name, const std::function<bool(int fd)>& writer,
                     const InFolderReplacement& known)
{
    // One entry of the folder by the name rule of host/Paths.h; ".." among
    // other characters ("a..b") names no other place and stays allowed, as
    // the package extraction that writes through here allows it.
    const FileNameFault fault = fileNameFault(name);
    if (folderFd < 0 || name == "." || (fault != FileNameFault::None && fault != FileNameFault::DoubleDot))
        return false;
    const std::string entry(name);
    struct stat old{};
    bool replacing = false;
    if (!known.knownAbsent) {
        replacing = ::fstatat(folderFd, entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (!replacing && errno != ENOENT)
            return false;
        if (replacing && !S_ISREG(old.st_mode)) {
            // A link, a folder, a device: nothing is written through it.
            errno = S_ISLNK(old.st_mode) ? ELOOP : S_ISDIR(old.st_mode) ? EISDIR : EEXIST;
            return false;
        }
    }
    return replaceAt(Place{folderFd, std::string(), entry}, replacing, old, writer, known.stale,
                     !known.folderFlushedByCaller);
}

} // namespace

bool replaceFileAtomicallyWith(std::string_view path, const std::function<bool(int fd)>& writer, int* cause)
{
    return withCause(cause, [&] { return replaceFileThroughTemporary(path, writer); });
}

bool replaceFileInFolderWith(int folderFd, std::string_view name, const std::function<bool(int fd)>& writer,
                             const InFolderReplacement& known, int* cause)
{
    return withCause(cause, [&] { return replaceInFolder(folderFd, name, writer, known); });
}

bool flushFolder(int folderFd, int* cause)
{
    return withCause(cause, [folderFd] { return folderFd >= 0 && ::fsync(folderFd) == 0; });
}

void removeStaleTemporariesInFolder(int folderFd)
{
    if (folderFd >= 0)
        removeStaleTemporaries(Place{folderFd, std::string(), std::string()}, isAnyTemporaryName);
}

bool replaceFileAtomically(std::string_view path, std::string_view bytes, int* cause)
{
    return replaceFileAtomicallyWith(path, [bytes](int fd) { return writeAllBytes(fd, bytes); }, cause);
}

NamedCopyReplacement replaceFileThroughNamedCopy(std::string_view target, std::string_view copyName, std::string_view bytes,
                                                 const std::function<bool(const std::string& copyPath)>& beforeRename,
                                                 int* cause)
{
    const std::string path(target);
    const Place place{AT_FDCWD, parentFolderOf(path), std::string(copyName)};
    const std::string copy = place.target();
    // Each step hands back its cause; the copy is removed after it, so that
    // the removal cannot change it.
    const auto failed = [&copy, cause](NamedCopyReplacement outcome, int why) {
        ::unlink(copy.c_str());
        if (cause)
            *cause = why;
        return outcome;
    };
    int why = 0;
    const bool written = withCause(&why, [&] {
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        tWrittenToTemporary = 0;
        bool ok = fd >= 0 && writeAllBytes(fd, bytes) && ::fsync(fd) == 0;
        if (fd >= 0)
            ok = ::close(fd) == 0 && ok;
        return ok;
    });
    if (!written)
        return failed(NamedCopyReplacement::CopyNotWritten, why);
    // A copy longer than the bytes is no copy of them: it is not read past them.
    std::string check;
    if (!readWholeFile(copy, check, bytes.size(), &why))
        return failed(NamedCopyReplacement::CopyNotWritten, why == EFBIG ? EIO : why);
    if (check != bytes)
        return failed(NamedCopyReplacement::CopyNotWritten, EIO);
    if (!withCause(&why, [&] { return (!beforeRename || beforeRename(copy)) && ::rename(copy.c_str(), path.c_str()) == 0; }))
        return failed(NamedCopyReplacement::NotRenamed, why);
    if (cause)
        *cause = 0;
    // The rename is durable once the folder's entry is on disk.
    syncFolderOf(place);
    return NamedCopyReplacement::Replaced;
}

namespace {

bool copyThroughTemporary(std::string_view source,
                          const std::function<bool(const std::function<bool(int fd)>& writer)>& replace)
{
    std::optional<std::string> from = resolvePath(source);
    if (!from)
        return false;
    struct stat st;
    int in = openRegularFile(from->c_str(), O_RDONLY | O_CLOEXEC, 0, &st);
    if (in < 0)
        return false;
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { ::close(fd); }
    } closeSource{in};
    if (std::uint64_t(st.st_size) > kMostCopiedFileBytes) {
        errno = EFBIG;
        return false;
    }
    return replace([in](int out) {
        std::string buffer(kChunk, '\0');
        std::uint64_t copied = 0;
        for (;;) {
            ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            copied += std::uint64_t(n);
            if (copied > kMostCopiedFileBytes) {
                errno = EFBIG;
                return false;
            }
            if (!writeAllBytes(out, std::string_view(buffer.data(), std::size_t(n))))
                return false;
        }
    });
}

} // namespace

bool copyFileReplacing(std::string_view source, std::string_view target, int* cause)
{
    return withCause(cause, [&] {
        return copyThroughTemporary(source, [target](const std::function<bool(int fd)>& writer) {
            return replaceFileAtomicallyWith(target, writer);
        });
    });
}

bool copyFileReplacingThrough(std::string_view source,
                              const std::function<bool(const std::function<bool(int fd)>& writer)>& replace,
                              int* cause)
{
    return withCause(cause, [&] { return copyThroughTemporary(source, replace); });
}

FaultPoint& atomicWriteFault()
{
    static FaultPoint point;
    return point;
}

} // namespace host
