// Replacing a file so that a reader never sees half of it: the bytes go to a
// temporary beside the target, are flushed, and the temporary is renamed over
// the target. A failed write leaves the old file byte for byte.
#pragma once

#include "host/FaultPoint.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// Writes `bytes` as the whole new content of `path` (created, reusing case
// variants, when missing). False on any failure; the old file is untouched.
// `cause`, when given, tells why it failed (host/Cause.h), as it does for
// the copy and the read below.
bool replaceFileAtomically(std::string_view path, std::string_view bytes, int* cause = nullptr);

// Same, with the content produced by `writer` into an open descriptor; a
// writer that returns false aborts the replacement (its cause the errno it
// left, EIO when it left none).
bool replaceFileAtomicallyWith(std::string_view path, const std::function<bool(int fd)>& writer, int* cause = nullptr);

// Whether a replacement first removes the stale temporaries beside its
// target (a listing of the folder), or its caller has removed those of the
// whole folder already (removeStaleTemporariesInFolder), as one that writes
// many files into one folder does: a listing per file would cost time that
// grows with the square of the files.
enum class StaleTemporaries { Remove, RemovedAlready };

// What a caller that writes many files into one folder knows already, so
// that each replacement spares the calls that would find it out again.
struct InFolderReplacement {
    StaleTemporaries stale = StaleTemporaries::Remove;
    // No entry stood at the name when the caller last looked (it listed the
    // folder or made it): the target is not looked at first, and the new
    // file takes the permission bits a new file gets. Whatever turns up
    // there meanwhile is replaced by the rename as it stands, never written
    // through, or fails the rename when it is a folder.
    bool knownAbsent = false;
    // The caller flushes the folder once after its last replacement
    // (flushFolder) rather than after each one.
    bool folderFlushedByCaller = false;
};

// Same, for the file `name` inside the folder open at `folderFd`, spelled as
// given: one entry by the name rule of host/Paths.h, which "a..b" passes
// here (anything else refused fails the replacement). Nothing is written
// through a symbolic link: a link, a folder or any other non-regular file
// standing at `name` fails the replacement (ELOOP for a link, EISDIR for a
// folder, EEXIST for the rest), and the link stays as it was. `cause` as
// above.
bool replaceFileInFolderWith(int folderFd, std::string_view name, const std::function<bool(int fd)>& writer,
                             const InFolderReplacement& known = {}, int* cause = nullptr);

// Flushes the folder open at `folderFd`, for a caller whose replacements
// left that to it; false when the flush fails, `cause` why.
bool flushFolder(int folderFd, int* cause = nullptr);

// Removes, in one listing, the temporaries of every target in the folder
// open at `folderFd` that no writer holds.
void removeStaleTemporariesInFolder(int folderFd);

// Creates a temporary of the replacements' scheme beside the file `target`
// (a disk path as it stands), for writers that put its bytes somewhere
// themselves: a new name, never a link followed, open for reading and
// writing and locked while it is open, so that the next call beside the same
// target removes it only once its writer is gone. The leftovers of killed
// writers beside `target` are removed first. The descriptor, or -1 with
// `cause` telling why; `temporary` receives the path. The caller removes the
// temporary, then closes it.
int createTemporaryBeside(std::string_view target, std::string& temporary, int* cause = nullptr);

// How a replacement through a named copy ended.
enum class NamedCopyReplacement { Replaced, CopyNotWritten, NotRenamed };

// Replaces the file `target` (a disk path as it stands) by `bytes` through a
// copy of the fixed name `copyName` (one component) beside it, for files
// whose writer names its copy itself instead of taking a temporary of the
// scheme above: the copy is written whole (a symbolic link there is not
// followed), flushed, read back and compared, and only then renamed over the
// target in one step; the folder is flushed after. `beforeRename`, when
// given, is called with the copy's path once the copy checks out, and false
// stops there (NotRenamed). Every failure removes the copy and leaves the
// target byte for byte; `cause` tells why it failed (EIO for a copy that
// read back other bytes, or a stop by `beforeRename` that named none).
NamedCopyReplacement replaceFileThroughNamedCopy(std::string_view target, std::string_view copyName, std::string_view bytes,
                                                 const std::function<bool(const std::string& copyPath)>& beforeRename = {},
                                                 int* cause = nullptr);

// Writes all of `bytes` to `fd`, in chunks, retrying short writes; it checks
// the fault point below after each chunk. Writers given to
// replaceFileAtomicallyWith write through it.
bool writeAllBytes(int fd, std::string_view bytes);

// The most bytes copyFileReplacing copies of one file: 256 MiB, far beyond
// any skin's file (bitmaps of a few MiB each), so that no file, a sparse one
// of terabytes among them, can fill the disk with its copy.
inline constexpr std::uint64_t kMostCopiedFileBytes = std::uint64_t(256) << 20;

// Copies `source` over `target` through the same temporary-and-rename. A
// source larger than kMostCopiedFileBytes is refused (EFBIG) before anything
// is written, and one that grows past it while it is copied fails the same
// way, its target left as it was.
bool copyFileReplacing(std::string_view source, std::string_view target, int* cause = nullptr);

// The same copy, its target replaced by `replace`, which is handed the
// writer of the source's bytes and answers whether the replacement
// succeeded: for writers that replace their targets in a way of their own
// (host/LinkFreeWrites.h). The source is opened and bounded as above.
bool copyFileReplacingThrough(std::string_view source,
                              const std::function<bool(const std::function<bool(int fd)>& writer)>& replace,
                              int* cause = nullptr);

// The fault point after each chunk the atomic writers write, measured in the
// bytes that have gone to the temporary so far: a failure there fails that
// write, with the errno the trigger set (EIO when it set none).
FaultPoint& atomicWriteFault();

} // namespace host
