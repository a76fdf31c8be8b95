// Paths on disk for code written against a case-insensitive file system.
//
// Inside the project a path uses "/" and a folder path ends with "/". Files
// made on Windows come in any case, so every open, listing, copy, rename and
// delete goes through resolvePath(): the exact path when it exists, else each
// component matched without regard to ASCII case, the first match in byte
// order of the folded names winning. Creation reuses existing case variants:
// asking for World/Custom/Trains/ where world/custom/ exists makes only
// Trains/ inside world/custom/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// "\" becomes "/". Applied to every path that enters from a file or a caller.
std::string normalizeSeparators(std::string_view path);

// The existing file or folder that `path` names, matched component by
// component without regard to case (a component with more after it, or with
// a trailing "/", matches folders only); nullopt when some component has no
// match.
// A trailing "/" is kept. Relative paths resolve against the working folder.
// A path holding a NUL byte names nothing (the system would read it only up
// to the NUL, another file).
std::optional<std::string> resolvePath(std::string_view path);

// The path to create `path` at: every leading component that exists in some
// case is replaced by its spelling on disk; the rest stay as given. The file
// itself is not created. A path holding a NUL byte gives the empty text,
// which no file operation opens.
std::string resolveForCreate(std::string_view path);

// True only when nothing at all stands at `path` in any case: no file, no
// folder, not even a broken or looping link, so that creating a file there
// loses nothing. False too when the lookup fails for another reason than a
// missing name.
bool nothingAt(std::string_view path);

// True when `path`, as spelled, names a symbolic link itself (the link is
// not followed, nor the path resolved).
bool isSymlinkItself(std::string_view path);

// What tells one file or folder on disk from every other, however a path
// to it is spelled and whatever links lead to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` names, found as resolvePath finds it (links
// followed); nullopt when nothing stands there.
std::optional<FileIdentity> identityOf(std::string_view path);

// Makes every missing folder of `folderPath` (reusing existing case variants);
// true when the folder exists afterwards. `madeLast`, when given, tells
// whether this call made the folder itself, its last step; `onDisk`, when
// given, receives the folder's path as spelled on disk when true; `cause`,
// when given, why it failed (host/Cause.h).
bool createFolders(std::string_view folderPath, bool* madeLast = nullptr, std::string* onDisk = nullptr,
                   int* cause = nullptr);

// What keeps a text that came from outside (a package entry, a name typed by
// a user, an option) from naming one entry inside a folder and nothing
// else, tested in this order: it is empty; it holds a separator ("/", "\\"
// or ":") or a control character (below 0x20, and 0x7F; NUL included); it
// is made only of dots, two or more (".." and the like); it holds ".."
// among other characters. "." alone passes: a caller that joins the name
// to a folder as it stands refuses it on top of this test, as it refuses
// whatever else its own names may not be.
enum class FileNameFault { None, Empty, Separator, ControlCharacter, ParentFolder, DoubleDot };
FileNameFault fileNameFault(std::string_view name);

// True for a name with no fault at all.
inline bool isSafeFileName(std::string_view name) { return fileNameFault(name) == FileNameFault::None; }

// True for a name that starts with "." (the only meaning of "hidden" here).
bool isHiddenName(std::string_view name);

// The last component of a path ("a/b/c.txt" -> "c.txt"; "a/b/" -> "b").
std::string fileNameOf(std::string_view path);

// The folder part with its trailing "/" ("a/b/c.txt" -> "a/b/"; "c" -> "").
std::string parentFolderOf(std::string_view path);

// `folder` joined with `name`, putting exactly one "/" between them.
std::string joinPath(std::string_view folder, std::string_view name);

// `name` added to `folder` as the caller wrote it: a "/" between them unless
// `folder` is empty or already ends with "/" or "\"; nothing is trimmed or
// rewritten, so a message that shows the path shows the caller's spelling.
std::string addToPath(std::string_view folder, std::string_view name);

// True for "/" and "\", the folder marks of either system.
constexpr bool isSeparator(char c) { return c == '/' || c == '\\'; }

// True when `path` ends with "/" or "\".
bool endsWithSeparator(std::string_view path);

// `path` with "/" appended unless it already ends with one; "" gives "/".
std::string withTrailingSlash(std::string_view path);

// As withTrailingSlash, except that "" stays "": an empty path names no
// folder, so none is made up for it.
std::string withTrailingSlashUnlessEmpty(std::string_view path);

// The folder path as the project writes it: "\" made "/" and a trailing "/"
// ensured ("" gives "/").
std::string asFolderPath(std::string_view path);

// `path` without the "/" characters at its end; a path of "/" only keeps one,
// the root ("a//" -> "a", "/" -> "/", "" -> "").
std::string withoutTrailingSlashes(std::string_view path);

// `path` without its last character when that is "/", one only ("a//" ->
// "a/", "/" -> "").
std::string withoutLastSlash(std::string_view path);

} // namespace host
