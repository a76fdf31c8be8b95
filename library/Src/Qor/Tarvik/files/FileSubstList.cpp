// The list of substitutions, ordered by name node, and its lock.
#include "Qor/Tarvik/files/FileSubstList.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/FileSubstitute.h"
#include "Qor/Tarvik/memory/UntilUnload.h"

#include <cstring>
#include <functional>

namespace Qor {

namespace {

// Orders by node address; std::less gives a total order even for unrelated pointers, and equal
// names share a node, so neither sorts before the other.
bool before(const PString& a, const PString& b)
{
    return std::less<const void*>()(a.GetNode(), b.GetNode());
}

} // namespace

CriticalSection& FileSubstList::Lock()
{
    static UntilUnload<CriticalSection> lock("FileSubstitution");
    return *lock;
}

// Statics are destroyed in reverse order of construction, so the lock outlives the list.
FileSubstList::FileSubstList()
{
    // Made first, so destroyed after the list.
    Lock();
}

FileSubstList::~FileSubstList()
{
    SingleLock hold(&Lock(), true);
    while (first) {
        FileSubstitute* doomed = first;
        first = first->next;
        delete doomed;
    }
}

FileSubstList& FileSubstList::Instance()
{
    static UntilUnload<FileSubstList> list;
    return *list;
}

FileSubstitute* FileSubstList::Find(const PString& name)
{
    // The list is ordered, so the scan stops as soon as `name` sorts before the current entry.
    for (FileSubstitute* at = Instance().first; at && !before(name, at->Name()); at = at->next)
        if (at->Name() == name)
            return at;
    return nullptr;
}

FileSubstitute* FileSubstList::FindOrCreate(const PString& name)
{
    SingleLock hold(&Lock(), true);
    FileSubstitute** place = &Instance().first;
    // Stops at the first entry not before `name`; inserting there keeps the order.
    while (*place && before((*place)->Name(), name))
        place = &(*place)->next;
    if (*place && (*place)->Name() == name)
        return *place;
    auto* made = new FileSubstitute(name);
    made->next = *place;
    *place = made;
    return made;
}

void FileSubstList::Remove(const PString& name)
{
    SingleLock hold(&Lock(), true);
    FileSubstitute** place = &Instance().first;
    while (*place && (*place)->Name() != name)
        place = &(*place)->next;
    if (!*place) {
        FileEx failure(__FILE__, __LINE__);
        failure.SetReasonf("Subst(%s) Closing non-existant subst?", name.Text() ? name.Text() : "");
        throw failure;
    }
    // Every substitution, the doomed one included, lets go of links to it before it is deleted.
    for (FileSubstitute* at = Instance().first; at; at = at->next)
        at->ReleaseLinks(name);
    FileSubstitute* doomed = *place;
    *place = doomed->next;
    delete doomed;
}

// "data:/cars/x.txt" gives "data" with inner "cars/x.txt"; ":x" or a path without ':' gives the
// null name with inner the whole path.
PString FileSubstList::SplitPath(const char* path, const char*& inner)
{
    inner = path;
    const char* colon = path ? std::strchr(path, ':') : nullptr;
    if (!colon || colon == path)
        return PString();
    inner = colon + 1;
    if (*inner == '/' || *inner == '\\')
        ++inner;
    return PString(path, unsigned(colon - path));
}

} // namespace Qor
