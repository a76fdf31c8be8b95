// Where a resource meets the database that owns it: the owner's name, the
// last external release of a resource the bin gave up while it was held, the
// resource going inactive (into the bin through its database), its deletion,
// which takes it out of its database's table, and the bin's destruction of a
// resource whose expiry it claimed.
#include "Qor/Mondrel/resources/Resource.h"

#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"

namespace Qor {

const std::string& Resource::GetOwnerName() const
{
    static const std::string empty;
    const ResourceDatabase* db = GetOwner();
    return db ? db->GetName() : empty;
}

bool Resource::ReleaseReference()
{
    if (references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    const ResourceDatabase* db = GetOwner();
    if (db) {
        Touch();
        // A resource the bin gave up while it was held has no other way out.
        if (GetStatus() == Status::Delete && ClaimDeletion()) {
            db->Remove(this);
            InternalReleaseReference();
        }
        return true;
    }
    return InternalReleaseReference();
}

void Resource::Inactive()
{
    totalActive.fetch_sub(1);
    Status s = GetStatus();
    if (s == Status::None || s == Status::Ready || s == Status::Invalid)
        return;
    ResourceSystemLink* rs = GetRS();
    if ((s == Status::Cached || s == Status::Loading) && rs)
        rs->PullLoad(*this);
    s = GetStatus();
    if (s == Status::Loaded) {
        if (rs)
            rs->RemoveLoadComplete(*this);
        SetStatus(Status::Available);
    } else if (s != Status::Available && s != Status::Inactive && s != Status::Invalid) {
        SetStatus(Status::Ready);
    }
    if (GetStatus() == Status::Available)
        if (const ResourceDatabase* db = GetOwner())
            db->Inactive(this);
}

void Resource::DeleteThis()
{
    const ResourceTypeBase* remembered = type;
    type = nullptr;
    RemoveRedirs();
    if (const ResourceDatabase* db = GetOwner())
        db->Remove(this);
    if (ResourceSystemLink* rs = GetRS()) {
        rs->RemoveLoadComplete(*this);
        rs->UncountResource(*this);
        if (IsCounted())
            rs->UncountLoaded(*this);
    }
    delete this;
    if (remembered)
        remembered->ReleaseReference();
}

void ResourceBin::Destroy(Resource* resource)
{
    if (const ResourceDatabase* db = resource->GetOwner())
        db->Remove(resource);
    resource->InternalReleaseReference();
}

} // namespace Qor
