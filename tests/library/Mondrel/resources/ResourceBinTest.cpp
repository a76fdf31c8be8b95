// Cache bins with a fixed seed and their own clock: how many one pass
// deletes and with what lead, the process time, TakeBack and Forget, exact
// tallies; a database's eviction, least recently used first, that never
// touches what a caller holds; the instant bin that keeps nothing.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qor;
using resource_kit::Counted;
using resource_kit::Status;

namespace {

// n free-standing resources binned with the expiries first, first + step, ...
std::vector<Resource*> Binned(ResourceBinCache& bin, int n, double first, double step)
{
    std::vector<Resource*> made;
    for (int i = 0; i < n; ++i) {
        auto* r = new Counted("r" + std::to_string(i), nullptr);
        r->SetStatus(Status::Available);
        bin.Add(r);
        r->SetPriority(first + step * i);
        made.push_back(r);
    }
    return made;
}

int Deleted(const ResourceBinCache& bin, const std::vector<Resource*>& made)
{
    return int(std::count_if(made.begin(), made.end(), [&](Resource* r) { return !bin.Holds(r); }));
}

struct Eviction {
    resource_kit::System sys;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> db;
    std::vector<Counted*> items;

    // n loaded resources nobody holds, touched at the times 1, 2, ..., n.
    // The resource at `sizeless` has no size.
    explicit Eviction(int n, bool instant = false, int sizeless = -1) : sys(instant)
    {
        for (int i = 0; i < n; ++i)
            resource_kit::WriteFile(dir / ("ev/r" + std::to_string(i) + ".tex"), "");
        db = std::make_unique<ResourceDatabase>("ev", dir.path());
        for (int i = 0; i < n; ++i) {
            Counted::defaultSize = i == sizeless ? Resource::kNoSize : 100;
            auto* r = static_cast<Counted*>(db->Get("r" + std::to_string(i) + ".tex", ResourceDatabase::kNoCache));
            r->Lock(db.get());
            r->Unlock();
            sys.rs->SetClock(i + 1);
            r->ReleaseReference();
            items.push_back(r);
        }
        Counted::defaultSize = 100;
    }
    std::string Statuses() const
    {
        std::string s;
        for (Counted* r : items)
            s += r->GetStatus() == Status::Inactive ? 'I' : r->GetStatus() == Status::Available ? 'A' : '?';
        return s;
    }
};

} // namespace

TEST(ResourceBin, APassDeletesABoundedNumberWithALead)
{
    struct Case {
        int count;
        double clock;
        int deleted;
    } cases[] = {
        {4, 20.0, 4},   // everything expired
        {100, 9.05, 6}, // limit 10, lead 2: expiries up to 11.05
        {100, 9.5, 10}, // more expired than the limit
        {60, 9.9, 6},   // limit 6, lead 1.2: expiries up to 11.1 (11 of them)
        {60, 9.85, 5},  // expiries up to 11.05
        {20, 9.95, 5},  // the least limit 5 and lead 1: 6 expiries up to 10.95
        {20, 9.85, 0},  // none within the lead of 1
    };
    for (const Case& c : cases) {
        resource_kit::System sys;
        ResourceBinCache& bin = *sys.cache;
        double first = c.count == 20 ? 10.9 : 11.0;
        auto made = Binned(bin, c.count, first, 0.01);
        EXPECT_EQ(sys.rs->BinnedCount(), std::uint64_t(c.count));
        bin.Update(c.clock);
        EXPECT_EQ(Deleted(bin, made), c.deleted) << c.count << " at " << c.clock;
        EXPECT_EQ(sys.rs->BinnedCount(), std::uint64_t(c.count - c.deleted));
        // The earliest expiries went.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(bin.Holds(made[i]), i >= c.deleted) << i;
        bin.Empty();
        EXPECT_EQ(sys.rs->BinnedCount(), 0u);
        EXPECT_EQ(sys.rs->BinnedBytes(), 0u);
    }
}

TEST(ResourceBin, PassesWaitForMoreThanTheProcessTime)
{
    resource_kit::System sys;
    ResourceBinCache& bin = *sys.cache;
    auto made = Binned(bin, 3, 0.0, 0.0);
    bin.Update(0.5);
    EXPECT_EQ(Deleted(bin, made), 0);
    bin.Update(0.001);
    EXPECT_EQ(Deleted(bin, made), 3);
}

TEST(ResourceBin, ExpiryTimesFollowTheSeededGenerator)
{
    resource_kit::System sys;
    ResourceBinCache& bin = *sys.cache;
    bin.SetSeed(1);
    auto* r = new Counted("e", nullptr);
    r->SetStatus(Status::Available);
    bin.Update(0.25);
    bin.Add(r);
    // 16807 is the first value after seed 1.
    EXPECT_DOUBLE_EQ(r->GetPriority(), 0.25 + 10.0 + 2.0 * 16807.0 / 4294967295.0);
    bin.Empty();
}

TEST(ResourceBin, TakeBackAndForgetTouchOnlyWhatTheBinHolds)
{
    resource_kit::System sys;
    ResourceBinCache& bin = *sys.cache;
    auto made = Binned(bin, 2, 11.0, 0.0);
    auto* stranger = new Counted("s", nullptr);
    stranger->SetStatus(Status::Available);
    EXPECT_FALSE(bin.TakeBack(stranger));
    bin.Forget(stranger);
    EXPECT_EQ(bin.GetCount(), 2u);
    EXPECT_EQ(sys.rs->BinnedCount(), 2u);
    EXPECT_EQ(stranger->GetStatus(), Status::Available);

    made[0]->AddReference();
    EXPECT_TRUE(bin.TakeBack(made[0]));
    EXPECT_EQ(made[0]->GetStatus(), Status::Loaded);
    EXPECT_EQ(sys.rs->LoadCompleteCount(), 1u);
    sys.rs->Update(30.0); // finishes the take-back, then a pass
    EXPECT_EQ(made[0]->GetStatus(), Status::Available);
    EXPECT_EQ(bin.GetCount(), 0u);
    EXPECT_EQ(sys.rs->BinnedCount(), 0u);

    made[0]->SetStatus(Status::Delete);
    EXPECT_FALSE(bin.TakeBack(made[0]));
    made[0]->SetStatus(Status::Available);
    made[0]->ReleaseReference();
    stranger->InternalReleaseReference();
}

TEST(ResourceBin, TalliesGiveBackWhatTheyTookWhenASizeIsLearnedLate)
{
    resource_kit::System sys;
    ResourceBinCache& bin = *sys.cache;
    auto* r = new Counted("late", nullptr);
    r->size = Resource::kNoSize; // not known yet: counted as nothing
    r->SetStatus(Status::Available);
    bin.Add(r);
    EXPECT_EQ(sys.rs->BinnedBytes(), 0u);
    r->size = 4000; // known by the time it leaves
    EXPECT_TRUE(bin.TakeBack(r));
    EXPECT_EQ(sys.rs->BinnedBytes(), 0u);
    EXPECT_EQ(sys.rs->BinnedCount(), 0u);
    EXPECT_EQ(r->GetSize(), 4000u);
    sys.rs->RemoveLoadComplete(*r);
    r->InternalReleaseReference();
}

TEST(ResourceBin, AHeldResourceIsNeverDestroyedByAPass)
{
    resource_kit::System sys;
    ResourceBinCache& bin = *sys.cache;
    auto made = Binned(bin, 1, 0.0, 0.0);
    made[0]->AddReference();
    long resources = Resource::totalResources.load();
    bin.Update(1.0);
    EXPECT_EQ(Resource::totalResources.load(), resources);
    EXPECT_EQ(made[0]->GetStatus(), Status::Delete);
    EXPECT_TRUE(made[0]->ReleaseReference()); // the last release deletes it
    EXPECT_EQ(Resource::totalResources.load(), resources - 1);
}

TEST(ResourceBin, EvictionGivesUpTheLeastRecentlyUsedFirst)
{
    Eviction e(8);
    long long excess = 0;
    e.db->ProcessLRU(excess);
    EXPECT_EQ(e.Statuses(), "AAAAAAAA");
    excess = 1 << 30;
    e.db->ProcessLRU(excess);
    EXPECT_EQ(e.Statuses(), "IIIIIAAA");
    EXPECT_EQ(excess, (1 << 30) - 5 * 100);
    EXPECT_EQ(e.sys.rs->BinnedBytes(), 500u);
}

TEST(ResourceBin, EvictionStopsOnceTheExcessIsMet)
{
    Eviction e(6, false, 1); // the second lowers nothing, and is still handed on
    long long excess = 250;
    e.db->ProcessLRU(excess);
    EXPECT_EQ(e.Statuses(), "IIIIAA");
    EXPECT_EQ(excess, -50);
}

TEST(ResourceBin, EvictionLeavesHeldAndLockedResourcesAlone)
{
    Eviction e(4);
    e.items[0]->AddReference();
    e.items[1]->AddReference();
    e.items[1]->Lock(e.db.get());
    e.items[1]->ReleaseReference();
    long long excess = 1 << 30;
    e.db->ProcessLRU(excess);
    EXPECT_EQ(e.Statuses(), "AAII");
    EXPECT_EQ(e.items[0]->unloads + e.items[1]->unloads, 0);
    e.items[1]->Unlock();
    e.db->DumpUnusedResourcesFromCache();
    EXPECT_EQ(e.Statuses(), "AIII");
    e.items[0]->ReleaseReference();
}

TEST(ResourceBin, TheInstantBinKeepsEverythingAvailable)
{
    Eviction e(3, true);
    long long excess = 1 << 30;
    e.db->ProcessLRU(excess);
    e.db->DumpUnusedResourcesFromCache();
    EXPECT_EQ(e.Statuses(), "AAA");
    EXPECT_EQ(e.sys.rs->BinnedCount(), 0u);
}

// A database or a type torn down while resources of it lie in the bin takes
// their bytes out of the binned tally: what is in use never drops below the
// truth, which would let the memory budget grow with each teardown.
TEST(ResourceBin, TeardownGivesBackTheBinnedBytes)
{
    for (bool byType : {false, true}) {
        SCOPED_TRACE(byType ? "type removed" : "database destroyed");
        Eviction e(3);
        e.db->DumpUnusedResourcesFromCache();
        ASSERT_EQ(e.Statuses(), "III");
        ASSERT_EQ(e.sys.rs->BinnedBytes(), 300u);
        if (byType)
            e.db->Remove(&e.sys.tex);
        else
            e.db.reset();
        EXPECT_EQ(e.sys.cache->GetCount(), 0u);
        EXPECT_EQ(e.sys.rs->BinnedCount(), 0u);
        EXPECT_EQ(e.sys.rs->BinnedBytes(), 0u);
        EXPECT_EQ(e.sys.rs->ResourceBytes(), 0u);
    }
}
