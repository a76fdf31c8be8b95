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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace host {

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
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        int folded = asciiCompareNoCase(a.name, b.name);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return entries;
}

} // namespace host
