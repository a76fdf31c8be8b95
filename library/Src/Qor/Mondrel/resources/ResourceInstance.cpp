// Resource handles: lookup, the held reference and the handle's own lock.
#include "Qor/Mondrel/resources/ResourceInstance.h"

#include "Qor/Mondrel/resources/ResourceDatabase.h"

namespace Qor {

ResourceInstance::ResourceInstance(const ResourceInstance& other)
    : resource(other.resource), database(other.database)
{
    Inc();
    if (!other.locked)
        return;
    // A lock that throws (a damaged file) leaves no copy, so no destructor
    // runs: the reference this copy took goes back here.
    try {
        Lock();
    } catch (...) {
        Dec();
        throw;
    }
}

// Each way of letting go of the resource (destruction, assignment, Init,
// Reset) gives the handle's lock back first. Dropped locked, the resource
// would keep a lock count that nobody can return any more, and a locked
// resource is never moved to the bin, so it would stay loaded to the end.
ResourceInstance::~ResourceInstance()
{
    Unlock();
    Dec();
}

ResourceInstance& ResourceInstance::operator=(const ResourceInstance& other)
{
    if (this == &other)
        return *this;
    // The old resource's lock goes with it (see the destructor); the target
    // starts unlocked on the new one.
    Unlock();
    Resource* old = resource;
    resource = other.resource;
    database = other.database;
    Inc();
    if (old)
        old->ReleaseReference();
    return *this;
}

void ResourceInstance::Take(const ResourceDatabase* db, const std::string& name, int flags)
{
    // Unlocked before the lookup (see the destructor). A handle that went on
    // counting as locked would answer its next Lock with success without
    // locking the new resource, whose data may then not be loaded.
    Unlock();
    Resource* old = resource;
    resource = db && !name.empty() ? db->Get(name, flags) : nullptr;
    database = resource ? db : nullptr;
    // Released afterwards: asking again for the same name finds the old
    // resource still in hand rather than a fresh copy.
    if (old)
        old->ReleaseReference();
}

void ResourceInstance::Init(const ResourceDatabase* db, const std::string& name) { Take(db, name, 0); }

void ResourceInstance::Init(const ResourceDatabase* db, const std::string& name, bool flag)
{
    Take(db, name, flag ? 0 : ResourceDatabase::kIgnored);
}

Resource::Results ResourceInstance::Lock()
{
    if (resource && !locked) {
        Resource::Results result = resource->Lock(database);
        if (result != Resource::RES_OK)
            return result;
        locked = true;
    }
    return locked ? Resource::RES_OK : Resource::RES_LOCK_FAILED;
}

void ResourceInstance::Unlock()
{
    if (resource && locked)
        resource->Unlock();
    locked = false;
}

bool ResourceInstance::IsAvailable() const { return !resource || resource->IsAvailable(); }

void ResourceInstance::Reset()
{
    // Unlocked first (see the destructor); an emptied handle left counting
    // as locked would also answer Lock with success while holding nothing.
    Unlock();
    Dec();
    resource = nullptr;
}

std::string ResourceInstance::GetName() const { return resource ? resource->GetName() : std::string(); }

void ResourceInstance::Inc()
{
    if (resource)
        resource->AddReference();
}

void ResourceInstance::Dec()
{
    if (resource)
        resource->ReleaseReference();
}

} // namespace Qor
