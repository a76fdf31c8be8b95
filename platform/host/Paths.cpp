// Path spelling and the case-insensitive resolver.
//
// The resolver costs one stat() when the path exists as given, which is the
// common case. Otherwise it walks the path component by component: a
// component that exists as spelled is kept, else its folder is listed and
// the first entry whose ASCII-folded name equals the folded component wins
// (all such entries fold alike, so "first" is the smallest exact spelling).
// A component followed by more components, or by a trailing "/", must be a
// folder; a file of the same name does not stop a folder from matching.
#include "host/Paths.h"

#include "host/Cause.h"

#include "host/Text.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace host {

namespace {

struct SplitPath {
    bool absolute = false;
    bool trailingSlash = false;
    std::vector<std::string_view> parts; // empty components dropped
};

SplitPath splitPath(std::string_view path)
{
    SplitPath split;
    split.absolute = !path.empty() && path.front() == '/';
    split.trailingSlash = !path.empty() && path.back() == '/';
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > at)
            split.parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return split;
}

bool existsAs(const std::string& path, bool needFolder)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return !needFolder || S_ISDIR(st.st_mode);
}

// The names that fold alike are the spellings of one name's ASCII letters in
// either case. For a name of this many letters or fewer, looking each one up
// costs less than listing a folder that may hold thousands of entries.
constexpr unsigned kProbedLetters = 4;

// What the listing below answers, found by looking up each case variant of
// `name` in `folder` ("" or ending in "/") in byte order: true when that
// settles it, with `found` the first variant that exists (as a folder, when
// `needFolder`). False when the name has too many letters, or a lookup fails
// for another reason than a missing name, which the listing then decides.
bool probeCaseVariants(const std::string& folder, std::string_view name, bool needFolder,
                       std::optional<std::string>& found, bool exactMissing)
{
    std::size_t letters[kProbedLetters];
    unsigned count = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i]) == asciiUpper(name[i]))
            continue;
        if (count == kProbedLetters)
            return false;
        letters[count++] = i;
    }
    std::string path = folder;
    path += name;
    char* variant = path.data() + folder.size();
    // Upper case sorts before lower case, so counting up with the first
    // letter as the highest bit, and 0 for upper case, runs in byte order.
    for (unsigned mask = 0; mask < (1u << count); ++mask) {
        for (unsigned j = 0; j < count; ++j) {
            const char c = name[letters[j]];
            variant[letters[j]] = (mask >> (count - 1 - j)) & 1u ? asciiLower(c) : asciiUpper(c);
        }
        // A missing name as spelled is no folder; as a mere entry, though,
        // a dangling link still stands for it.
        if (exactMissing && needFolder && std::string_view(variant, name.size()) == name)
            continue;
        struct stat st;
        if ((needFolder ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        if (needFolder && !S_ISDIR(st.st_mode))
            continue;
        found = std::string(variant, name.size());
        return true;
    }
    found.reset();
    return true;
}

// The spelling on disk of `name` inside `folder` ("" is the working folder).
// `exactMissing` when the caller knows already that `name` as spelled does
// not resolve (stat() fails with ENOENT).
std::optional<std::string> findCaseVariant(const std::string& folder, std::string_view name, bool needFolder,
                                           bool exactMissing = false)
{
    std::optional<std::string> probed;
    if (probeCaseVariants(folder, name, needFolder, probed, exactMissing))
        return probed;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == ".." || !asciiEqualNoCase(entryName, name))
            continue;
        if (best && entryName >= *best)
            continue;
        if (needFolder && entry->d_type != DT_DIR) {
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        best = std::string(entryName);
    }
    ::closedir(dir);
    return best;
}

struct Walk {
    std::string onDisk;          // the components found, spelled as on disk
    std::size_t found = 0;       // how many components were found
    SplitPath split;
};

// Follows `path` for as long as its components exist in some case. With
// `parentFirst` it first asks whether the folder before the last component
// exists as spelled, so that every step of it does: what creation most
// often meets, one look instead of one per step. `lastMissing` when the
// caller found that the whole path as spelled names nothing (ENOENT): once
// the parent is found as spelled, the last component is not looked up as
// spelled again.
Walk walkPath(std::string_view path, bool parentFirst = false, bool lastMissing = false)
{
    Walk walk;
    walk.split = splitPath(path);
    const auto& parts = walk.split.parts;
    if (walk.split.absolute)
        walk.onDisk.push_back('/');
    if (parentFirst && parts.size() > 1) {
        std::string parent = walk.onDisk;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            parent += parts[i];
            parent += '/';
        }
        if (existsAs(parent, true)) {
            walk.onDisk = std::move(parent);
            walk.found = parts.size() - 1;
        } else {
            lastMissing = false;
        }
    } else {
        lastMissing = false;
    }
    for (; walk.found < parts.size(); ++walk.found) {
        bool last = walk.found + 1 == parts.size();
        bool needFolder = !last || walk.split.trailingSlash;
        std::string_view part = parts[walk.found];
        std::string exact = walk.onDisk;
        exact += part;
        const bool exactMissing = last && lastMissing;
        if (!exactMissing && existsAs(exact, needFolder)) {
            walk.onDisk = std::move(exact);
        } else if (part == "." || part == "..") {
            break;
        } else if (auto variant = findCaseVariant(walk.onDisk, part, needFolder, exactMissing)) {
            walk.onDisk += *variant;
        } else {
            break;
        }
        if (needFolder)
            walk.onDisk += '/';
    }
    return walk;
}

} // namespace

std::string normalizeSeparators(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::optional<std::string> resolvePath(std::string_view path)
{
    std::string given = normalizeSeparators(path);
    if (given.empty() || given.find('\0') != std::string::npos)
        return std::nullopt;
    struct stat st;
    if (::stat(given.c_str(), &st) == 0)
        return given;
    Walk walk = walkPath(given);
    if (walk.found < walk.split.parts.size())
        return std::nullopt;
    return walk.onDisk;
}

std::string resolveForCreate(std::string_view path)
{
    std::string given = normalizeSeparators(path);
    if (given.find('\0') != std::string::npos)
        return std::string();
    struct stat st;
    if (given.empty() || ::stat(given.c_str(), &st) == 0)
        return given;
    Walk walk = walkPath(given);
    const auto& parts = walk.split.parts;
    std::string out = std::move(walk.onDisk);
    for (std::size_t i = walk.found; i < parts.size(); ++i) {
        out += parts[i];
        if (i + 1 < parts.size() || walk.split.trailingSlash)
            out += '/';
    }
    return out;
}

std::optional<FileIdentity> identityOf(std::string_view path)
{
    const std::optional<std::string> found = resolvePath(path);
    struct stat st;
    if (!found || ::stat(found->c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

bool nothingAt(std::string_view path)
{
    if (resolvePath(path))
        return false;
    struct stat st;
    if (::lstat(resolveForCreate(path).c_str(), &st) == 0)
        return false; // a broken or looping link, for one
    return errno == ENOENT || errno == ENOTDIR;
}

bool isSymlinkItself(std::string_view path)
{
    struct stat st;
    return ::lstat(std::string(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

bool makeFolders(std::string_view folderPath, bool* madeLast, std::string* onDisk)
{
    if (madeLast)
        *madeLast = false;
    if (folderPath.find('\0') != std::string_view::npos)
        return false;
    const std::string given = normalizeSeparators(folderPath);
    if (given.empty()) {
        if (onDisk)
            onDisk->assign(1, '.');
        return existsAs(".", true);
    }
    struct stat st;
    if (::stat(given.c_str(), &st) == 0) {
        if (onDisk)
            *onDisk = given;
        return S_ISDIR(st.st_mode);
    }
    // What the walk found exists; only the steps after it are made.
    Walk walk = walkPath(given, true, errno == ENOENT);
    const auto& parts = walk.split.parts;
    std::string target = std::move(walk.onDisk);
    bool made = false;
    for (std::size_t i = walk.found; i < parts.size(); ++i) {
        if (i > walk.found)
            target += '/';
        target += parts[i];
        made = ::mkdir(target.c_str(), 0777) == 0;
        if (!made && errno != EEXIST)
            return false;
    }
    if (madeLast)
        *madeLast = made;
    if (onDisk)
        *onDisk = target;
    return made || existsAs(target, true);
}

} // namespace

bool createFolders(std::string_view folderPath, bool* madeLast, std::string* onDisk, int* cause)
{
    return withCause(cause, [&] { return makeFolders(folderPath, madeLast, onDisk); });
}

FileNameFault fileNameFault(std::string_view name)
{
    if (name.empty())
        return FileNameFault::Empty;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (isSeparator(c) || c == ':')
            return FileNameFault::Separator;
        if (u < 0x20 || u == 0x7F)
            return FileNameFault::ControlCharacter;
    }
    if (name.find("..") == std::string_view::npos)
        return FileNameFault::None;
    return name.find_first_not_of('.') == std::string_view::npos ? FileNameFault::ParentFolder
                                                                 : FileNameFault::DoubleDot;
}

bool isHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

namespace {
// All trailing "/" gone, the root's too ("/" -> "").
std::string_view trimmedOfSlashes(std::string_view path)
{
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}
} // namespace

std::string fileNameOf(std::string_view path)
{
    std::string_view trimmed = trimmedOfSlashes(path);
    std::size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string parentFolderOf(std::string_view path)
{
    std::string_view trimmed = trimmedOfSlashes(path);
    std::size_t slash = trimmed.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(trimmed.substr(0, slash + 1));
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    std::string_view trimmed = trimmedOfSlashes(folder);
    std::string out(trimmed);
    out += '/';
    out += name;
    return out;
}

bool endsWithSeparator(std::string_view path)
{
    return !path.empty() && isSeparator(path.back());
}

std::string addToPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && !isSeparator(out.back()))
        out += '/';
    out += name;
    return out;
}

std::string withTrailingSlash(std::string_view path)
{
    std::string out(path);
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

std::string withTrailingSlashUnlessEmpty(std::string_view path)
{
    return path.empty() ? std::string() : withTrailingSlash(path);
}

std::string asFolderPath(std::string_view path)
{
    return withTrailingSlash(normalizeSeparators(path));
}

std::string withoutTrailingSlashes(std::string_view path)
{
    const std::string_view trimmed = trimmedOfSlashes(path);
    return std::string(trimmed.empty() ? path.substr(0, 1) : trimmed);
}

std::string withoutLastSlash(std::string_view path)
{
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

} // namespace host
