// Teardowns and observers against one another: a parent torn down while its
// child's own teardown waits for a walk through the child, a load that looks
// up in its closing database, the last releases of an alias and its target
// at once after the target's database went, two observers that remove each
// other from their resources while both are notified, and an observer
// removed by an earlier observer of the same notification. Also: a
// resource's own load does not queue it, a second alias of a standing name
// is refused, and the loader is switched while loads are queued; an
// observer removed while its call runs around a nested notification; a
// teardown of a parent or child without the system's list; an instance
// outliving the database it was made from. A deadlock
// runs in a child process with a time limit and shows as its failure.
#include "ResourceTestKit.h"
#include "ChildProcess.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace Qor;
using namespace resource_kit;
using namespace std::chrono_literals;

namespace {

// Runs `onFly` in every on-the-fly creation, and makes nothing.
class HookType : public ResourceTypeBase {
public:
    explicit HookType(std::string n) : ResourceTypeBase(std::move(n)) {}
    std::function<void(const ResourceDatabase*)> onFly;
    Resource* Create(const std::string& n, const ResourceDatabase* db) const override
    {
        auto* r = new Counted(n, db);
        Init(*r);
        return r;
    }
    Resource* CreateOnTheFly(const std::string&, const ResourceDatabase* db) const override
    {
        if (onFly)
            onFly(db);
        return nullptr;
    }
};

// Makes resources on the fly whose load runs `onLoad`.
class HookLoadType : public ResourceTypeBase {
public:
    explicit HookLoadType(std::string n) : ResourceTypeBase(std::move(n)) {}
    std::function<Resource::Results(const ResourceDatabase*)> onLoad;
    class Made : public Counted {
    public:
        using Counted::Counted;
        const HookLoadType* maker = nullptr;
        Results Load(const ResourceDatabase* db, const std::string& n) override
        {
            return maker->onLoad ? maker->onLoad(db) : Counted::Load(db, n);
        }
    };
    Resource* Create(const std::string& n, const ResourceDatabase* db) const override
    {
        auto* r = new Made(n, db);
        r->maker = this;
        Init(*r);
        return r;
    }
    Resource* CreateOnTheFly(const std::string& n, const ResourceDatabase* db) const override { return Create(n, db); }
};

// A database without files.
struct Bare : ResourceDatabase {
    explicit Bare(std::string n) : ResourceDatabase(std::move(n)) {}
};


} // namespace

// G's walk has pinned C and runs inside C's lookup; C's teardown waits for
// that pin, and meanwhile C's parent P is torn down. The walk must not reach
// the freed P from C (shown by the sanitizers), and C, closing, takes no new
// parent.
TEST(ResourceTeardownOrder, ParentTornDownWhileClosingChildIsWalked)
{
    System sys;
    HookType hook("hook");
    sys.types.Register("hook", &hook);
    testing_support::TempFolder dir;
    auto* parent = new ResourceDatabase("p", dir.path());
    auto* child = new ResourceDatabase("c", dir.path());
    ResourceDatabase grandchild("g", dir.path()), late("late", dir.path());
    ASSERT_TRUE(child->AddParent(parent));
    ASSERT_TRUE(grandchild.AddParent(child));
    std::atomic<bool> inChild{false}, go{false};
    hook.onFly = [&](const ResourceDatabase* db) {
        if (db == child) {
            inChild = true;
            WaitUntil([&] { return go.load(); });
        }
    };
    std::thread walker([&] {
        if (Resource* r = grandchild.Get("x.hook", ResourceDatabase::kNoPlaceholder))
            r->ReleaseReference();
    });
    WaitUntil([&] { return inChild.load(); });
    std::thread closer([&] { delete child; });
    std::this_thread::sleep_for(200ms); // the child is closing, waiting for the walk's pin
    EXPECT_FALSE(child->AddParent(&late));
    delete parent;
    go = true;
    walker.join();
    closer.join();
}

// X's load pins X's database C, which is closing, and looks up a name in it
// that its type makes on the fly. C makes nothing more: the load runs as a
// free-standing one (no database passed) and nothing outlives C.
TEST(ResourceTeardownOrder, LoadMakesNothingInItsClosingDatabase)
{
    HookLoadType slow("slow"), dep("dep");
    CountedType fly("fly", true);
    LoadedSystem sys({{"slow", &slow}, {"dep", &dep}, {"fly", &fly}});
    testing_support::TempFolder dir;
    std::atomic<bool> yLoading{false}, yGo{false}, xLoading{false}, xGo{false};
    std::atomic<Resource*> made{nullptr};
    std::atomic<const ResourceDatabase*> passed{nullptr};
    slow.onLoad = [&](const ResourceDatabase*) {
        yLoading = true;
        WaitUntil([&] { return yGo.load(); });
        return Resource::RES_OK;
    };
    dep.onLoad = [&](const ResourceDatabase* db) {
        xLoading = true;
        passed = db;
        WaitUntil([&] { return xGo.load(); });
        if (db)
            made = db->Get("d.fly", ResourceDatabase::kNoCache);
        return Resource::RES_OK;
    };
    auto* other = new ResourceDatabase("e", dir.path());
    auto* closing = new ResourceDatabase("c", dir.path());
    Resource* y = other->Get("y.slow"); // the loader loads it and waits
    ASSERT_TRUE(y);
    WaitUntil([&] { return yLoading.load(); });
    Resource* x = closing->Get("x.dep", ResourceDatabase::kNoCache);
    ASSERT_TRUE(x);
    std::thread closer([&] { delete closing; });
    std::this_thread::sleep_for(200ms); // past the first wait for pins, pausing the loader
    std::thread locker([&] {
        if (x->Lock(closing) == Resource::RES_OK)
            x->Unlock();
        x->ReleaseReference();
    });
    WaitUntil([&] { return xLoading.load(); });
    yGo = true;
    std::this_thread::sleep_for(200ms);
    xGo = true;
    locker.join();
    closer.join();
    EXPECT_EQ(passed.load(), nullptr);
    EXPECT_EQ(made.load(), nullptr);
    if (Resource* d = made.load())
        d->ReleaseReference();
    y->ReleaseReference();
    delete other;
}

// An alias into a parent, taken out of its database by the parent's
// teardown, and its target, released for the last time at once (shown by
// the sanitizers).
TEST(ResourceTeardownOrder, AliasAndTargetLastReleasesAtOnce)
{
    System sys;
    testing_support::TempFolder dir;
    std::atomic<int> round{0}, released{0};
    int listed = 0;
    std::atomic<Resource*> alias{nullptr}, target{nullptr};
    auto releaser = [&](bool ofTarget) {
        for (int seen = 0;;) {
            const int now = round.load();
            if (now < 0)
                return;
            if (now == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = now;
            (ofTarget ? target : alias).load()->ReleaseReference();
            released.fetch_add(1);
        }
    };
    WriteFile(dir.path() + "/ap/x.tex", "x");
    WriteFile(dir.path() + "/ad/al.alias", "x.tex\n");
    std::thread one(releaser, false), two(releaser, true);
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
        auto* parent = new ResourceDatabase("ap", dir.path());
        auto* child = new ResourceDatabase("ad", dir.path());
        ASSERT_TRUE(child->AddParent(parent));
        Resource* t = parent->Get("x.tex", ResourceDatabase::kNoCache);
        ASSERT_TRUE(t);
        Resource* a = child->CreateAliasResource("al.tex", "al.alias");
        ASSERT_TRUE(a);
        delete parent;
        listed += t->GetRedirCount() != 0; // the alias, off its database, must be off the list
        alias = a;
        target = t;
        released = 0;
        round = i;
        while (released.load() < 2)
            std::this_thread::yield();
        delete child;
    }
    round = -1;
    one.join();
    two.join();
    EXPECT_EQ(listed, 0);
}

// Two observers, each notified on its own thread, remove each other from
// the other's resource: neither waits for the other.
TEST(ResourceTeardownOrder, ObserversRemovingEachOtherDoNotWait)
{
    const int answer = testing_support::runInChild([] {
        System sys;
        testing_support::TempFolder dir;
        ResourceDatabase db("obs", dir.path());
        Resource* r1 = db.Get("r1.fly");
        Resource* r2 = db.Get("r2.fly");
        std::barrier both(2);
        struct Observer : ResourceObserver {
            std::function<void()> f;
            void ResourceLoaded(const Resource*) const override { f(); }
        } o1, o2;
        o1.f = [&] {
            both.arrive_and_wait();
            r2->RemoveObserver(&o2);
        };
        o2.f = [&] {
            both.arrive_and_wait();
            r1->RemoveObserver(&o1);
        };
        r1->AddObserver(&o1);
        r2->AddObserver(&o2);
        std::thread t1([&] { r1->Lock(&db); });
        std::thread t2([&] { r2->Lock(&db); });
        t1.join();
        t2.join();
        r1->Unlock();
        r2->Unlock();
        r1->ReleaseReference();
        r2->ReleaseReference();
        return 0;
    }, 5);
    EXPECT_EQ(answer, 0) << "a deadlock";
}

// An observer removed and deleted by an earlier observer of the same
// notification is not called by it.
TEST(ResourceTeardownOrder, ObserverRemovedByAnEarlierOneIsNotCalled)
{
    System sys;
    testing_support::TempFolder dir;
    ResourceDatabase db("obs", dir.path());
    Resource* r = db.Get("r.fly");
    ASSERT_TRUE(r);
    struct Counting : ResourceObserver {
        std::atomic<int>* calls;
        void ResourceLoaded(const Resource*) const override { ++*calls; }
    };
    std::atomic<int> calls{0};
    auto* later = new Counting;
    later->calls = &calls;
    struct Remover : ResourceObserver {
        Resource* r;
        Counting* other;
        void ResourceLoaded(const Resource*) const override
        {
            r->RemoveObserver(other);
            delete other;
        }
    } first;
    first.r = r;
    first.other = later;
    r->AddObserver(later); // the list is called from its back
    r->AddObserver(&first);
    ASSERT_EQ(r->Lock(&db), Resource::RES_OK);
    r->Unlock();
    EXPECT_EQ(calls.load(), 0);
    r->RemoveObserver(&first);
    r->ReleaseReference();
}

// A forced Cache made by a resource's own load does not queue it: the loader
// would load it a second time beside the load under way.
TEST(ResourceTeardownOrder, OwnLoadDoesNotQueueItsResource)
{
    HookLoadType self("self");
    LoadedSystem sys({{"self", &self}});
    testing_support::TempFolder dir;
    ResourceDatabase db("own", dir.path());
    Resource* r = db.Get("r.self", ResourceDatabase::kNoCache);
    ASSERT_TRUE(r);
    std::atomic<int> loads{0};
    std::atomic<bool> queued{false};
    self.onLoad = [&](const ResourceDatabase*) {
        if (loads.fetch_add(1) == 0) {
            r->Cache(true);
            queued = r->GetStatus() == Resource::Status::Cached;
            std::this_thread::sleep_for(100ms);
        }
        return Resource::RES_OK;
    };
    ASSERT_EQ(r->Lock(&db), Resource::RES_OK);
    r->Unlock();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(queued.load());
    EXPECT_EQ(loads.load(), 1);
    r->ReleaseReference();
}

// A second alias of a name that stands in the table already is refused: the
// table keeps one live entry of a name.
TEST(ResourceTeardownOrder, AliasOfANameThatStandsIsRefused)
{
    System sys;
    testing_support::TempFolder dir;
    WriteFile(dir.path() + "/np/x.tex", "x");
    WriteFile(dir.path() + "/nc/al.alias", "x.tex\n");
    ResourceDatabase parent("np", dir.path()), child("nc", dir.path());
    ASSERT_TRUE(child.AddParent(&parent));
    Resource* first = child.CreateAliasResource("al.tex", "al.alias");
    ASSERT_TRUE(first);
    const std::size_t entries = child.GetEntryCount();
    Resource* second = child.CreateAliasResource("al.tex", "al.alias");
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(child.GetEntryCount(), entries);
    if (second)
        second->ReleaseReference();
    first->ReleaseReference();
}

// Switching the loader thread on and off while another thread queues loads
// (a data race for the thread sanitizer otherwise).
TEST(ResourceTeardownOrder, LoaderSwitchedWhileQueueing)
{
    CountedType plain("plain", true);
    LoadedSystem sys({{"plain", &plain}});
    testing_support::TempFolder dir;
    ResourceDatabase db("switch", dir.path());
    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        for (bool on = false; !stop.load(); on = !on)
            sys.rs->EnableResourceThread(on);
    });
    for (int i = 0; i < 200; ++i)
        if (Resource* r = db.Get("r" + std::to_string(i) + ".plain"))
            r->ReleaseReference();
    stop = true;
    switcher.join();
    sys.rs->EnableResourceThread(true);
}

// Y is called first; inside, its resource is loaded again on the same thread
// and the nested notification calls X, which meanwhile lets another thread
// remove Y. That removal must return only after Y's outer call has ended.
TEST(ResourceTeardownOrder, RemoveObserverWaitsForACallAroundANestedNotification)
{
    System sys;
    Bare db("n");
    Resource* r = db.Get("r.fly");
    ASSERT_TRUE(r);
    std::atomic<bool> inNested{false}, removed{false}, outerRunning{false}, outerRunningAtRemoval{false};
    struct Outer : ResourceObserver {
        const ResourceDatabase* db = nullptr;
        std::atomic<bool>* running = nullptr;
        mutable std::atomic<int> calls{0};
        void ResourceLoaded(const Resource* res) const override
        {
            if (++calls != 1)
                return;
            *running = true;
            auto* again = const_cast<Resource*>(res);
            again->Cache(true);
            if (again->Lock(db) == Resource::RES_OK)
                again->Unlock();
            std::this_thread::sleep_for(50ms);
            *running = false;
        }
    } y;
    struct Inner : ResourceObserver {
        std::atomic<bool>* inNested = nullptr;
        std::atomic<bool>* removed = nullptr;
        mutable std::atomic<int> calls{0};
        void ResourceLoaded(const Resource*) const override
        {
            if (++calls != 1)
                return;
            *inNested = true;
            for (int i = 0; i < 30 && !removed->load(); ++i)
                std::this_thread::sleep_for(10ms);
        }
    } x;
    y.db = &db;
    y.running = &outerRunning;
    x.inNested = &inNested;
    x.removed = &removed;
    r->AddObserver(&x);
    r->AddObserver(&y); // the back of the list: called first
    std::thread remover([&] {
        WaitUntil([&] { return inNested.load(); });
        r->RemoveObserver(&y);
        outerRunningAtRemoval = outerRunning.load();
        removed = true;
    });
    if (r->Lock(&db) == Resource::RES_OK)
        r->Unlock();
    remover.join();
    EXPECT_FALSE(outerRunningAtRemoval.load());
    r->RemoveObserver(&x);
    r->ReleaseReference();
}

// The parent graph is kept by the databases themselves: a teardown leaves
// its children's parents and its parents' children whatever system is
// installed, so no walk or later teardown reaches a freed database (shown
// by the sanitizers besides the counts).
TEST(ResourceTeardownOrder, TeardownLeavesTheParentGraphWithoutTheSystemsList)
{
    enum class Order { ParentFirstNoSystem, ParentFirstSystemInstalledLater, ChildFirstNoSystem };
    for (Order order : {Order::ParentFirstNoSystem, Order::ParentFirstSystemInstalledLater, Order::ChildFirstNoSystem}) {
        SCOPED_TRACE(int(order));
        auto* parent = new Bare("p");
        auto* child = new Bare("c");
        ASSERT_TRUE(child->AddParent(parent));
        std::unique_ptr<System> sys;
        if (order == Order::ParentFirstSystemInstalledLater)
            sys = std::make_unique<System>();
        if (order == Order::ChildFirstNoSystem) {
            delete child;
            delete parent;
            continue;
        }
        delete parent;
        std::vector<std::string> names;
        child->GetParentResourceDatabases(names);
        EXPECT_TRUE(names.empty());
        if (Resource* r = child->Get("x.tex"))
            r->ReleaseReference();
        delete child;
    }
}

// An instance is its caller's own: free-standing from the start, in no
// table, so the teardown of the database it was made from leaves it whole,
// and its lock and its last release touch no database.
TEST(ResourceTeardownOrder, InstanceIsFreeStanding)
{
    System sys;
    auto* db = new Bare("d");
    Resource* r = db->Get("a.fly");
    ASSERT_TRUE(r);
    Resource* instance = r->CreateInstance("b.fly");
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetOwner(), nullptr);
    EXPECT_TRUE(db->Entries("b.fly").empty());
    instance->AddReference();
    r->ReleaseReference();
    delete db;
    EXPECT_EQ(instance->Lock(nullptr), Resource::RES_OK);
    instance->Unlock();
    instance->ReleaseReference();
}
