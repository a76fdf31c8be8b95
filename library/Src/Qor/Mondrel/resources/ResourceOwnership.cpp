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
    // Once the external count reaches 0, a bin pass or a removal on another
    // thread may give the resource up and delete it at once. The releasing
    // thread therefore holds an internal reference of its own across the
    // release and what it reads afterwards (owner, status, touch time), and
    // whoever drops the last internal reference deletes the resource, this
    // thread included: without that hold the release would read and write a
    // resource that another thread had already deleted. A release that
    // leaves the count above 0 reads nothing afterwards and needs no hold.
    for (int count = references.load(std::memory_order_seq_cst); count > 1;)
        if (references.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst))
            return false;
    InternalAddReference();
    if (references.fetch_sub(1, std::memory_order_seq_cst) != 1) {
        InternalReleaseReference();
        return false;
    }
    // A lookup on another thread may have found the resource in its table
    // and taken a new reference between the drop above and the read of the
    // owner below, and a removal may have cleared the owner after that: the
    // count is read again once the owner is read. Claiming on the drop alone
    // would delete a resource that the lookup's caller still holds. Once the
    // owner is cleared no lookup finds the resource, so a count of 0 read
    // after that stays 0.
    const ResourceDatabase* db = GetOwner();
    if (db) {
        Touch();
        // A resource the bin gave up while it was held has no other way out.
        if (GetStatus() == Status::Delete && ClaimUnheld()) {
            db->Remove(this);
            InternalReleaseReference();
        }
    } else if (ClaimUnheld()) {
        // Free-standing, or taken out of its database while it was held:
        // the reference its maker or its database kept goes now, unless a
        // removal that saw no holder dropped it already.
        InternalReleaseReference();
    }
    const bool deleted = InternalReleaseReference();
    return db || deleted;
}

bool Resource::ClaimUnheld()
{
    // A lookup in another database reaches the resource through a redirect
    // under that database's lock, not its owner's: reading the count while a
    // redirect still stands would let such a lookup take a reference after
    // the read, and the deletion claimed on it would free a resource that
    // the lookup's caller holds. Once the redirects are gone (each under its
    // database's lock), a count of 0 stays 0. One that is in no table any
    // more leads no lookup here and goes with the resource.
    DropEnteredRedirs();
    return GetReferenceCount() == 0 && ClaimDeletion();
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
    // The load-complete list holds a reference on what it names, so a
    // resource deleted here lies on no list.
    if (ResourceSystemLink* rs = GetRS()) {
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
