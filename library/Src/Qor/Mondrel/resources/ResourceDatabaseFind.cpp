// The search over a resource database's files and the database's own
// search handle.
#include "Qor/Mondrel/resources/ResourceDatabaseFind.h"

#include "Qor/Tarvik/text/PString.h"

namespace Qor {

// Returns a new handle that the caller owns; Find::Close deletes it.
ResourceDatabase::SearchHandle* ResourceDatabase::GetSearchHandle() const { return new RDBSearchHandle; }

bool ResourceDatabase::RDBSearchHandle::Open(const char* pattern, const ResourceDatabase* database)
{
    if (!database || !pattern)
        return false;
    return File::Find::Open(pattern, PString(database->GetName().c_str()));
}

bool ResourceDatabase::Find::Open(const char* pattern, const ResourceDatabase* database)
{
    // Any handle from an earlier search is deleted first, so reopening a Find does not leave it
    // behind.
    Close();
    if (!database)
        return false;
    handle = database->GetSearchHandle();
    if (!handle)
        return false;
    // A throwing search leaves the handle here; Close or the destructor
    // deletes it.
    if (handle->Open(pattern, database)) {
        // The match is copied into Find's own entry, so it outlasts the handle; the copy is
        // skipped when the handle answers that entry itself.
        if (const File::Entry* found = handle->GetEntry(); found && found != &entry)
            entry = *found;
        return true;
    }
    // A failed open deletes the handle at once, so IsOpen answers false afterwards.
    Close();
    return false;
}

bool ResourceDatabase::Find::Next()
{
    if (!handle || !handle->Next())
        return false;
    if (const File::Entry* found = handle->GetEntry(); found && found != &entry)
        entry = *found;
    return true;
}

const File::Entry& ResourceDatabase::Find::GetEntry() const
{
    if (handle)
        if (const File::Entry* found = handle->GetEntry())
            return *found;
    // With no handle, or none answering an entry, this gives the last match copied in.
    return entry;
}

void ResourceDatabase::Find::Close()
{
    if (!handle)
        return;
    handle->Close();
    delete handle;
    handle = nullptr;
}

} // namespace Qor
