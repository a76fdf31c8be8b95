// Qor::FileSubstList: the process-wide list of named substitutions and the
// substitution lock that guards it, every layer chain and every walk.
//
// Invariants: the list is ordered by the address of the pooled name node
// (equal names share one node, so a name is found by identity); a name
// appears at most once. The lock is made before the list and outlives it.
// Both are held by a Qor::UntilUnload: at the library's unload the list
// destroys every substitution with its layers, and at the process's exit
// both stand to the end, for the threads still inside a file call.
#pragma once

#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/threads/CriticalSection.h"
#include "Qor/Tarvik/threads/SingleLock.h"

namespace Qor {

class FileSubstitute;
template <class T>
class UntilUnload;

class FileSubstList {
public:
    // The substitution lock (recursive: a walk through a link re-enters it).
    static CriticalSection& Lock();

    // The caller holds the lock for these and for as long as it uses the
    // substitution they give.
    static FileSubstitute* Find(const PString& name);
    static FileSubstitute* FindOrCreate(const PString& name);
    // Releases every link to the substitution, then destroys it; throws
    // Qor::FileEx when there is none of that name.
    static void Remove(const PString& name);

    // Runs walk(substitution) under the lock when `name` names one; false
    // when it names none.
    template <class Walk>
    static bool Through(const PString& name, Walk&& walk)
    {
        if (name.IsNull())
            return false;
        SingleLock hold(&Lock(), true);
        FileSubstitute* found = Find(name);
        if (!found)
            return false;
        walk(*found);
        return true;
    }

    // Splits a path into the substitution name before its first ':' (at
    // least one character) and the name within it after one leading
    // separator; the null name when the path has no such prefix.
    static PString SplitPath(const char* path, const char*& inner);

private:
    friend class UntilUnload<FileSubstList>;
    FileSubstList();
    ~FileSubstList();
    static FileSubstList& Instance();

    FileSubstitute* first = nullptr;
};

} // namespace Qor
