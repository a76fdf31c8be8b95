// The static members of Qor::File that act on paths without opening them.
//
// Every disk path goes through the host resolver, so a name given in another
// case finds the file made on Windows, and creation reuses existing case
// variants. Nothing here follows a symbolic link into a tree it deletes:
// Prune walks folders through descriptors opened with O_NOFOLLOW and removes
// a link as a link. A path of a known substitution goes to its layers;
// every other path, ':' and all, is a disk path (DiskOperations).
#include "Qor/Tarvik/files/File.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/FileDiskOperations.h"
#include "Qor/Tarvik/files/FileSubstList.h"
#include "Qor/Tarvik/files/FileSubstitute.h"
#include "Qor/Tarvik/text/PString.h"
#include "host/Paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {

namespace {

// A tree deeper than this is not pruned: the walk keeps one descriptor per
// level open.
constexpr int kPruneDepth = 128;

std::optional<std::string> existing(const char* path)
{
    if (!path || !*path)
        return std::nullopt;
    return host::resolvePath(path);
}

// The existing file `path` names, or nothing; a trailing separator is not
// part of a file's name.
std::optional<std::string> existingFile(const char* path)
{
    auto found = existing(path);
    if (found)
        *found = host::withoutTrailingSlashes(*found);
    return found;
}

bool pruneInside(int folder, int depth);

// Removes the entry `name` of the folder open as `folder`: a folder with
// its contents, anything else (a symbolic link included) as it is.
bool pruneEntry(int folder, const char* name, int depth)
{
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A read-only file is deleted as it is: removing a name needs the right
    // to write the folder, not the file. Making it writable first, as where
    // the read-only attribute blocks a delete, would change the mode of a
    // file outside the tree that a hard link inside it shares.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folder, name, 0) == 0;
    if (depth >= kPruneDepth)
        return false;
    int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    bool emptied = pruneInside(inner, depth + 1);
    ::close(inner);
    return emptied && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

// Deletes everything inside the folder open as `folder`; the descriptor
// stays the caller's. Stops at the first failure.
bool pruneInside(int folder, int depth)
{
    int listing = ::dup(folder);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        ok = pruneEntry(folder, entry->d_name, depth);
    }
    ::closedir(dir);
    return ok;
}

} // namespace

namespace DiskOperations {

File::Result Exists(const char* path)
{
    return existing(path) ? File::RES_OK : File::RES_FILENOTFOUND;
}

bool Unlink(const char* path)
{
    auto found = existingFile(path);
    return found && ::unlink(found->c_str()) == 0;
}

bool Rename(const char* from, const char* to)
{
    auto source = existingFile(from);
    if (!source || !to || !*to)
        return false;
    const std::string given = host::withoutTrailingSlashes(host::normalizeSeparators(to));
    std::string target = host::resolveForCreate(host::parentFolderOf(given)) + host::fileNameOf(given);
    // As on the system this was made for, an existing target is not
    // replaced; only a change of case of the same file is allowed.
    if (auto other = host::resolvePath(target)) {
        struct stat a, b;
        bool same = ::stat(source->c_str(), &a) == 0 && ::stat(other->c_str(), &b) == 0 && a.st_dev == b.st_dev
                    && a.st_ino == b.st_ino;
        if (!same)
            return false;
    }
    return ::rename(source->c_str(), target.c_str()) == 0;
}

bool Md(const char* path)
{
    if (!path || !*path)
        return true;
    return host::createFolders(host::normalizeSeparators(path));
}

bool GetStamp(File::Time& stamp, const char* path)
{
    stamp.SetSeconds(0);
    auto found = existing(path);
    struct stat st;
    if (!found || ::stat(found->c_str(), &st) != 0)
        return false;
    stamp = File::Time::FromSystem(st.st_mtim.tv_sec);
    return true;
}

void SetReadonly(const char* path, bool readOnly)
{
    auto found = existingFile(path);
    struct stat st;
    if (!found || ::stat(found->c_str(), &st) != 0)
        return;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? mode_t(mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
    ::chmod(found->c_str(), mode);
}

} // namespace DiskOperations

// A path whose prefix names a substitution goes to its layers, inside one
// hold of the substitution lock; any other path is a disk path.

namespace {

template <class Answer, class Walk>
std::optional<Answer> askLayers(const PString& subst, Walk walk)
{
    std::optional<Answer> answer;
    FileSubstList::Through(subst, [&](FileSubstitute& s) { answer = walk(s); });
    return answer;
}

// The walk gets the substitution and the name within it.
template <class Answer, class Walk>
std::optional<Answer> askLayersOf(const char* path, Walk walk)
{
    const char* inner;
    PString subst = FileSubstList::SplitPath(path, inner);
    return askLayers<Answer>(subst, [&](FileSubstitute& s) { return walk(s, inner); });
}

} // namespace

File::Result File::Exists(const char* path)
{
    if (auto found = askLayersOf<Result>(path, [](FileSubstitute& s, const char* inner) {
            PString holder = s.Name();
            return s.Exists(holder, inner);
        }))
        return *found;
    return DiskOperations::Exists(path);
}

File::Result File::Exists(PString& subst, const char* name)
{
    if (auto found = askLayers<Result>(subst, [&](FileSubstitute& s) { return s.Exists(subst, name); }))
        return *found;
    return Exists(name);
}

bool File::Unlink(const char* path)
{
    if (auto done = askLayersOf<bool>(path, [](FileSubstitute& s, const char* inner) { return s.Unlink(inner); }))
        return *done;
    return DiskOperations::Unlink(path);
}

bool File::Unlink(const PString& subst, const char* name)
{
    if (auto done = askLayers<bool>(subst, [&](FileSubstitute& s) { return s.Unlink(name); }))
        return *done;
    return Unlink(name);
}

bool File::Rename(const char* from, const char* to)
{
    const char* innerTo;
    PString substTo = FileSubstList::SplitPath(to, innerTo);
    // `to` is taken within the substitution of `from`, its own prefix
    // dropped.
    const char* within = SubstExists(substTo).Succeeded() ? innerTo : to;
    if (auto done = askLayersOf<bool>(from, [&](FileSubstitute& s, const char* inner) { return s.Rename(inner, within); }))
        return *done;
    // A disk file is never moved to a substitution's name taken as a disk
    // path.
    return within == to && DiskOperations::Rename(from, to);
}

bool File::Rename(const PString& subst, const char* from, const char* to)
{
    if (auto done = askLayers<bool>(subst, [&](FileSubstitute& s) { return s.Rename(from, to); }))
        return *done;
    return Rename(from, to);
}

bool File::Md(const char* path)
{
    if (auto done = askLayersOf<bool>(path, [](FileSubstitute& s, const char* inner) { return s.Md(inner); }))
        return *done;
    return DiskOperations::Md(path);
}

bool File::Rd(const char* path)
{
    auto found = existingFile(path);
    return found && ::rmdir(found->c_str()) == 0;
}

bool File::Prune(const char* path)
{
    auto found = existingFile(path);
    if (!found)
        return false;
    struct stat st;
    if (::lstat(found->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    int folder = ::open(found->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool emptied = pruneInside(folder, 0);
    ::close(folder);
    return emptied && ::rmdir(found->c_str()) == 0;
}

bool File::Cd(const char* path)
{
    auto found = existing(path);
    return found && ::chdir(found->c_str()) == 0;
}

bool File::GetCwd(Path& path) { return path.GetCwd(); }

bool File::TrueName(char* path)
{
    if (auto done = askLayersOf<bool>(path, [&](FileSubstitute& s, const char* inner) {
            // The text becomes the name within the substitution, and a
            // folder layer that holds the file makes it a disk path.
            std::memmove(path, inner, std::strlen(inner) + 1);
            return s.TrueName(path);
        }))
        return *done;
    return path && existing(path).has_value();
}

bool File::GetStamp(Time& stamp, const char* path)
{
    stamp.SetSeconds(0);
    if (auto done = askLayersOf<bool>(path, [&](FileSubstitute& s, const char* inner) { return s.GetStamp(stamp, inner); }))
        return *done;
    return DiskOperations::GetStamp(stamp, path);
}

void File::SetStamp(Time& stamp, const char* path)
{
    auto found = existing(path);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = stamp.Seconds();
    times[1].tv_nsec = 0;
    if (!found || ::utimensat(AT_FDCWD, found->c_str(), times, 0) != 0)
        throw FileEx(__FILE__, __LINE__, "SetStamp() failure");
}

void File::SetReadonly(const char* path, bool readOnly)
{
    auto changed = askLayersOf<bool>(path, [&](FileSubstitute& s, const char* inner) {
        s.SetReadonly(inner, readOnly);
        return true;
    });
    if (!changed)
        DiskOperations::SetReadonly(path, readOnly);
}

void File::SetReadonly(const PString& subst, const char* name, bool readOnly)
{
    auto changed = askLayers<bool>(subst, [&](FileSubstitute& s) {
        s.SetReadonly(name, readOnly);
        return true;
    });
    if (!changed)
        DiskOperations::SetReadonly(name, readOnly);
}

} // namespace Qor
