// Qor::FileSubLink, the link layer: reads, writes, existence and searches
// pass on to the whole of another substitution, its target.
//
// Invariants: the target is a live substitution or none; removing the
// target releases every link to it (under the substitution lock) before it
// is destroyed, so a link never reaches a destroyed substitution. A file
// opened through a link records the target's layer that opened it, so the
// link never closes a file. Links that lead round in a circle end the walk
// after a fixed depth instead of recursing without end.
#pragma once

#include "Qor/Tarvik/files/FileSub.h"

namespace Qor {

class FileSubstitute;

class QOR_API FileSubLink : public FileSub {
public:
    explicit FileSubLink(FileSubstitute* target) : target(target) {}

    void ReleaseLink(const PString& name) override;
    bool IsReadOnly() const override { return false; }
    bool IsOpen() const override { return target != nullptr; }
    bool IsKind(int kind) const override { return kind == KindLink; }
    bool OpenWrite(File& file, const char* name, int flags, int permission) override;
    bool OpenRead(File& file, const char* name, int flags, int permission) override;
    bool Exists(PString& substName, const char* name) override;
    void AddToFind(File::Find& find) override;

    FileSubstitute* Target() const { return target; }

private:
    FileSubstitute* target;
};

} // namespace Qor
