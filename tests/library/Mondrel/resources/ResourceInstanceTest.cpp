// Resource handles: idempotent locking, copies and assignment, comparison,
// and handles that give their lock back before they let a resource go.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceInstance.h"

#include <gtest/gtest.h>

using namespace Qor;
using resource_kit::Counted;

namespace {

struct ResourceHandle : testing::Test {
    resource_kit::System sys;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> db;
    ResourceHandle()
    {
        // Two empty files under "h", which the database "h" serves.
        resource_kit::WriteFile(dir / "h/a.tex", "");
        resource_kit::WriteFile(dir / "h/b.tex", "");
        db = std::make_unique<ResourceDatabase>("h", dir.path());
    }
};

} // namespace

TEST_F(ResourceHandle, LockAndUnlockAreIdempotent)
{
    ResourceInstance h;
    // Init takes the handle's single reference to a.tex.
    h.Init(db.get(), "a.tex");
    ASSERT_TRUE(h);
    Resource* a = h.Get();
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(h.Lock(), Resource::RES_OK);
    // A second Lock on the same handle neither adds a lock nor loads again.
    EXPECT_EQ(h.Lock(), Resource::RES_OK);
    EXPECT_EQ(a->GetLockCount(), 1);
    EXPECT_EQ(static_cast<Counted*>(a)->loads, 1);
    EXPECT_TRUE(h.IsAvailable());
    h.Unlock();
    // A second Unlock leaves the lock count at zero, and the handle can lock again afterwards.
    h.Unlock();
    EXPECT_EQ(a->GetLockCount(), 0);
    EXPECT_EQ(h.Lock(), Resource::RES_OK);
    h.Unlock();
}

TEST_F(ResourceHandle, CopiesLockOfTheirOwnAndAssignedHandlesStartUnlocked)
{
    ResourceInstance h;
    h.Init(db.get(), "a.tex");
    ASSERT_EQ(h.Lock(), Resource::RES_OK);
    Resource* a = h.Get();
    {
        // A copy of a locked handle takes its own lock and its own reference, so both counts
        // become 2.
        ResourceInstance copy(h);
        EXPECT_TRUE(copy.IsLocked());
        EXPECT_EQ(a->GetLockCount(), 2);
        EXPECT_EQ(a->GetReferenceCount(), 2);
        EXPECT_TRUE(copy == h);
        ResourceInstance assigned;
        // Assignment takes a reference but no lock, even though h is locked.
        assigned = h;
        EXPECT_FALSE(assigned.IsLocked());
        EXPECT_EQ(a->GetReferenceCount(), 3);
        const ResourceInstance& itself = assigned;
        // Self-assignment leaves the reference count at 3.
        assigned = itself; // itself: nothing changes
        EXPECT_EQ(a->GetReferenceCount(), 3);
    }
    // The copy gave back its own lock and reference when it went.
    EXPECT_EQ(a->GetLockCount(), 1);
    // assigned released its reference too, so only h's is left.
    EXPECT_EQ(a->GetReferenceCount(), 1);
    h.Unlock();
}

// A locked handle pointed elsewhere, reset or destroyed gives its lock back
// first, and a handle re-initialised while locked does not count as locked.
TEST_F(ResourceHandle, LetGoOfTheLockBeforeTheResource)
{
    ResourceInstance h;
    h.Init(db.get(), "a.tex");
    ASSERT_EQ(h.Lock(), Resource::RES_OK);
    Resource* a = h.Get();
    // Re-initialising a locked handle gives back a's lock and then its reference, and the handle
    // no longer counts as locked.
    h.Init(db.get(), "b.tex");
    EXPECT_EQ(a->GetLockCount(), 0);
    EXPECT_EQ(a->GetReferenceCount(), 0);
    EXPECT_FALSE(h.IsLocked());
    ASSERT_EQ(h.Lock(), Resource::RES_OK);
    Resource* b = h.Get();
    EXPECT_EQ(b->GetLockCount(), 1);

    ResourceInstance other;
    other.Init(db.get(), "a.tex");
    ASSERT_EQ(other.Lock(), Resource::RES_OK);
    // other's lock on a goes. b keeps only h's lock, because assignment does not lock.
    other = h; // a is let go unlocked
    EXPECT_EQ(a->GetLockCount(), 0);
    EXPECT_EQ(b->GetLockCount(), 1);

    // Reset gives back b's lock and empties the handle; after that, Lock fails.
    h.Reset();
    EXPECT_EQ(b->GetLockCount(), 0);
    EXPECT_FALSE(h);
    EXPECT_EQ(h.Lock(), Resource::RES_LOCK_FAILED);
    {
        ResourceInstance scoped;
        scoped.Init(db.get(), "b.tex");
        // The scoped handle's destructor unlocks b when the block ends.
        ASSERT_EQ(scoped.Lock(), Resource::RES_OK);
    }
    EXPECT_EQ(b->GetLockCount(), 0);
}

TEST_F(ResourceHandle, EmptyHandlesAndNames)
{
    ResourceInstance empty, other;
    EXPECT_TRUE(empty.IsAvailable());
    EXPECT_TRUE(!empty);
    EXPECT_TRUE(empty == other);
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.Lock(), Resource::RES_LOCK_FAILED);
    EXPECT_TRUE(empty != std::string("a.tex"));
    // An empty handle compares unequal even to an empty name.
    EXPECT_TRUE(empty != std::string(""));

    ResourceInstance missing;
    // A name with no file leaves the handle false and without a database.
    missing.Init(db.get(), "nothing.tex");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.GetDatabase(), nullptr);
    EXPECT_EQ(missing.Lock(), Resource::RES_LOCK_FAILED);

    ResourceInstance h;
    h.Init(db.get(), "a.tex", true);
    EXPECT_TRUE(h == std::string("a.tex"));
    EXPECT_FALSE(h != std::string("a.tex"));
    EXPECT_TRUE(h != std::string("b.tex"));
    EXPECT_EQ(h.GetName(), "a.tex");
    EXPECT_FALSE(h == empty);
    Resource* a = h.Get();
    // Re-initialising with an empty name lets go of a completely.
    h.Init(db.get(), "");
    EXPECT_FALSE(h);
    EXPECT_EQ(a->GetReferenceCount(), 0);
}

TEST_F(ResourceHandle, AFailedLoadLeavesTheHandleUnlocked)
{
    resource_kit::WriteFile(dir / "h/bad.tex", "");
    ResourceInstance h;
    h.Init(db.get(), "bad.tex");
    ASSERT_TRUE(h);
    // Counted's fail flag makes the load fail.
    static_cast<Counted*>(h.Get())->fail = true;
    EXPECT_EQ(h.Lock(), Resource::RES_FAILED_TO_LOAD);
    EXPECT_FALSE(h.IsLocked());
    // After the failed load, a second Lock reports RES_INVALID and the handle is no longer
    // available.
    EXPECT_EQ(h.Lock(), Resource::RES_INVALID);
    EXPECT_FALSE(h.IsAvailable());
}
