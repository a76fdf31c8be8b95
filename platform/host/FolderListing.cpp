// Sorted folder listings.
//
// Entries are stat()ed through the folder's descriptor, so a symbolic link
// lists as what it points at (isSymlink tells it apart). A link whose target
// is missing is left out: nothing could open it. A listing of kinds only
// trusts the folder read's own type of a plain file or folder instead.
#include "host/FolderListing.h"

#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>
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

std::vector<FolderEntry> listFolder(std::string_view folderPath, unsigned flags)
{
    std::vector<FolderEntry> entries;
    std::optional<std::string> folder = resolvePath(folderPath.empty() ? std::string_view("./") : folderPath);
    if (!folder)
        return entries;
    DIR* dir = ::opendir(folder->c_str());
    if (!dir)
        return entries;
    int fd = ::dirfd(dir);
    while (dirent* raw = ::readdir(dir)) {
        std::string_view name(raw->d_name);
        if (name == "." || name == "..")
            continue;
        if (isHiddenName(name) && !(flags & ListHidden))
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
    return sortedListing(entries);
}

} // namespace host
