// The logo library: the bitmaps of the program's "logos/" folder, named by
// their file name up to its first ".". A logo name is only ever a name: one
// with a separator, "..", a control character, or nothing at all is refused
// before any path is made of it, so reading, adding and deleting stay inside
// the folder. The tree groups numbered or lettered variants ("Star 1",
// "Star 2") under one node; node keys are unique, so a later logo whose key
// is taken is not listed. Logo bitmaps are outside data: each is decoded at
// most once per path (the cache forgets a path when the library changes it)
// and refused with a reason when it is truncated, empty or too large.
#pragma once

#include "host/Image.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace document {

// Empty when `name` may name a logo; else why not.
std::string logoNameProblem(std::string_view name);
inline bool isSafeLogoName(std::string_view name) { return logoNameProblem(name).empty(); }

// The logo name of a file name: up to its first ".".
std::string logoNameOfFile(std::string_view fileName);
// A variant ends in a digit or in one of the lower-case letters a to d.
bool isLogoVariant(std::string_view name);
// The group of a variant: the name up to its last blank, or the whole name.
std::string logoGroupName(std::string_view name);

struct LogoNode {
    std::string text;  // also the node's key
    bool group = false; // icon "picturemain"; else "picture"
    std::vector<LogoNode> children; // sorted by text
};

// The tree of a folder's file names, in the order given.
std::vector<LogoNode> buildLogoTree(const std::vector<std::string>& fileNames);

// The "*.bmp" files of the folder (hidden ones too), in listing order.
std::vector<std::string> listLogoFiles(const std::string& logoFolder);

// The file of a logo in the folder (found without regard to case, else the
// path it would have); empty for a refused name.
std::string logoFilePath(const std::string& logoFolder, std::string_view logoName);

struct DecodedLogo {
    std::shared_ptr<const host::Image> image; // null when refused
    std::string error;
};

// Checks a decoded logo as outside data: no pixels or a side over the limit
// are refused.
std::string logoImageProblem(const host::Image& image);

class LogoCache {
public:
    // The decoded logo of that file, read at the first request only.
    const DecodedLogo& get(const std::string& path);
    void forget(const std::string& path);
    void clear() { entries_.clear(); }
    // How many files were decoded so far (tests).
    int decodes() const { return decodes_; }

private:
    std::map<std::string, DecodedLogo> entries_;
    int decodes_ = 0;
};

// Copies a bitmap into the folder under its own file name: refused (with the
// reason in `error`) when the name is not a logo name or the file is not a
// usable bitmap. A file that is already the library's own is left as it is;
// any other copy goes through a temporary and a rename. Answers the logo's
// name, or nothing.
std::optional<std::string> addLogoFile(const std::string& source, const std::string& logoFolder, LogoCache& cache,
                                       std::string& error);

// Removes the logo's file from the folder; false for a refused name or a
// file that could not be removed.
bool deleteLogoFile(const std::string& logoFolder, std::string_view logoName, LogoCache& cache);

} // namespace document
