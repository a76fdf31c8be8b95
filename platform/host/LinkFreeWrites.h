// Writing below a folder without following a symbolic link below it: the
// rule of every write of the program and the library into a game folder
// (its settings, a tag file edited in place, the upgrade's backup, the
// install).
//
// A game folder is shared: the game, its tools, downloaded content and the
// other users of its group all put things there, and a link found there
// cannot be told from one that was wanted. A write below such a folder,
// `root`, therefore follows no link below it: each folder from `root` down
// to the target is entered by descriptor without following a link, and a
// link met on the way, or standing at the target itself, fails the write
// with ELOOP (host/Cause.h) and stays as it was, with what it leads to.
// `root` itself may be reached through links: it is the folder the user
// chose.
//
// A path is below `root` when, spelled as on disk (host/Paths.h) and with
// "." and ".." taken out as written, it begins with `root` spelled so. A
// path that is not below `root`, and every path when `root` is empty, is
// written as the plain calls write it (host/AtomicFile.h, host/Paths.h),
// links followed.
#pragma once

#include <functional>
#include <string_view>

namespace host {

// True when `path` is below `root` and a symbolic link stands on the way
// from `root` down to it, or at `path` itself: the write would be refused.
bool linkBelow(std::string_view root, std::string_view path);

// createFolders (host/Paths.h) of `folderPath`, the folders below `root`
// made and entered without following a link; a missing `root` is made as
// createFolders makes it. `cause` as there.
bool createFoldersBelow(std::string_view root, std::string_view folderPath, int* cause = nullptr);

// replaceFileAtomicallyWith (host/AtomicFile.h) of `path`, its folder
// reached without following a link below `root` and a link at `path`
// refused: its file is never replaced. `cause` as there.
bool replaceFileBelowWith(std::string_view root, std::string_view path, const std::function<bool(int fd)>& writer,
                          int* cause = nullptr);

// copyFileReplacing (host/AtomicFile.h) of `source` over `target`, the
// target written as replaceFileBelowWith writes it.
bool copyFileBelow(std::string_view root, std::string_view source, std::string_view target, int* cause = nullptr);

// Moves the file `source` to `target` (its folder standing), written as
// replaceFileBelowWith writes it: renamed into the folder reached so, or,
// across file systems, copied there whole and then removed. A file at
// `target` is replaced; a link, a folder or anything else there fails the
// move (ELOOP, EISDIR, EEXIST) and the source stays. `cause` as above.
bool moveFileBelow(std::string_view root, std::string_view source, std::string_view target, int* cause = nullptr);

} // namespace host
