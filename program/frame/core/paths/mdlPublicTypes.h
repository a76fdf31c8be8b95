// The path and text functions that every window of the program shares.
//
// A folder path in the program ends with "/" (host/Paths.h adds and removes
// it). These functions work on UTF-8 texts and treat "/" as the only
// separator: paths that come in from files or callers with "\" are converted
// where they enter, never here. None of them reports a failure: the folder
// functions ignore what they cannot create, and the text functions cannot
// fail. (The picture loader that goes with them, which needs the window
// layer, is pictures/PictureLoading.h.)
#pragma once

#include <string>
#include <string_view>

namespace frame {

// The text after the last "/"; empty when the path holds none or ends with
// one. For a folder path without its trailing "/" this is the folder's name.
std::string GetFileName(std::string_view path);

// The text before the last "/" with one "/" after it ("/a/b" gives "/a/"); a
// path ending in "/" comes back unchanged; empty when it holds no "/".
std::string GetParentFolder(std::string_view path);

// The text before the first `separator`; `text` keeps what follows it.
// Without the separator (or with an empty one) the whole text is returned
// and `text` becomes empty, so a loop over SplitToken always ends.
std::string SplitToken(std::string& text, std::string_view separator);

// Create every missing folder along the path (with or without its trailing
// "/"), reusing folders that exist in another case; failures are ignored.
void MakeFolderPath(std::string path);
// The same for a path rooted at "/".
void MakeFolderTree(std::string path);

// Cuts the text before its first NUL, in place and in the result.
std::string TrimAtNull(std::string& text);

// The text without its first prefix.size() characters; the prefix itself is
// not compared. Turns a path below a base folder into a relative path.
std::string TextAfterPrefix(std::string_view prefix, std::string_view text);

// Always false in the built program: the program folder is the executable's.
bool IsInDevelopmentEnvironment();

} // namespace frame
