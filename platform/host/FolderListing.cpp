// Sorted folder listings.
//
// Entries are stat()ed through the folder's descriptor, so a symbolic link
// lists as what it points at (isSymlink tells it apart), unless links are
// left out (ListNoLinks). A link whose target
// is missing is left out: nothing could open it. A listing of kinds only
// trusts the folder read's own type of a plain file or folder instead.
#include "host/FolderListing.h"

#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace host {

namespace {

// The listing's order: names folded to lower case, exact bytes breaking ties.
bool listsBefore(const FolderEntry& a, const FolderEntry& b)
{
    const int folded = asciiCompareNoCase(a.name, b.name);
    return folded != 0 ? folded < 0 : a.name < b.name;
}

// The first eight bytes of a name folded to lower case, the first byte
// highest and missing bytes zero. Names hold no NUL, so a name whose key is
// below another's lists before it; only names of one key need the full
// comparison.
std::uint64_t foldedPrefix(std::string_view name)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        unsigned c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
        if (c - unsigned('A') < 26u)
            c += 'a' - 'A';
        key = key << 8 | c;
    }
    return key;
}

// Sorts a listing by its keys and the indexes of its entries, then moves
// each entry once to its place: a sort that moved the entries themselves
// (and compared every pair in full) costs several times as much in a folder
// of thousands.
std::vector<FolderEntry> sortedListing(std::vector<FolderEntry>& entries)
{
    struct Keyed {
        std::uint64_t key;
        std::size_t index;
    };
    std::vector<Keyed> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = Keyed{foldedPrefix(entries[i].name), i};
    std::sort(order.begin(), order.end(), [&entries](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : listsBefore(entries[a.index], entries[b.index]);
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : order)
        sorted.push_back(std::move(entries[k.index]));
    return sorted;
}

} // namespace

bool listFolder(std::string_view folderPath, std::vector<FolderEntry>& entries, unsigned flags, int* cause)
{
    entries.clear();
    const auto fail = [cause](int why) {
        if (cause)
            *cause = why;
        return false;
    };
    std::optional<std::string> folder = resolvePath(folderPath.empty() ? std::string_view("./") : folderPath);
    if (!folder)
        return fail(ENOENT);
    errno = 0;
    if (folderListingFault().fails())
        return fail(errno != 0 ? errno : EIO);
    DIR* dir = ::opendir(folder->c_str());
    if (!dir)
        return fail(errno);
    int fd = ::dirfd(dir);
    int readError = 0;
    for (;;) {
        errno = 0;
        dirent* raw = ::readdir(dir);
        if (!raw) {
            readError = errno;
            break;
        }
        std::string_view name(raw->d_name);
        if (name == "." || name == "..")
            continue;
        if (isHiddenName(name) && !(flags & ListHidden))
            continue;
        if ((flags & ListNoLinks) && raw->d_type == DT_LNK)
            continue;
        FolderEntry entry;
        if ((flags & ListKindsOnly) && (raw->d_type == DT_DIR || raw->d_type == DT_REG)) {
            entry.isFolder = raw->d_type == DT_DIR;
            if (!(flags & (entry.isFolder ? ListFolders : ListFiles)))
                continue;
            entry.name = std::string(name);
            entries.push_back(std::move(entry));
            continue;
        }
        struct stat st;
        if (raw->d_type == DT_UNKNOWN && (flags & ListNoLinks) &&
            (::fstatat(fd, raw->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)))
            continue;
        if (::fstatat(fd, raw->d_name, &st, 0) != 0)
            continue;
        entry.isFolder = S_ISDIR(st.st_mode);
        if (!(flags & (entry.isFolder ? ListFolders : ListFiles)))
            continue;
        entry.name = std::string(name);
        entry.size = entry.isFolder ? 0 : std::uint64_t(st.st_size);
        entry.modified = std::int64_t(st.st_mtim.tv_sec);
        if (raw->d_type == DT_LNK) {
            entry.isSymlink = true;
        } else if (raw->d_type == DT_UNKNOWN) {
            struct stat link;
            entry.isSymlink = ::fstatat(fd, raw->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    entries = sortedListing(entries);
    if (readError != 0)
        return fail(readError);
    if (cause)
        *cause = 0;
    return true;
}

std::vector<FolderEntry> listFolder(std::string_view folderPath, unsigned flags)
{
    std::vector<FolderEntry> entries;
    (void)listFolder(folderPath, entries, flags);
    return entries;
}

FaultPoint& folderListingFault()
{
    static FaultPoint point;
    return point;
}

} // namespace host
