// Resource handles: lookup, the held reference and the handle's own lock.
#include "Qor/Mondrel/resources/ResourceInstance.h"

#include "Qor/Mondrel/resources/ResourceDatabase.h"

namespace Qor {

ResourceInstance::ResourceInstance(const ResourceInstance& other)
    : resource(other.resource), database(other.database)
{
    Inc();
    if (other.locked)
        Lock();
}

ResourceInstance::~ResourceInstance()
{
    Unlock();
    Dec();
}

ResourceInstance& ResourceInstance::operator=(const ResourceInstance& other)
{
    if (this == &other)
        return *this;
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
