// Where a resource meets the database that owns it: the owner's name, the
// last external release, the resource going inactive (into the bin through
// its database), its deletion, which takes it out of its database's table,
// and the bin's destruction of a resource it expired.
#include "Qor/Mondrel/resources/Resource.h"

#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"

#include <cassert>

namespace Qor {

const std::string& Resource::GetOwnerName() const
{
    static const std::string empty;
    const ResourceDatabase* db = GetOwner();
    return db ? db->GetName() : empty;
}

bool Resource::ReleaseReference()
{
    // A release that decides nothing drops the count without the state
    // lock (rule 2): one that leaves another holder, and the last one of a
    // resource that stands in its database and is not marked for deletion,
    // which stays there unreferenced, touched. The word's mark, set under
    // the lock by the step that clears the owner or sets Delete before that
    // step reads the count, sends the last release to the lock. The caller
    // holds the resource until its own drop and reads nothing of it after;
    // the release order hands what it did with it on to the step that finds
    // the count at 0.
    for (int word = references.load(std::memory_order_relaxed);;) {
        if ((word & kReferenceCount) > 1) {
            if (references.compare_exchange_weak(word, word - 1, std::memory_order_release,
                                                 std::memory_order_relaxed))
                return false;
        } else if (word == 1) {
            Touch();
            if (references.compare_exchange_weak(word, 0, std::memory_order_release, std::memory_order_relaxed))
                return true;
        } else {
            break;
        }
    }
    bool unheld = false, given = false;
    const ResourceDatabase* db;
    {
        ResourceStateLock state;
        if ((references.fetch_sub(1, std::memory_order_acq_rel) & kReferenceCount) != 1)
            return false;
        // At 0 a resource in its database stays there, unless it was marked
        // for deletion meanwhile (which no lookup takes): then it goes as
        // the bin's pass would have taken it. A free-standing one, or one
        // that left its database while it was held, lets go of the reference
        // its maker or its database kept.
        db = GetOwner();
        if (db) {
            Touch();
            given = GetStatus() == Status::Delete;
            if (given)
                Hold();
        } else {
            ReleaseMaker();
            unheld = LetGoIfUnheld();
        }
    }
    if (given)
        Discard();
    if (unheld)
        DeleteThis();
    return db || unheld;
}

void Resource::Inactive()
{
    totalActive.fetch_sub(1);
    ResourceStateLock state;
    Status s = GetStatus();
    if (s == Status::None || s == Status::Ready || s == Status::Invalid)
        return;
    ResourceSystemLink* rs = GetRS();
    while ((s == Status::Cached || s == Status::Loading) && rs && rs->PullLoad(*this, state))
        s = GetStatus(); // waited for the loader: looked at again
    s = GetStatus();
    if (s == Status::Loaded) {
        if (rs)
            rs->TakeOffLoadComplete(*this);
        status.store(Status::Available, std::memory_order_release);
    } else if (s != Status::Available && s != Status::Inactive && s != Status::Invalid) {
        status.store(Status::Ready, std::memory_order_release);
    }
    // Its owner stays alive while it names the resource under this lock
    // (a database's teardown clears the owners of its resources under it).
    if (GetStatus() == Status::Available)
        if (const ResourceDatabase* db = GetOwner())
            db->Inactive(this);
}

void Resource::DeleteThis()
{
    // Called without any lock, by the step that found nothing holding the
    // resource (or by its last internal release).
    assert(!ResourceStateLock::Held());
    const ResourceTypeBase* remembered = type;
    type = nullptr;
    RemoveRedirs();
    LeaveOwner();
    if (ResourceSystemLink* rs = GetRS()) {
        rs->UncountResource(*this);
        if (IsCounted())
            rs->UncountLoaded(*this);
    }
    delete this;
    if (remembered)
        remembered->ReleaseReference();
}

void Resource::LeaveOwner()
{
    // Out of its table under its database's lock; the database is pinned
    // from the read of the owner, under the state lock, until then.
    const ResourceDatabase* db;
    {
        ResourceStateLock state;
        db = ResourceDatabase::Pin(*this);
    }
    if (db) {
        db->Remove(this);
        db->Unpin();
    }
}

void Resource::Discard()
{
    LeaveOwner();
    bool unheld;
    {
        ResourceStateLock state;
        ReleaseMaker();
        unheld = UnholdIsLast();
    }
    if (unheld)
        DeleteThis();
}

void ResourceBin::Destroy(Resource* resource) { resource->Discard(); }

} // namespace Qor
