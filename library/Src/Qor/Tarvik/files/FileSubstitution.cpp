// Where the file layer meets named substitutions: the static members that
// add and remove substitutions, the lookup of a path's substitution, and
// the open of a file through a substitution's layers.
//
// A name before ':' that no substitution bears is no substitution: the path
// is a disk path, ':' included. Every lookup and the walk that follows it
// are one hold of the substitution lock, so a substitution removed by
// another thread is never walked half-destroyed.
#include "Qor/Tarvik/files/File.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/FileSub.h"
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/files/FileSubLink.h"
#include "Qor/Tarvik/files/FileSubPath.h"
#include "Qor/Tarvik/files/FileSubstList.h"
#include "Qor/Tarvik/files/FileSubstitute.h"

#include "host/Paths.h"

#include <cstring>

namespace Qor {

namespace {

// Opens or creates the archive; a writable archive that cannot be created
// throws, and the substitution keeps what it held.
FileSub* makeArchiveLayer(const char* target, bool readOnly) { return new FileSubArchive(target, readOnly); }

FileSub* makeLayer(const char* target, bool readOnly)
{
    if (!host::endsWithSeparator(target))
        return makeArchiveLayer(target, readOnly);
    if (std::strlen(target) >= File::kNameSize)
        return nullptr;
    return new FileSubPath(target, readOnly);
}

const char* textOf(const PString& name) { return name.Text() ? name.Text() : ""; }

} // namespace

FileSubstitute* File::Path::GetSubst(const char* text)
{
    const char* inner;
    PString name = FileSubstList::SplitPath(text, inner);
    FileSubstitute* found = nullptr;
    FileSubstList::Through(name, [&](FileSubstitute& s) { found = &s; });
    return found;
}

bool File::OpenThroughSubstitute(const PString& subst, const char* name, int flags, Result& result)
{
    if (name && (*name == '/' || *name == '\\'))
        ++name;
    const bool reading = ReadBits() != 0 || WriteBits() == 0;
    return FileSubstList::Through(subst, [&](FileSubstitute& s) {
        substitution_ = &s;
        // Reads look in the layers that hold files; a write alone goes to
        // the first writable layer, which makes its folder when missing.
        bool opened = reading ? s.OpenRead(*this, name, flags, 0666) : s.OpenWrite(*this, name, flags, 0666);
        result = opened ? RES_OK : RES_FILENOTFOUND;
    });
}

void File::Subst(const PString& name, const char* target, bool readOnly)
{
    if (name.Length() == 0)
        return;
    if (!target) {
        SingleLock hold(&FileSubstList::Lock(), true);
        if (FileSubstList::Find(name))
            FileSubstList::Remove(name);
        return;
    }
    if (!*target)
        return;
    {
        SingleLock hold(&FileSubstList::Lock(), true);
        FileSubstList::FindOrCreate(name);
    }
    // The layer looks at its folder or archive outside the lock.
    FileSub* layer = makeLayer(target, readOnly);
    if (!layer)
        return;
    SingleLock hold(&FileSubstList::Lock(), true);
    FileSubstList::FindOrCreate(name)->AddFront(layer);
}

void File::SubstLink(const PString& name, const PString& other)
{
    SingleLock hold(&FileSubstList::Lock(), true);
    FileSubstitute* target = other.IsNull() ? nullptr : FileSubstList::Find(other);
    if (!target) {
        FileEx failure(__FILE__, __LINE__);
        failure.SetReasonf("SubstLink(%s,%s) Other subst (%s) not found", textOf(name), textOf(other),
                           textOf(other));
        throw failure;
    }
    if (name.Length() == 0)
        return;
    FileSubstList::FindOrCreate(name)->AddBack(new FileSubLink(target));
}

File::Result File::SubstExists(const PString& name)
{
    return FileSubstList::Through(name, [](FileSubstitute&) {}) ? RES_OK : RES_SUBSTNOTFOUND;
}

} // namespace Qor
