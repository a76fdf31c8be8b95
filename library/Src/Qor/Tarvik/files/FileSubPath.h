// Qor::FileSubPath, the folder layer of a substitution: names within the
// substitution are files under one disk folder.
//
// Invariants: the folder text ends in a separator and is kept as given (the
// disk sees it through the host resolver); a name never leaves the folder:
// one with a ".." component, or one that is still absolute after its one
// leading separator is dropped, is refused by every operation. The layer is
// open when its folder existed when it was made, or once a write made it;
// that flag is written under the substitution lock.
#pragma once

#include "Qor/Tarvik/files/FileSub.h"

#include <string>

namespace Qor {

class QOR_API FileSubPath : public FileSub {
public:
    // `folder` ends in '\' or '/' and fits 259 bytes.
    FileSubPath(const char* folder, bool readOnly);

    bool IsReadOnly() const override { return readOnly; }
    bool IsOpen() const override { return open; }
    bool IsKind(int kind) const override { return kind == KindFolder; }
    bool OpenWrite(File& file, const char* name, int flags, int permission) override;
    bool OpenRead(File& file, const char* name, int flags, int permission) override;
    File::Result CloseFile(File& file) override;
    bool Exists(PString& substName, const char* name) override;
    bool Unlink(const char* name) override;
    bool Rename(const char* from, const char* to) override;
    bool Md(const char* name) override;
    bool TrueName(char* path) override;
    bool GetStamp(File::Time& stamp, const char* name) override;
    void SetReadonly(const char* name, bool readOnly) override;
    void AddToFind(File::Find& find) override;
    bool IsTarget(const char* text) const override;

    const char* Folder() const { return folder; }
    // A name that stays inside a folder: no ".." component, and no second
    // leading separator behind the one a join drops.
    static bool StaysInside(const char* name);

private:
    // The disk path of `name` in the folder; false for a name that would
    // leave it or a path that does not fit.
    bool MemberPath(const char* name, File::Path& path) const;

    char folder[File::kNameSize] = {};
    bool readOnly;
    bool open;
};

} // namespace Qor
