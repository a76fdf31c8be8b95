// Qor::File::FolderScope: while one lives on a thread, files opened for
// reading on that thread whose disk path lies inside its folder are opened
// relative to a descriptor of that folder, taken when the scope was made, so
// the system walks only the rest of the path instead of the whole of it for
// every file.
//
// What is opened is what the full path names: the folder is absolute, its
// descriptor was taken by the same text as spelled, and a rest that could
// leave it by itself (empty or beginning with "/") is never used. A file
// the descriptor does not open takes the ordinary road (the path as spelled,
// then the resolver), so a miss answers as it always did. The one difference
// is a race: a folder renamed or replaced while the scope lives is still
// read where it was. Scopes nest; the innermost is asked.
#pragma once

#include "Qor/Tarvik/files/FileClass.h"

#include <cstddef>

namespace Qor {

class QOR_API File::FolderScope {
public:
    // `folder` is a disk folder ending in "/" (or "\"); a relative, missing
    // or too long one makes a scope that changes nothing.
    explicit FolderScope(const char* folder);
    ~FolderScope();
    FolderScope(const FolderScope&) = delete;
    FolderScope& operator=(const FolderScope&) = delete;

    // The innermost scope of this thread's descriptor when `path` (with
    // "/" separators, `length` bytes) lies inside its folder, with `rest`
    // pointing at what follows the folder; else -1.
    static int Inside(const char* path, std::size_t length, const char*& rest);

private:
    char folder_[kNameSize] = {};
    std::size_t length_ = 0;
    int descriptor_ = -1;
    FolderScope* outer_ = nullptr;
};

} // namespace Qor
