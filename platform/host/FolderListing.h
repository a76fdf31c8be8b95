// Sorted listings of one folder. The order is the byte order of the names
// folded to lower case (ASCII), exact bytes breaking ties, so a listing is
// the same on every machine whatever the file system returns.
#pragma once

#include "host/FaultPoint.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct FolderEntry {
    std::string name;        // the name on disk, without folder
    bool isFolder = false;
    bool isSymlink = false;  // the entry itself is a symbolic link
    std::uint64_t size = 0;  // bytes, 0 for folders
    std::int64_t modified = 0; // seconds since 1970 (UTC)
};

enum ListFlags : unsigned {
    ListFiles = 1u,
    ListFolders = 2u,
    ListHidden = 4u,          // include names that start with "."
    // Only the name and the kind of each entry are wanted: where the folder
    // read itself tells a plain file or a folder, the entry is not stat()ed
    // (size and modified stay 0). Links and entries of unknown type are
    // stat()ed as always, so what is listed, and as what, does not change.
    ListKindsOnly = 8u,
    // Leave out every entry that is a symbolic link, to a file or to a
    // folder: what a link leads to lies outside the folder listed, so every
    // copy or move of a folder's content lists its source with this flag,
    // and nothing from elsewhere is copied in or moved away.
    ListNoLinks = 16u,
    ListAll = ListFiles | ListFolders,
};

// Entries of `folderPath` (resolved without regard to case) into
// `entries`, never "." or "..". False when the folder is missing or cannot
// be read, so that a caller tells it from an empty one; `cause` tells why
// (host/Cause.h): ENOENT for a missing folder, else the errno of the open or
// the read. A read that fails part of the way leaves what it read before in
// `entries`, in order.
bool listFolder(std::string_view folderPath, std::vector<FolderEntry>& entries, unsigned flags = ListAll,
                int* cause = nullptr);

// The same for a caller that takes a folder it cannot read for an empty
// one: an unreadable or missing folder gives an empty list.
std::vector<FolderEntry> listFolder(std::string_view folderPath, unsigned flags = ListAll);

// The fault point at the opening of each listed folder: a failure there
// fails the listing with the errno the trigger set (EIO when it set none).
FaultPoint& folderListingFault();

} // namespace host
