// The lines of an asset's "config.txt" that the program reads itself: the
// "kuid", "username" and "name" lines, without the content library. The
// lookups of skin projects and base skins depend on exactly these rules, so
// they stay as the system gives them:
//   - the file is "config.txt" in the folder, matched without regard to case;
//     a hidden file does not count;
//   - a line matches the tags "username" and "name" when the line, trimmed
//     of blanks (not tabs) and lower-cased, begins with the tag name; its
//     value is the trimmed line without as many leading characters as the
//     name has, trimmed again, so tabs between name and value stay at the
//     value's front, and quotes stay;
//   - the "kuid" line is the first that frame/core/assetconfig takes for a
//     kuid line, with the value it gives (tabs at its front stay there too).
// The save checks its own edit of a tag by the tag's line itself, by the
// rule of frame/core/assetconfig, not by the display name's prefix.
// Lines are cut by host::takeLine. A file with the UTF-8 byte order mark is
// UTF-8; any other is Windows-1252. Values come back in UTF-8. A file is
// read only as far as the answer needs, and one larger than
// frame::kMostConfigBytes (16 MiB) is not read at all: it counts as no
// "config.txt".
#pragma once

#include "frame/core/assetconfig/ConfigKuidLine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skinprojects {

// The lines of `folder`'s "config.txt" (UTF-8), or nullopt without one.
std::optional<std::vector<std::string>> ReadConfigLines(const std::string& folder);

// `GetKuidFromDirectory`: the value of the first kuid line; empty when none
// is or there is no file. `folder` with or without "/".
std::string GetKuidFromDirectory(const std::string& folder);

// `GetUserNameFromDirectory`: the first "username" value, else the last
// "name" value, else empty.
std::string GetUserNameFromDirectory(const std::string& folder);

// The value of the last line of the tag `name` (lower case) itself, as
// frame::tagLineValue reads a line: a longer name ("username-de",
// "usernames") is another tag, and a line inside a block is none. The last
// line, as the library's reader takes the last of a name given twice, and
// as the library's edit appends the tag it sets. Empty when there is none
// or no file.
std::string GetTagFromDirectory(const std::string& folder, std::string_view name);

// `FindDirectoryWithKuid`: the first subfolder (name order, with "/") of
// `folder` whose KUID text is exactly `kuid`; then, when `searchTrain`, the
// first subfolder's "train/" whose KUID text is. Empty when none is.
std::string FindDirectoryWithKuid(const std::string& folder, const std::string& kuid, bool searchTrain);

// The form in which two KUID texts are compared (the one rule of
// frame/core/assetconfig).
using frame::KuidTextCore;

// One asset folder found by `AddFolderKuids`' scan.
struct FolderAsset {
    std::string path;     // with a trailing "/"
    std::string Kuid;
    std::string UserName;
};

// The assets of `AddFolderKuids` for one folder, in the order it registers
// them: each direct subfolder S in name order, first S/ then S/train/, when
// its "config.txt" gives a KUID text. Nothing when the folder is missing.
std::vector<FolderAsset> ScanFolderKuids(const std::string& folder);

// The folders the cache is filled from, in scan order.
std::vector<std::string> FolderKuidSources(const std::string& AppPath, const std::string& TrainsPath);

} // namespace skinprojects
