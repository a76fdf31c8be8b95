// The threaded resource system: its options, the batching of load
// completions, the memory check, the lock slots under contention, the
// loader's order and its queue, and teardown with a loader running.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceLoader.h"
#include "Qor/Mondrel/resources/ResourceLockSlots.h"
#include "Qor/Mondrel/resources/ResourceSystem.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>

using namespace Qor;
using resource_kit::Counted;
using resource_kit::Status;

namespace {

struct Types {
    resource_kit::CountedType tex{"tex"};
    ResourceTypeTable table;
    Types() { table.Register("tex", &tex); }
};

std::unique_ptr<ResourceSystem> MakeSystem(const Types& types, const char* raw)
{
    auto rs = std::make_unique<ResourceSystem>(&types.table);
    if (raw) {
        Options options;
        options.ProcessRaw(raw);
        rs->Init(&options);
    } else {
        rs->Init(nullptr);
    }
    return rs;
}

template <class Pred> bool WaitFor(Pred pred)
{
    for (int i = 0; i < 2000; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// A resource that writes its name into a shared record when it loads.
struct Recorder {
    std::mutex lock;
    std::vector<std::string> order;
};
class Recording : public Counted {
public:
    Recording(std::string n, Recorder* rec) : Counted(std::move(n), nullptr), rec(rec) {}
    Results Load(const ResourceDatabase* db, const std::string& n) override
    {
        std::lock_guard<std::mutex> guard(rec->lock);
        rec->order.push_back(GetName());
        return Counted::Load(db, n);
    }
    Recorder* rec;
};

// A resource whose load waits until the test lets it go.
class Held : public Counted {
public:
    using Counted::Counted;
    std::mutex m;
    std::condition_variable cv;
    bool inLoad = false, release = false;
    std::atomic<int> calls{0};
    Results Load(const ResourceDatabase*, const std::string&) override
    {
        calls.fetch_add(1);
        std::unique_lock<std::mutex> g(m);
        inLoad = true;
        cv.notify_all();
        cv.wait(g, [&] { return release; });
        return RES_OK;
    }
    void WaitUntilInLoad()
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return inLoad; });
    }
    void LetGo()
    {
        {
            std::lock_guard<std::mutex> g(m);
            release = true;
        }
        cv.notify_all();
    }
};

// Queues the resource, and once the loader thread is inside its load, locks
// it on another thread, which waits for that load: one clash. The thread
// ends after LetGo.
std::thread LockWhileTheLoaderLoads(Held& r)
{
    const long clashes = Resource::totalClashes.load();
    r.Cache(false);
    r.WaitUntilInLoad();
    std::thread locker([&r] {
        EXPECT_EQ(r.Lock(nullptr), Resource::RES_OK);
        r.Unlock();
    });
    EXPECT_TRUE(WaitFor([&] { return Resource::totalClashes.load() == clashes + 1; }));
    return locker;
}

} // namespace

TEST(ResourceSystem, OptionTable)
{
    struct Row {
        const char* raw;
        bool background;
        std::uint64_t budget;
        bool instant;
    } rows[] = {
        {nullptr, true, 30000000, false},
        {"", true, 30000000, false},
        {"-ResourceMemory=5", true, 10000000, false},
        {"-ResourceMemory=0", true, 10000000, false},
        {"-ResourceMemory=10", true, 10000000, false},
        {"-ResourceMemory=11", true, 11000000, false},
        {"-ResourceMemory=4294", true, 4294000000ull, false},
        {"-ResourceMemory=5000", true, 5000000000ull, false},
        {"-ResourceCaching", false, 30000000, false},
        {"-ResourceCaching=false", false, 30000000, false},
        {"-ResourceCaching=true -ResourceInstantBin", true, 30000000, true},
    };
    Types types;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw ? row.raw : "(no options)");
        auto rs = MakeSystem(types, row.raw);
        EXPECT_EQ(rs->IsBackgroundLoading(), row.background);
        EXPECT_EQ(rs->GetLoader() != nullptr, row.background);
        EXPECT_EQ(rs->GetMemoryBudget(), row.budget);
        EXPECT_EQ(dynamic_cast<ResourceBinInstant*>(rs->GetBin()) != nullptr, row.instant);
        EXPECT_EQ(dynamic_cast<ResourceBinCache*>(rs->GetBin()) != nullptr, !row.instant);
        EXPECT_NE(rs->GetTask(), nullptr);
        EXPECT_STREQ(rs->GetTask()->GetName(), "ResourceSystem");
        EXPECT_EQ(rs->GetTask()->GetPriority(), 5.0f);
        EXPECT_EQ(Resource::GetRS(), rs.get());
    }
    EXPECT_EQ(Resource::GetRS(), nullptr);
}

// The task runs the system's update: the clock follows the frames, and a
// background load is finished by the next frame.
TEST(ResourceSystem, TheTaskRunsTheUpdate)
{
    Types types;
    auto rs = MakeSystem(types, nullptr);
    Counted r("r", nullptr);
    r.AddReference();
    r.Cache(false);
    ASSERT_TRUE(WaitFor([&] { return rs->GetLoader()->GetLoadedCount() == 1; }));
    EXPECT_EQ(r.GetStatus(), Status::Loaded);
    EXPECT_EQ(rs->GetTask()->Update(0.25f), Task::Continue);
    EXPECT_EQ(r.GetStatus(), Status::Available);
    EXPECT_DOUBLE_EQ(rs->Clock(), 0.25);
    rs->Dump();
}

TEST(ResourceSystem, EnablingTheThreadNeedsALoader)
{
    Types types;
    auto off = MakeSystem(types, "-ResourceCaching");
    off->EnableResourceThread(true);
    EXPECT_FALSE(off->IsBackgroundLoading());
    off.reset();
    auto on = MakeSystem(types, nullptr);
    on->EnableResourceThread(false);
    EXPECT_FALSE(on->IsBackgroundLoading());
    on->EnableResourceThread(true);
    EXPECT_TRUE(on->IsBackgroundLoading());
}

TEST(ResourceSystem, LoadCompletionsAreFinishedInBatches)
{
    Types types;
    struct Case {
        int n;
        std::vector<int> batches;
    } cases[] = {{12, {5, 5, 2, 0}}, {100, {25, 18, 14}}, {3, {3, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        auto rs = MakeSystem(types, "-ResourceCaching");
        std::vector<std::unique_ptr<Counted>> made;
        for (int i = 0; i < c.n; ++i) {
            made.push_back(std::make_unique<Counted>("r" + std::to_string(i), nullptr));
            made.back()->AddReference();
            made.back()->SetStatus(Status::Loaded);
            rs->AddLoadComplete(*made.back());
        }
        std::size_t left = c.n;
        for (int expected : c.batches) {
            rs->ProcessLoadComplete();
            EXPECT_EQ(left - rs->LoadCompleteCount(), std::size_t(expected));
            left = rs->LoadCompleteCount();
        }
        int available = 0;
        for (auto& r : made)
            available += r->IsAvailable();
        EXPECT_EQ(available, c.n - int(left));
        for (auto& r : made)
            rs->RemoveLoadComplete(*r);
    }
}

// A load completion and a lock racing for the same resource: its observers
// hear of the load once, and the batch's reference keeps it alive.
TEST(ResourceSystem, ALoadCompletionRunsOnLoadOnce)
{
    struct Listener : ResourceObserver {
        mutable std::atomic<int> heard{0};
        void ResourceLoaded(const Resource*) const override { heard.fetch_add(1); }
    };
    Types types;
    auto rs = MakeSystem(types, "-ResourceCaching");
    for (int round = 0; round < 200; ++round) {
        Counted r("r", nullptr);
        Listener listener;
        r.AddObserver(&listener);
        r.AddReference();
        r.SetStatus(Status::Loaded);
        rs->AddLoadComplete(r);
        std::thread locker([&] {
            EXPECT_EQ(r.Lock(nullptr), Resource::RES_OK);
            r.Unlock();
        });
        rs->ProcessLoadComplete();
        locker.join();
        EXPECT_EQ(listener.heard.load(), 1);
        EXPECT_EQ(r.GetInternalReferenceCount(), 1);
        r.RemoveObserver(&listener);
    }
}

TEST(ResourceSystem, TheMemoryCheckEvictsToTheBudget)
{
    Types types;
    auto rs = MakeSystem(types, "-ResourceCaching -ResourceMemory=10");
    testing_support::TempFolder dir;
    const int n = 20;
    for (int i = 0; i < n; ++i)
        resource_kit::WriteFile(dir / ("mem/r" + std::to_string(i) + ".tex"), "");
    Counted::defaultSize = 1000000;
    std::vector<Resource*> items;
    {
        auto db = std::make_unique<ResourceDatabase>("mem", dir.path());
        for (int i = 0; i < n; ++i) {
            Resource* r = db->Get("r" + std::to_string(i) + ".tex", ResourceDatabase::kNoCache);
            ASSERT_EQ(r->Lock(db.get()), Resource::RES_OK);
            r->Unlock();
            rs->SetClock(i + 1); // touched in order: r0 least recently
            r->ReleaseReference();
            items.push_back(r);
        }
        Counted::defaultSize = 100;
        rs->SetClock(0);
        ASSERT_EQ(rs->ResourceBytes(), 20000000u);
        auto binned = [&] {
            int k = 0;
            for (Resource* r : items)
                k += r->GetStatus() == Status::Inactive;
            return k;
        };
        rs->CheckMemoryBudget(0.05); // first check: five go
        EXPECT_EQ(binned(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(items[i]->GetStatus(), Status::Inactive) << i;
        rs->CheckMemoryBudget(0.05); // within 0.1 s of the last check
        EXPECT_EQ(binned(), 5);
        rs->CheckMemoryBudget(0.1);
        EXPECT_EQ(binned(), 10);
        rs->CheckMemoryBudget(0.2); // at the budget now
        EXPECT_EQ(binned(), 10);
        EXPECT_EQ(rs->ResourceBytes() - rs->BinnedBytes(), 10000000u);
        // Two taken back from the bin (and so touched last of all) put the
        // memory in use 2,000,000 bytes above the budget while eight still
        // lie in the bin: the check gives up those two and no more, since
        // what the bin holds no longer counts as in use.
        for (int i = 0; i < 2; ++i) {
            Resource* r = db->Get("r" + std::to_string(i) + ".tex", ResourceDatabase::kNoCache);
            ASSERT_EQ(r, items[std::size_t(i)]);
            ASSERT_EQ(r->Lock(db.get()), Resource::RES_OK);
            r->Unlock();
            r->ReleaseReference();
        }
        ASSERT_EQ(binned(), 8);
        rs->CheckMemoryBudget(0.2);
        EXPECT_EQ(binned(), 10);
        EXPECT_EQ(items[0]->GetStatus(), Status::Inactive);
        EXPECT_EQ(items[1]->GetStatus(), Status::Inactive);
        EXPECT_EQ(rs->ResourceBytes() - rs->BinnedBytes(), 10000000u);
    }
}

// Replacing the bin, by InitBin or by a second Init, while a resource lies
// in it: a lookup still gets the resource back, usable, the binned tally
// lets go of it, and once unreferenced again it lands in the new bin.
TEST(ResourceSystem, AReplacedBinGivesItsResourcesBack)
{
    Types types;
    testing_support::TempFolder dir;
    resource_kit::WriteFile(dir / "bin/r.tex", "");
    for (bool reinit : {false, true}) {
        SCOPED_TRACE(reinit ? "second Init" : "InitBin");
        auto rs = MakeSystem(types, "-ResourceCaching");
        auto db = std::make_unique<ResourceDatabase>("bin", dir.path());
        Resource* r = db->Get("r.tex", ResourceDatabase::kNoCache);
        ASSERT_EQ(r->Lock(db.get()), Resource::RES_OK);
        r->Unlock();
        r->ReleaseReference();
        db->DumpUnusedResourcesFromCache();
        ASSERT_EQ(r->GetStatus(), Status::Inactive);
        ASSERT_EQ(rs->BinnedBytes(), 100u);

        if (reinit) {
            Options options;
            options.ProcessRaw("-ResourceCaching");
            rs->Init(&options);
        } else {
            rs->InitBin(std::make_unique<ResourceBinCache>(3));
        }
        EXPECT_EQ(rs->BinnedCount(), 0u);
        EXPECT_EQ(rs->BinnedBytes(), 0u);
        EXPECT_EQ(db->Get("r.tex", ResourceDatabase::kNoCache), r);
        EXPECT_NE(r->GetStatus(), Status::Inactive);
        ASSERT_EQ(r->Lock(db.get()), Resource::RES_OK);
        EXPECT_TRUE(r->IsAvailable());
        r->Unlock();
        r->ReleaseReference();

        db->DumpUnusedResourcesFromCache();
        auto* cache = dynamic_cast<ResourceBinCache*>(rs->GetBin());
        ASSERT_NE(cache, nullptr);
        EXPECT_TRUE(cache->Holds(r));
        EXPECT_EQ(rs->BinnedBytes(), 100u);
    }
}

// Of two systems, the end of the older leaves the newer installed.
TEST(ResourceSystem, TheEndOfAnOlderSystemLeavesTheNewerInstalled)
{
    Types types;
    auto older = MakeSystem(types, "-ResourceCaching");
    auto newer = MakeSystem(types, "-ResourceCaching");
    older.reset();
    EXPECT_EQ(Resource::GetRS(), newer.get());
    newer.reset();
    EXPECT_EQ(Resource::GetRS(), nullptr);
}

TEST(ResourceLockSlots, OwnerReentersAndTheLimitWaitsOutsideTheTable)
{
    ResourceLockSlots slots;
    std::vector<std::unique_ptr<Counted>> r;
    for (int i = 0; i < 10; ++i)
        r.push_back(std::make_unique<Counted>("r" + std::to_string(i), nullptr));
    slots.Acquire(*r[0]);
    slots.Acquire(*r[0]); // the owner again
    slots.Release(*r[0]);
    EXPECT_EQ(slots.InUse(), 1u);

    // Seven more holders fill the table.
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::atomic<int> holding{0};
    std::vector<std::thread> holders;
    for (int i = 1; i < 8; ++i)
        holders.emplace_back([&, i] {
            slots.Acquire(*r[i]);
            holding.fetch_add(1);
            std::unique_lock<std::mutex> g(m);
            cv.wait(g, [&] { return go; });
            slots.Release(*r[i]);
        });
    ASSERT_TRUE(WaitFor([&] { return holding.load() == 7; }));
    EXPECT_EQ(slots.InUse(), 8u);

    // A thread that holds nothing waits for a free entry...
    std::atomic<bool> ninth{false};
    std::thread outsider([&] {
        slots.Acquire(*r[8]);
        ninth = true;
        slots.Release(*r[8]);
    });
    // ...while the holder of one may take another beyond the limit, and a
    // second locker of a held resource waits for that resource only.
    slots.Acquire(*r[9]);
    EXPECT_EQ(slots.InUse(), 9u);
    slots.Release(*r[9]);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(ninth.load());
    slots.Release(*r[0]); // frees an entry
    outsider.join();
    EXPECT_TRUE(ninth.load());
    {
        std::lock_guard<std::mutex> g(m);
        go = true;
    }
    cv.notify_all();
    for (auto& t : holders)
        t.join();
    EXPECT_EQ(slots.InUse(), 0u);
}

// Sixteen threads lock overlapping resources whose loads lock the next two
// resources in turn: every resource loads once and nobody deadlocks.
TEST(ResourceLockSlots, SixteenThreadsWithNestedLoads)
{
    class Chained : public Counted {
    public:
        using Counted::Counted;
        std::vector<Resource*> next;
        std::atomic<int> loadsSeen{0};
        Results Load(const ResourceDatabase* db, const std::string&) override
        {
            loadsSeen.fetch_add(1);
            for (Resource* r : next) {
                if (r->Lock(db) == RES_OK)
                    r->Unlock();
            }
            return RES_OK;
        }
    };
    Types types;
    auto rs = MakeSystem(types, "-ResourceCaching");
    const int kThreads = 16, kRounds = 30, kCount = 40;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<Chained>> res;
        for (int i = 0; i < kCount; ++i) {
            res.push_back(std::make_unique<Chained>("c" + std::to_string(i), nullptr));
            res.back()->AddReference();
        }
        for (int i = 0; i < kCount; ++i)
            for (int j = i + 1; j <= i + 2 && j < kCount; ++j)
                res[i]->next.push_back(res[j].get());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; k < kCount; ++k) {
                    Resource* r = res[(t * 5 + k * 3) % kCount].get();
                    EXPECT_EQ(r->Lock(nullptr), Resource::RES_OK);
                    r->Unlock();
                }
            });
        for (auto& t : threads)
            t.join();
        for (auto& r : res) {
            EXPECT_EQ(r->loadsSeen.load(), 1) << r->GetName();
            EXPECT_TRUE(r->IsAvailable());
        }
        EXPECT_EQ(rs->GetLockSlots().InUse(), 0u);
    }
}

TEST(ResourceLoader, LoadsByAgePlusPriority)
{
    Types types;
    auto rs = MakeSystem(types, nullptr);
    Recorder rec;
    std::vector<std::unique_ptr<Recording>> made;
    // Made in this order, so a is the oldest.
    for (const char* n : {"a", "b", "c", "d"})
        made.push_back(std::make_unique<Recording>(n, &rec));
    made[2]->SetPriority(10);  // c overtakes a and b, made moments before it
    made[3]->SetPriority(-10); // d falls behind everything
    rs->PauseLoader();
    for (auto& r : made)
        r->Cache(false);
    EXPECT_EQ(rs->GetLoader()->GetCount(), 4u);
    rs->ResumeLoader();
    ASSERT_TRUE(WaitFor([&] { return rs->GetLoader()->GetLoadedCount() == 4; }));
    EXPECT_EQ(rec.order, (std::vector<std::string>{"c", "a", "b", "d"}));
    for (auto& r : made)
        EXPECT_EQ(r->GetStatus(), Status::Loaded);
    // Nobody holds them: the completions bin them (the cache bin keeps them).
    rs->Update(0.0);
    for (auto& r : made) {
        EXPECT_EQ(r->GetStatus(), Status::Available) << r->GetName();
        EXPECT_EQ(r->GetInternalReferenceCount(), 1);
    }
}

TEST(ResourceLoader, QueueRemoveAndPullKeepTheCount)
{
    Types types;
    auto rs = MakeSystem(types, nullptr);
    ResourceLoader* loader = rs->GetLoader();
    std::vector<std::unique_ptr<Counted>> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(std::make_unique<Counted>("q" + std::to_string(i), nullptr));
    rs->PauseLoader();
    for (auto& r : made)
        r->Cache(false);
    made[0]->Cache(false); // already Cached: nothing
    EXPECT_EQ(loader->GetCount(), 4u);
    EXPECT_EQ(made[0]->GetInternalReferenceCount(), 2);

    EXPECT_TRUE(loader->Remove(*made[1]));
    EXPECT_FALSE(loader->Remove(*made[1]));
    EXPECT_EQ(loader->GetCount(), 3u);
    EXPECT_EQ(made[1]->GetInternalReferenceCount(), 1);

    // Locking a queued resource takes it out and loads it here.
    made[2]->AddReference();
    EXPECT_EQ(made[2]->Lock(nullptr), Resource::RES_OK);
    EXPECT_EQ(made[2]->loads, 1);
    EXPECT_EQ(loader->GetCount(), 2u);
    made[2]->Unlock();
    rs->ResumeLoader();
    ASSERT_TRUE(WaitFor([&] { return loader->GetLoadedCount() == 2; }));
    EXPECT_EQ(loader->GetCount(), 0u);
    EXPECT_EQ(made[0]->loads, 1);
    EXPECT_EQ(made[1]->loads, 0);
    EXPECT_EQ(made[2]->loads, 1);
    EXPECT_EQ(made[3]->loads, 1);
    for (auto& r : made)
        rs->RemoveLoadComplete(*r);
}

// A resource that a lock is loading cannot be queued meanwhile, so the
// loader never loads it a second time beside the lock.
TEST(ResourceLoader, AResourceLoadingUnderALockIsNotQueued)
{
    Types types;
    auto rs = MakeSystem(types, nullptr);
    Held r("held", nullptr);
    r.AddReference();
    std::thread locker([&] {
        EXPECT_EQ(r.Lock(nullptr), Resource::RES_OK);
        r.Unlock();
    });
    r.WaitUntilInLoad();
    r.Cache(false);
    EXPECT_EQ(rs->GetLoader()->GetCount(), 0u);
    r.LetGo();
    locker.join();
    EXPECT_EQ(r.calls.load(), 1);
    EXPECT_TRUE(r.IsAvailable());
}

// Locking a resource while the loader thread loads it waits for that load
// and counts one clash; the resource loads once. The resource outlives the
// resource system: the loader thread may still be dropping its reference
// to it when the lock returns, and ends only with the system.
TEST(ResourceLoader, ALockWaitsForTheLoadInProgress)
{
    Types types;
    Held r("busy", nullptr);
    auto rs = MakeSystem(types, nullptr);
    r.AddReference();
    std::thread locker = LockWhileTheLoaderLoads(r);
    r.LetGo();
    locker.join();
    EXPECT_EQ(r.calls.load(), 1);
    EXPECT_TRUE(r.IsAvailable());
    EXPECT_EQ(rs->LoadCompleteCount(), 0u);
}

// The loader thread runs at the priority it is given, as its nice value;
// while a caller waits for its load it runs at the highest priority, where
// the system lets this process raise a thread, and goes back afterwards.
TEST(ResourceLoader, ThePriorityReachesTheThreadAndAWaitingCallerRaisesIt)
{
    auto niceOf = [](unsigned long tid) {
        errno = 0;
        return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    };
    bool canRaise = false;
    std::thread([&] {
        const auto self = static_cast<id_t>(Thread::GetCurrentId());
        ::setpriority(PRIO_PROCESS, self, 10);
        canRaise = ::setpriority(PRIO_PROCESS, self, -10) == 0;
    }).join();

    Types types;
    auto rs = MakeSystem(types, nullptr);
    ASSERT_TRUE(WaitFor([&] { return rs->GetLoader()->GetThreadId() != 0; }));
    const unsigned long tid = rs->GetLoader()->GetThreadId();
    rs->SetResourceThreadPriority(Thread::PriorityLowest);
    EXPECT_EQ(ResourceLoader::GetPriority(), Thread::PriorityLowest);
    EXPECT_EQ(niceOf(tid), 10);

    Held r("busy", nullptr);
    r.AddReference();
    std::thread locker = LockWhileTheLoaderLoads(r);
    EXPECT_EQ(niceOf(tid), canRaise ? -10 : 10);
    r.LetGo();
    locker.join();
    EXPECT_EQ(niceOf(tid), 10);

    // Loader threads made later start at the remembered priority.
    rs = MakeSystem(types, nullptr);
    ASSERT_TRUE(WaitFor([&] { return rs->GetLoader()->GetThreadId() != 0; }));
    EXPECT_EQ(niceOf(rs->GetLoader()->GetThreadId()), 10);
    rs->SetResourceThreadPriority(Thread::PriorityNormal);
}

TEST(ResourceLoader, AFullQueueTakesNothingMore)
{
    Types types;
    auto rs = MakeSystem(types, nullptr);
    std::vector<std::unique_ptr<Counted>> made;
    rs->PauseLoader();
    for (std::size_t i = 0; i <= ResourceLoader::kCapacity; ++i) {
        made.push_back(std::make_unique<Counted>("f" + std::to_string(i), nullptr));
        made.back()->Cache(false);
    }
    EXPECT_EQ(rs->GetLoader()->GetCount(), ResourceLoader::kCapacity);
    EXPECT_EQ(made.back()->GetStatus(), Status::Ready);
    rs->ResumeLoader();
    // The loader's destructor hands back what is still queued; they must
    // outlive it.
    rs.reset();
    for (auto& r : made)
        EXPECT_EQ(r->GetInternalReferenceCount(), 1);
}

// Switching loading off leaves pausing and resuming symmetric, and a
// database destroyed with resources still queued pulls them out first.
TEST(ResourceLoader, TeardownPausesTheLoaderWithLoadingOff)
{
    Types types;
    auto rs = MakeSystem(types, nullptr);
    Counted r("late", nullptr);
    rs->PauseLoader();
    r.Cache(false);
    rs->EnableResourceThread(false);
    rs->ResumeLoader();
    // The loader marks the resource loaded before it lists it as complete:
    // wait for the end of its step, or the removal below may come first.
    ASSERT_TRUE(WaitFor([&] { return rs->GetLoader()->GetLoadedCount() == 1; }));
    ASSERT_EQ(r.GetStatus(), Status::Loaded);
    rs->RemoveLoadComplete(r);

    rs->EnableResourceThread(true);
    testing_support::TempFolder dir;
    for (int i = 0; i < 50; ++i)
        resource_kit::WriteFile(dir / ("td/t" + std::to_string(i) + ".tex"), "");
    for (int round = 0; round < 5; ++round) {
        rs->EnableResourceThread(true);
        auto db = std::make_unique<ResourceDatabase>("td", dir.path());
        for (int i = 0; i < 50; ++i) {
            Resource* t = db->Get("t" + std::to_string(i) + ".tex", ResourceDatabase::kNoCache);
            t->Cache(false);
            t->ReleaseReference();
        }
        rs->EnableResourceThread(false);
        db.reset(); // while the loader works through them
        EXPECT_EQ(rs->GetLoader()->GetCount(), 0u);
        EXPECT_EQ(rs->LoadCompleteCount(), 0u);
    }
}
