// Qor::FileSubstitute, one named substitution: an ordered chain of layers
// (folders, archives, links) asked in turn on behalf of a path such as
// data:cars/x.txt.
//
// Invariants: the chain holds the most recently added folder or archive
// layer first and the links last, in the order they were added; `count` is
// its length. The chain is changed and walked only under the substitution
// lock (FileSubstList::Lock); each walk takes the lock itself, so a link
// walking its target's chain re-enters the same recursive lock.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"
#include "Qor/Tarvik/text/PString.h"

namespace Qor {

class FileSub;

class QOR_API FileSubstitute {
public:
    explicit FileSubstitute(const PString& name) : name(name) {}
    // Destroys every layer (an archive layer closes its archive); a layer
    // with files still open is retired until they close. Called under the
    // substitution lock.
    ~FileSubstitute();
    FileSubstitute(const FileSubstitute&) = delete;
    FileSubstitute& operator=(const FileSubstitute&) = delete;

    const PString& Name() const { return name; }
    unsigned Count() const { return count; }
    // The files opened through the layers and not yet closed.
    long OpenFiles() const;

    // Takes ownership of the layer.
    void AddFront(FileSub* layer);
    void AddBack(FileSub* layer);
    // Every layer lets go of links to the substitution `removed`.
    void ReleaseLinks(const PString& removed);
    // True when some layer's target is `text` exactly.
    bool HasTarget(const char* text) const;

    // The walks over the layers. `name` is the path within the substitution.
    bool OpenRead(File& file, const char* name, int flags, int permission);
    bool OpenWrite(File& file, const char* name, int flags, int permission);
    // Sets `substName` to the name of the substitution whose layer holds
    // the file; leaves it as it was when none does.
    File::Result Exists(PString& substName, const char* name);
    bool Unlink(const char* name);
    bool Rename(const char* from, const char* to);
    bool Md(const char* name);
    bool TrueName(char* path);
    bool GetStamp(File::Time& stamp, const char* name);
    void SetReadonly(const char* name, bool readOnly);
    void AddToFind(File::Find& find);

    FileSubstitute* next = nullptr;

    QOR_ALLOCATED_CLASS

private:
    ISingleListNode* layers = nullptr;
    unsigned count = 0;
    PString name;
};

} // namespace Qor
