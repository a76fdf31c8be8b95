// Writes below a folder that follow no link below it.
//
// The folder of the target is reached by a walk from `root`: `root` is
// opened as it stands (links followed), and every step below it is opened
// relative to the step before with O_NOFOLLOW, so that what stands at a
// name between the look and the write cannot lead the write elsewhere.
// The file itself is then replaced inside the folder's descriptor, which
// refuses a link at its name (host/AtomicFile.h).
#include "host/LinkFreeWrites.h"

#include "host/AtomicFile.h"
#include "host/Cause.h"
#include "host/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

// `path` as the rule compares it: spelled as on disk, "." and ".." taken
// out as written, no "/" at its end (but the root's). Empty for a path that
// names nothing (empty, or holding a NUL byte).
std::string spelled(std::string_view path)
{
    const std::string onDisk = resolveForCreate(normalizeSeparators(path));
    if (onDisk.empty())
        return {};
    return withoutTrailingSlashes(std::filesystem::path(onDisk).lexically_normal().string());
}

// Where a path lies against a root: below it, as the root and the names
// of the steps from there, the path's own last; or not below it, as the
// path to write plainly.
struct Way {
    bool below = false;
    std::string root;                // spelled, when below
    std::vector<std::string> steps;  // below the root, when below
    std::string plain;               // the path as given, "\" made "/", when not below
};

Way wayOf(std::string_view root, std::string_view path)
{
    Way way;
    way.plain = normalizeSeparators(path);
    const std::string from = root.empty() ? std::string() : spelled(root);
    const std::string full = spelled(path);
    if (from.empty() || full.empty())
        return way;
    std::size_t at = 0;
    if (full == from) {
        at = full.size();
    } else if (from == "/" && full.front() == '/') {
        at = 1;
    } else if (full.size() > from.size() && full.compare(0, from.size(), from) == 0 && full[from.size()] == '/') {
        at = from.size() + 1;
    } else {
        return way;
    }
    way.below = true;
    way.root = from;
    while (at < full.size()) {
        std::size_t slash = full.find('/', at);
        if (slash == std::string::npos)
            slash = full.size();
        if (slash > at)
            way.steps.emplace_back(full, at, slash - at);
        at = slash + 1;
    }
    return way;
}

// Opens the folder at the first `count` steps of `way` below its root,
// none of them followed where it is a link (ELOOP), each made where it is
// missing when `make`; -1 with errno set when it cannot.
int openSteps(const Way& way, std::size_t count, bool make)
{
    int fd = ::open(way.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < count && fd >= 0; ++i) {
        const char* step = way.steps[i].c_str();
        int next = ::openat(fd, step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make && (::mkdirat(fd, step, 0777) == 0 || errno == EEXIST))
            next = ::openat(fd, step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int why = errno;
            struct stat st;
            if (::fstatat(fd, step, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                why = ELOOP;
            ::close(fd);
            errno = why;
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The folder that holds the file of `way`, open, and the file's name in
// it: reached without following a link below the root when the file is
// below it, else as the plain calls reach it. -1 with errno set when it
// cannot be.
int openFolderOfFile(const Way& way, std::string& name)
{
    if (!way.below) {
        const std::string resolved = resolveForCreate(way.plain);
        name = fileNameOf(resolved);
        const std::string folder = parentFolderOf(resolved);
        return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (way.steps.empty()) {
        errno = EISDIR; // the root itself is no file
        return -1;
    }
    name = way.steps.back();
    return openSteps(way, way.steps.size() - 1, false);
}

bool replaceBelow(std::string_view root, std::string_view path, const std::function<bool(int fd)>& writer)
{
    const std::string given = normalizeSeparators(path);
    if (given.empty() || given.back() == '/') {
        errno = EISDIR;
        return false;
    }
    const Way way = wayOf(root, given);
    if (!way.below)
        return replaceFileAtomicallyWith(given, writer);
    std::string name;
    const Descriptor folder{openFolderOfFile(way, name)};
    int why = 0;
    if (folder.fd < 0 || !replaceFileInFolderWith(folder.fd, name, writer, {}, &why)) {
        if (why != 0)
            errno = why;
        return false;
    }
    return true;
}

bool moveBelow(std::string_view root, std::string_view source, std::string_view target)
{
    const std::optional<std::string> from = resolvePath(source);
    if (!from) {
        errno = ENOENT;
        return false;
    }
    std::string name;
    const Descriptor folder{openFolderOfFile(wayOf(root, target), name)};
    if (folder.fd < 0)
        return false;
    struct stat st;
    if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
        return false;
    }
    if (::renameat(AT_FDCWD, from->c_str(), folder.fd, name.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Across file systems the source goes only once its copy is whole.
    int why = 0;
    if (!copyFileReplacingThrough(
            *from,
            [&](const std::function<bool(int fd)>& writer) {
                return replaceFileInFolderWith(folder.fd, name, writer);
            },
            &why)) {
        errno = why;
        return false;
    }
    return ::unlink(from->c_str()) == 0;
}

} // namespace

bool linkBelow(std::string_view root, std::string_view path)
{
    const Way way = wayOf(root, path);
    if (!way.below)
        return false;
    std::string step = way.root;
    for (const std::string& name : way.steps) {
        step = joinPath(step, name);
        struct stat st;
        if (::lstat(step.c_str(), &st) != 0)
            return false; // nothing stands further down
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

bool createFoldersBelow(std::string_view root, std::string_view folderPath, int* cause)
{
    return withCause(cause, [&] {
        const Way way = wayOf(root, folderPath);
        if (!way.below)
            return createFolders(folderPath);
        if (!createFolders(asFolderPath(way.root)))
            return false;
        const Descriptor folder{openSteps(way, way.steps.size(), true)};
        return folder.fd >= 0;
    });
}

bool replaceFileBelowWith(std::string_view root, std::string_view path, const std::function<bool(int fd)>& writer,
                          int* cause)
{
    return withCause(cause, [&] { return replaceBelow(root, path, writer); });
}

bool copyFileBelow(std::string_view root, std::string_view source, std::string_view target, int* cause)
{
    return copyFileReplacingThrough(
        source, [&](const std::function<bool(int fd)>& writer) { return replaceBelow(root, target, writer); }, cause);
}

bool moveFileBelow(std::string_view root, std::string_view source, std::string_view target, int* cause)
{
    return withCause(cause, [&] { return moveBelow(root, source, target); });
}

} // namespace host
