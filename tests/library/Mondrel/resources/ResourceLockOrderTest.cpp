// What waits on what across threads: a child's lookup while its parents are
// added and torn down, two databases made each other's parent at once, the
// lock slots' limit against the loader's own locks, a lock that waits for a
// finish whose OnLoad locks another resource, and an observer removed while
// a notification is under way. A deadlock runs in a child process with a
// time limit and shows as its failure. Also: a database outlives the loads
// of its resources, and the types make resources without the database's
// lock.
#include "ResourceTestKit.h"
#include "ChildProcess.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceLoader.h"
#include "Qor/Mondrel/resources/ResourceSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Qor;
using namespace resource_kit;
using namespace std::chrono_literals;

namespace {

// Locks `needs` inside its load, and runs `before` first and `onLoad` in its
// finish.
class Dependent : public Counted {
public:
    using Counted::Counted;
    Resource* needs = nullptr;
    std::function<void()> before, onLoad;
    Results Load(const ResourceDatabase* db, const std::string& n) override
    {
        if (before)
            before();
        if (needs && needs->Lock(nullptr) == RES_OK)
            needs->Unlock();
        return Counted::Load(db, n);
    }
    void OnLoad() override
    {
        if (onLoad)
            onLoad();
        Resource::OnLoad();
    }
};

// A type that makes each name it is asked for with `make`, from its files or
// on the fly.
class FlyType : public ResourceTypeBase {
public:
    using Make = std::function<Resource*(const std::string&, const ResourceDatabase*)>;
    FlyType(std::string name, Make make) : ResourceTypeBase(std::move(name)), make(std::move(make)) {}
    Resource* Create(const std::string& n, const ResourceDatabase* db) const override
    {
        Resource* r = make(n, db);
        Init(*r);
        return r;
    }
    Resource* CreateOnTheFly(const std::string& n, const ResourceDatabase* db) const override { return Create(n, db); }

private:
    Make make;
};

} // namespace

TEST(ResourceParents, ChildLooksUpWhileItsParentsComeAndGo)
{
    System sys;
    testing_support::TempFolder dir;
    ResourceDatabase child("child", dir.path());
    std::atomic<bool> stop{false};
    std::thread looker([&] {
        while (!stop.load())
            if (Resource* r = child.Get("nothing.ask", ResourceDatabase::kNoPlaceholder))
                r->ReleaseReference();
    });
    const auto end = std::chrono::steady_clock::now() + 1s;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        auto grand = std::make_unique<ResourceDatabase>("grand", dir.path());
        auto parent = std::make_unique<ResourceDatabase>("parent" + std::to_string(i % 4), dir.path());
        EXPECT_TRUE(parent->AddParent("grand"));
        EXPECT_TRUE(child.AddParent(parent.get()));
        std::this_thread::yield();
        (i % 2 ? grand : parent).reset();
    }
    stop = true;
    looker.join();
    std::vector<std::string> names;
    child.GetParentResourceDatabases(names);
    EXPECT_TRUE(names.empty());
}

TEST(ResourceParents, NoCycleWhenTwoAreMadeEachOthersParentAtOnce)
{
    System sys;
    testing_support::TempFolder dir;
    int both = 0;
    for (int round = 0; round < 2000; ++round) {
        ResourceDatabase a("a", dir.path()), b("b", dir.path());
        std::barrier start(2);
        std::atomic<int> added{0};
        std::thread other([&] {
            start.arrive_and_wait();
            added += b.AddParent(&a);
        });
        start.arrive_and_wait();
        added += a.AddParent(&b);
        other.join();
        both += added.load() == 2;
        b.RemoveParent(&a);
        a.RemoveParent(&b);
    }
    EXPECT_EQ(both, 0);
}

// The loader's load locks a further resource while seven callers' loads
// wait for the loader: the table's limit must not stop the loader.
TEST(ResourceLockSlots, TheLoaderNeverWaitsForTheLimit)
{
    EXPECT_EQ(testing_support::runInChild([] {
        LoadedSystem sys;
        auto x = std::make_unique<Dependent>("x.dep", nullptr);
        auto d = std::make_unique<Dependent>("d.dep", nullptr);
        x->AddReference();
        d->AddReference();
        std::atomic<bool> loaderIn{false};
        std::atomic<int> callersIn{0};
        x->needs = d.get();
        x->before = [&] {
            loaderIn = true;
            WaitUntil([&] { return callersIn.load() == 7; });
            std::this_thread::sleep_for(200ms); // the callers reach their waits
        };
        std::vector<std::unique_ptr<Dependent>> ys;
        for (int i = 0; i < 7; ++i) {
            ys.push_back(std::make_unique<Dependent>("y" + std::to_string(i) + ".dep", nullptr));
            ys.back()->AddReference();
            ys.back()->needs = x.get();
            ys.back()->before = [&] { ++callersIn; };
        }
        x->Cache(false);
        if (!WaitUntil([&] { return loaderIn.load(); }))
            return 2;
        std::vector<std::thread> callers;
        for (auto& y : ys)
            callers.emplace_back([&y] {
                if (y->Lock(nullptr) == Resource::RES_OK)
                    y->Unlock();
            });
        for (auto& t : callers)
            t.join();
        return x->IsAvailable() && d->IsAvailable() && sys.rs->GetLockSlots().InUse() == 0 ? 0 : 1;
    }, 10), 0) << "a deadlock, or a resource left unloaded";
}

// The update thread finishes c, whose OnLoad locks d, while another thread's
// lock of a waits, inside a's load, for c's finish.
TEST(ResourceLockSlots, AFinishLocksWhileALockWaitsForIt)
{
    EXPECT_EQ(testing_support::runInChild([] {
        System sys;
        FlyType type("dep", [](const std::string& n, const ResourceDatabase* db) { return new Dependent(n, db); });
        sys.types.Register("dep", &type);
        testing_support::TempFolder dir;
        ResourceDatabase db("deps", dir.path());
        Resource* c = db.Get("c.dep");
        if (!c || c->Lock(nullptr) != Resource::RES_OK)
            return 2;
        c->Unlock();
        c->ReleaseReference();
        db.DumpUnusedResourcesFromCache(); // Inactive; the next Get makes it Loaded
        Resource* again = db.Get("c.dep");
        Resource* d = db.Get("d.dep");
        Resource* a = db.Get("a.dep");
        if (again != c || c->GetStatus() != Status::Loaded || !d || !a)
            return 2;
        static_cast<Dependent*>(a)->needs = c;
        std::atomic<bool> inOnLoad{false};
        static_cast<Dependent*>(c)->onLoad = [&] {
            inOnLoad = true;
            std::this_thread::sleep_for(200ms);
            if (d->Lock(nullptr) == Resource::RES_OK)
                d->Unlock();
        };
        std::thread update([&] { sys.rs->Update(0); });
        std::thread locker([&] {
            WaitUntil([&] { return inOnLoad.load(); });
            if (a->Lock(nullptr) == Resource::RES_OK)
                a->Unlock();
        });
        update.join();
        locker.join();
        static_cast<Dependent*>(c)->onLoad = nullptr;
        const bool ok = a->IsAvailable() && c->IsAvailable() && d->IsAvailable();
        a->ReleaseReference();
        c->ReleaseReference();
        d->ReleaseReference();
        return ok ? 0 : 1;
    }, 10), 0) << "a deadlock, or a resource left unloaded";
}

namespace {

struct SlowObserver : ResourceObserver {
    std::atomic<bool> in{false};
    void ResourceLoaded(const Resource*) const override
    {
        const_cast<std::atomic<bool>&>(in) = true;
        std::this_thread::sleep_for(100ms);
    }
};

// Counts the calls that come after its removal returned.
struct LateObserver : ResourceObserver {
    std::atomic<bool> removed{false};
    mutable std::atomic<int> late{0};
    void ResourceLoaded(const Resource*) const override { late += removed.load(); }
};

// Removes itself from inside its notification.
struct SelfRemovingObserver : ResourceObserver {
    mutable int calls = 0;
    void ResourceLoaded(const Resource* r) const override
    {
        ++calls;
        const_cast<Resource*>(r)->RemoveObserver(this);
    }
};

} // namespace

TEST(ResourceObservers, NoCallAfterTheRemovalReturns)
{
    System sys;
    testing_support::TempFolder dir;
    ResourceDatabase db("obs", dir.path());
    Resource* r = db.Get("o.fly");
    ASSERT_NE(r, nullptr);
    LateObserver late;
    SlowObserver slow;
    SelfRemovingObserver self;
    r->AddObserver(&self);
    r->AddObserver(&late);
    r->AddObserver(&slow); // called first
    std::thread locker([&] {
        if (r->Lock(nullptr) == Resource::RES_OK)
            r->Unlock();
    });
    ASSERT_TRUE(WaitUntil([&] { return slow.in.load(); }));
    r->RemoveObserver(&late);
    late.removed = true;
    locker.join();
    EXPECT_EQ(late.late.load(), 0);
    EXPECT_EQ(self.calls, 1);
    r->RemoveObserver(&slow);
    r->ReleaseReference();
}

namespace {

// Signals its load, and takes a while over it.
class SlowLoad : public Counted {
public:
    SlowLoad(const std::string& n, const ResourceDatabase* db, std::atomic<bool>& started, std::atomic<bool>& ended)
        : Counted(n, db), started(started), ended(ended)
    {
    }
    Results Load(const ResourceDatabase* db, const std::string& n) override
    {
        started = true;
        std::this_thread::sleep_for(200ms);
        ended = true;
        return Counted::Load(db, n);
    }

private:
    std::atomic<bool>& started;
    std::atomic<bool>& ended;
};

} // namespace

TEST(ResourceTeardown, WaitsForALoadOfItsResource)
{
    System sys;
    std::atomic<bool> started{false}, ended{false};
    FlyType slow("slow", [&](const std::string& n, const ResourceDatabase* db) {
        return new SlowLoad(n, db, started, ended);
    });
    sys.types.Register("slow", &slow);
    testing_support::TempFolder dir;
    auto db = std::make_unique<ResourceDatabase>("slow", dir.path());
    Resource* r = db->Get("s.slow", ResourceDatabase::kNoCache);
    ASSERT_NE(r, nullptr);
    std::thread locker([&] {
        if (r->Lock(nullptr) == Resource::RES_OK)
            r->Unlock();
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    db.reset();
    EXPECT_TRUE(ended.load()) << "the database went while a load of its resource ran";
    locker.join();
    EXPECT_EQ(r->GetOwner(), nullptr);
    r->ReleaseReference();
}

// Each database's on-the-fly creation looks up the other database at once
// (their types make the resources while both lookups are under way).
TEST(ResourceTypes, CreateRunsWithoutTheDatabasesLock)
{
    EXPECT_EQ(testing_support::runInChild([] {
        System sys;
        std::barrier<> meet(2);
        const ResourceDatabase* dbs[2] = {};
        // The type outlives the databases, whose teardown lets go of what it
        // made.
        FlyType cross("x", [&](const std::string& n, const ResourceDatabase* db) {
            if (n.rfind("cross", 0) == 0) {
                meet.arrive_and_wait();
                if (Resource* found = dbs[db == dbs[0]]->Get("plain.x", ResourceDatabase::kNoCache))
                    found->ReleaseReference();
            }
            return new Counted(n, db);
        });
        sys.types.Register("x", &cross);
        testing_support::TempFolder dir;
        ResourceDatabase one("one", dir.path()), two("two", dir.path());
        dbs[0] = &one;
        dbs[1] = &two;
        std::thread first([&] {
            if (Resource* r = one.Get("cross1.x", ResourceDatabase::kNoCache))
                r->ReleaseReference();
        });
        std::thread second([&] {
            if (Resource* r = two.Get("cross2.x", ResourceDatabase::kNoCache))
                r->ReleaseReference();
        });
        first.join();
        second.join();
        return one.GetEntryCount() == 2 && two.GetEntryCount() == 2 ? 0 : 1;
    }, 10), 0) << "a deadlock, or an entry missing";
}

// A resource whose last hold is the loader's (it was let go of while queued,
// and its load failed) is destroyed once the loader has given up its load
// mutex: its destructor may tear a database down, which pauses the loader.
TEST(ResourceLoader, DestroysWhatItHeldLastOutsideItsLoadMutex)
{
    EXPECT_EQ(testing_support::runInChild([] {
        struct TearsDownOnDestruction : Counted {
            using Counted::Counted;
            std::unique_ptr<ResourceDatabase> database;
            std::atomic<bool>* torndown = nullptr;
            ~TearsDownOnDestruction() override
            {
                database.reset();
                *torndown = true;
            }
        };
        LoadedSystem sys;
        testing_support::TempFolder dir;
        std::atomic<bool> torndown = false;
        auto* r = new TearsDownOnDestruction("r", nullptr);
        r->torndown = &torndown;
        r->fail = true;
        r->database = std::make_unique<ResourceDatabase>("spare", dir.path());
        r->AddReference();
        ResourceLoader* loader = sys.rs->GetLoader();
        loader->LockLoad(); // queued and let go of before the loader takes it up
        r->Cache(false);
        r->ReleaseReference();
        loader->UnlockLoad();
        return WaitUntil([&] { return torndown.load(); }) ? 0 : 1;
    }, 10), 0) << "-1: the loader's thread did not come back (killed at the limit)";
}
