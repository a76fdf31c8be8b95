// Replacing files by temporary-and-rename.
//
// The temporary is a hidden name beside the target (".name.tmp-<pid>-<n>",
// opened with O_EXCL so two writers never share one), so the rename stays in
// one file system and listings without hidden names never show it. Its bytes
// are fsync()ed before the rename and the folder after it, so that after a
// crash the target holds either the old or the new bytes. A replaced file
// keeps its permission bits; a target that is a symbolic link has the file it
// points at replaced, and the link stays. Every failure removes the
// temporary.
#include "host/AtomicFile.h"

#include "host/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::mutex& hookLock()
{
    static std::mutex lock;
    return lock;
}

std::function<bool(std::size_t)>& faultHook()
{
    static std::function<bool(std::size_t)> hook;
    return hook;
}

bool faultHookAllows(std::size_t bytesWritten)
{
    std::function<bool(std::size_t)> hook;
    {
        std::lock_guard<std::mutex> hold(hookLock());
        hook = faultHook();
    }
    return !hook || hook(bytesWritten);
}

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

// Bytes written to each temporary so far, for the fault hook.
thread_local std::size_t tWrittenToTemporary = 0;

std::string temporaryBeside(const std::string& target)
{
    static std::atomic<unsigned long> counter{0};
    std::string folder = parentFolderOf(target);
    return folder + "." + fileNameOf(target) + ".tmp-" + std::to_string(::getpid()) + "-"
           + std::to_string(counter.fetch_add(1));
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

void syncFolderOf(const std::string& target)
{
    std::string folder = parentFolderOf(target);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool writeAllBytes(int fd, std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t n = std::min(kChunk, bytes.size() - at);
        if (!writeChunk(fd, bytes.data() + at, n))
            return false;
        at += n;
        tWrittenToTemporary += n;
        if (!faultHookAllows(tWrittenToTemporary)) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

bool ReplaceFileAtomicallyWith(std::string_view path, const std::function<bool(int fd)>& writer)
{
    std::string given = normalizeSeparators(path);
    if (given.empty() || given.back() == '/')
        return false;
    std::string target = replacementTarget(given);
    struct stat old;
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return false;

    std::string temporary = temporaryBeside(target);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    tWrittenToTemporary = 0;
    bool ok = false;
    try {
        ok = (!replacing || ::fchmod(fd, old.st_mode & 0777) == 0) && writer(fd) && ::fsync(fd) == 0;
    } catch (...) {
        // A writer that throws leaves neither a descriptor nor a temporary.
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    syncFolderOf(target);
    return true;
}

bool ReplaceFileAtomically(std::string_view path, std::string_view bytes)
{
    return ReplaceFileAtomicallyWith(path, [bytes](int fd) { return writeAllBytes(fd, bytes); });
}

bool CopyFileReplacing(std::string_view source, std::string_view target)
{
    std::optional<std::string> from = resolvePath(source);
    if (!from)
        return false;
    int in = ::open(from->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { ::close(fd); }
    } closeSource{in};
    struct stat st;
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    return ok && ReplaceFileAtomicallyWith(target, [in](int out) {
        std::string buffer(kChunk, '\0');
        for (;;) {
            ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!writeAllBytes(out, std::string_view(buffer.data(), std::size_t(n))))
                return false;
        }
    });
}

bool ReadWholeFile(std::string_view path, std::string& out)
{
    out.clear();
    std::optional<std::string> resolved = resolvePath(path);
    if (!resolved)
        return false;
    int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (st.st_size > 0)
        out.reserve(std::size_t(st.st_size));
    char buffer[kChunk];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

void setAtomicWriteFaultHook(std::function<bool(std::size_t bytesWritten)> hook)
{
    std::lock_guard<std::mutex> hold(hookLock());
    faultHook() = std::move(hook);
}

} // namespace host
