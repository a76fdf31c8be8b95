// Loads, finishes and observers that throw (the kernel's File throws on a
// damaged file): the resource is left Invalid and unworked, so no later lock
// or RemoveObserver on another thread waits for ever, the loader thread
// lives on, and a finish that throws still finishes the rest of its batch.
// Types whose Create or CreateOnTheFly throws make no resource: no lookup
// throws, and every reference and pin the lookup took goes back, also when
// the thread's own end passes through the type's code.
#include "ResourceTestKit.h"
#include "TempFolder.h"
#include "Qor/Mondrel/resources/ResourceInstance.h"
#include "Qor/Tarvik/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <future>
#include <pthread.h>
#include <stdexcept>
#include <thread>

using namespace Qor;
using resource_kit::Status;

namespace {

// Throws from the step its name asks for: "load" in Load, "again" in every
// Load after the first, "onload" in OnLoad before the resource is made
// Available; "endload" cancels the calling thread in OnLoad.
class Throwing : public resource_kit::Counted {
public:
    using Counted::Counted;
    Results Load(const ResourceDatabase* db, const std::string& n) override
    {
        if (GetName().find("load-") == 0 || (GetName().find("again-") == 0 && loads > 0))
            throw std::runtime_error("damaged file");
        return Counted::Load(db, n);
    }
    void OnLoad() override
    {
        if (GetName().find("onload-") == 0)
            throw std::runtime_error("damaged data");
        if (GetName().find("endload-") == 0) {
            ::pthread_cancel(::pthread_self());
            ::pthread_testcancel();
        }
        Counted::OnLoad();
    }
};

class ThrowingType : public ResourceTypeBase {
public:
    ThrowingType() : ResourceTypeBase("bad") {}
    Resource* Create(const std::string& n, const ResourceDatabase* db) const override
    {
        auto* r = new Throwing(n, db);
        Init(*r);
        return r;
    }
};

class ThrowingObserver : public ResourceObserver {
public:
    void ResourceLoaded(const Resource*) const override { throw std::runtime_error("observer"); }
};

struct ThrowFixture {
    ThrowingType type;
    testing_support::TempFolder dir;
    std::unique_ptr<resource_kit::LoadedSystem> sys;
    std::unique_ptr<ResourceDatabase> db;

    explicit ThrowFixture(bool background)
    {
        for (const char* n : {"load-a.bad", "onload-a.bad", "fine.bad", "onload-b.bad", "again-a.bad", "endload-a.bad"})
            resource_kit::WriteFile(dir / (std::string("db/") + n), "");
        sys = std::make_unique<resource_kit::LoadedSystem>(
            std::initializer_list<std::pair<const char*, const ResourceTypeBase*>>{{"bad", &type}});
        sys->rs->EnableResourceThread(background);
        db = std::make_unique<ResourceDatabase>("db", dir.path());
    }
    ~ThrowFixture()
    {
        for (Resource* r : {bad, fine})
            if (r)
                r->ReleaseReference();
    }

    // Looks up `name`, then "fine.bad" (so the loader takes them in that
    // order), held to the end of the test.
    bool Queue(const char* name)
    {
        bad = db->Get(name);
        fine = db->Get("fine.bad");
        return bad && fine;
    }
    Resource* bad = nullptr;
    Resource* fine = nullptr;
};

// Runs call on a thread of its own: whether it returned within 5 s. A call
// that waits for ever is left waiting (what it reads must outlive the test).
template <class Call> bool ReturnsInTime(Call call)
{
    auto returned = std::make_shared<std::promise<void>>();
    std::thread([call, returned] {
        call();
        returned->set_value();
    }).detach();
    return returned->get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

} // namespace

// A lock's own load or OnLoad that throws reaches the caller and leaves the
// resource Invalid with no worker: another thread's lock answers at once.
TEST(ResourceThrow, ALockWhoseLoadThrowsLeavesTheResourceInvalid)
{
    for (const char* name : {"load-a.bad", "onload-a.bad"}) {
        SCOPED_TRACE(name);
        ThrowFixture f(false);
        Resource* r = f.db->Get(name, ResourceDatabase::kNoCache);
        ASSERT_NE(r, nullptr);
        EXPECT_THROW(r->Lock(f.db.get()), std::runtime_error);
        EXPECT_EQ(r->GetStatus(), Status::Invalid);
        EXPECT_FALSE(r->HasWorker());
        EXPECT_FALSE(r->IsLocked());
        auto result = std::make_shared<std::atomic<int>>(-1);
        const ResourceDatabase* db = f.db.get();
        ASSERT_TRUE(ReturnsInTime([r, db, result] { result->store(int(r->Lock(db))); }))
            << "another thread's lock waits for the thrown load";
        EXPECT_EQ(result->load(), int(Resource::RES_INVALID));
        r->ReleaseReference();
    }
}

// An observer that throws ends its call: RemoveObserver on another thread
// returns, and the resource, loaded, stays Available.
TEST(ResourceThrow, AnObserverThatThrowsIsNoLongerCalled)
{
    ThrowFixture f(false);
    Resource* r = f.db->Get("fine.bad", ResourceDatabase::kNoCache);
    ASSERT_NE(r, nullptr);
    // Leaked if RemoveObserver waits for ever.
    auto* observer = new ThrowingObserver;
    r->AddObserver(observer);
    EXPECT_THROW(r->Lock(f.db.get()), std::runtime_error);
    EXPECT_EQ(r->GetStatus(), Status::Available);
    EXPECT_FALSE(r->HasWorker());
    ASSERT_TRUE(ReturnsInTime([r, observer] { r->RemoveObserver(observer); }))
        << "RemoveObserver waits for a call that ended with a throw";
    delete observer;
    r->ReleaseReference();
}

// An observer that throws after another step took the resource on (here:
// its last reference let go, the bin given it, and a lookup taking it back
// as Loaded) leaves it as that step made it: the lookup's resource loads.
class HandingOnObserver : public ResourceObserver {
public:
    HandingOnObserver(Resource*& held, ResourceDatabase& db) : held(held), db(db) {}
    void ResourceLoaded(const Resource*) const override
    {
        held->ReleaseReference();
        long long excess = 1LL << 40;
        db.ProcessLRU(excess);
        held = db.Get("fine.bad");
        throw std::runtime_error("observer");
    }
    Resource*& held;
    ResourceDatabase& db;
};

TEST(ResourceThrow, AnObserverThatThrowsLeavesWhatAnotherStepMadeOfTheResource)
{
    ThrowFixture f(false);
    Resource* held = f.db->Get("fine.bad");
    ASSERT_NE(held, nullptr);
    Resource* r = held;
    HandingOnObserver observer(held, *f.db);
    r->AddObserver(&observer);
    EXPECT_THROW(r->Lock(f.db.get()), std::runtime_error);
    r->RemoveObserver(&observer);
    ASSERT_EQ(held, r);
    EXPECT_NE(r->GetStatus(), Status::Invalid);
    EXPECT_EQ(r->Lock(f.db.get()), Resource::RES_OK);
    r->Unlock();
    held->ReleaseReference();
}

// On the loader thread a load that throws leaves the resource Invalid and
// out of the load-complete list; the thread goes on loading.
TEST(ResourceThrow, ALoaderLoadThatThrowsLeavesTheResourceInvalid)
{
    ThrowFixture f(true);
    ASSERT_TRUE(f.Queue("load-a.bad"));
    EXPECT_TRUE(resource_kit::WaitUntil([&] {
        return f.bad->GetStatus() == Status::Invalid && f.fine->GetStatus() == Status::Loaded;
    }));
    EXPECT_EQ(f.sys->rs->LoadCompleteCount(), 1u);
    EXPECT_EQ(f.bad->Lock(f.db.get()), Resource::RES_INVALID);
}

// An OnLoad that throws while Update finishes background loads reaches the
// caller of Update once the rest of the batch is finished and let go of.
TEST(ResourceThrow, AFinishThatThrowsFinishesTheRestOfItsBatch)
{
    ThrowFixture f(true);
    ASSERT_TRUE(f.Queue("onload-b.bad"));
    ASSERT_TRUE(resource_kit::WaitUntil([&] { return f.sys->rs->LoadCompleteCount() == 2; }));
    EXPECT_THROW(f.sys->rs->ProcessLoadComplete(), std::runtime_error);
    EXPECT_EQ(f.sys->rs->LoadCompleteCount(), 0u);
    EXPECT_EQ(f.bad->GetStatus(), Status::Invalid);
    EXPECT_FALSE(f.bad->HasWorker());
    EXPECT_EQ(f.fine->GetStatus(), Status::Available);
    // Only the database's reference is left on each.
    EXPECT_EQ(f.bad->GetInternalReferenceCount(), 1);
    EXPECT_EQ(f.fine->GetInternalReferenceCount(), 1);
}

// A thread cancelled inside an OnLoad that Update finishes unwinds to its
// end at once (held back by the finish's catch, it would abort the
// process); the batch it leaves lets go of the list's references.
TEST(ResourceThrow, AThreadCancelledInsideAFinishLetsGoOfTheRestOfItsBatch)
{
    ThrowFixture f(true);
    ASSERT_TRUE(f.Queue("endload-a.bad"));
    ASSERT_TRUE(resource_kit::WaitUntil([&] { return f.sys->rs->LoadCompleteCount() == 2; }));
    std::atomic<bool> returned{false};
    std::thread([&] {
        f.sys->rs->ProcessLoadComplete();
        returned = true;
    }).join();
    EXPECT_FALSE(returned);
    EXPECT_EQ(f.sys->rs->LoadCompleteCount(), 0u);
    EXPECT_FALSE(f.bad->HasWorker());
    EXPECT_EQ(f.bad->GetInternalReferenceCount(), 1);
    EXPECT_EQ(f.fine->GetInternalReferenceCount(), 1);
}

// After a forced Cache a lock's load that throws leaves the resource
// Invalid, as its first load would: the next lock answers RES_INVALID and
// loads nothing again. A copy of a locked handle whose lock throws gives
// the reference it took back.
TEST(ResourceThrow, ALoadThatThrowsAfterAForcedCacheLeavesTheResourceInvalid)
{
    ThrowFixture f(false);
    ResourceInstance handle;
    handle.Init(f.db.get(), "again-a.bad");
    ASSERT_EQ(handle.Lock(), Resource::RES_OK);
    Resource* r = handle.Get();
    r->Cache(true);
    ASSERT_EQ(r->GetStatus(), Status::Ready);
    EXPECT_THROW(ResourceInstance copy(handle), std::runtime_error);
    EXPECT_EQ(r->GetReferenceCount(), 1) << "the copy that was never made keeps a reference";
    EXPECT_EQ(r->GetStatus(), Status::Invalid);
    EXPECT_FALSE(r->HasWorker());
    EXPECT_EQ(r->Lock(f.db.get()), Resource::RES_INVALID);
    EXPECT_EQ(r->GetLoadCount(), 2);
    handle.Unlock();
}

namespace {

// A type whose code throws where a name holds "fail": Create for a file
// that exists (as on a damaged file), CreateOnTheFly for a name that also
// holds "fly"; for a name holding "end" it ends the calling thread with
// code 7 instead.
class BoomType : public ResourceTypeBase {
public:
    BoomType() : ResourceTypeBase("boom") {}
    Resource* Create(const std::string& n, const ResourceDatabase* db) const override
    {
        Fail(n);
        auto* r = new resource_kit::Counted(n, db);
        Init(*r);
        return r;
    }
    Resource* CreateOnTheFly(const std::string& n, const ResourceDatabase*) const override
    {
        if (n.find("fly") != std::string::npos)
            Fail(n);
        return nullptr;
    }
    static void Fail(const std::string& n)
    {
        if (n.find("fail") == std::string::npos)
            return;
        if (n.find("end") != std::string::npos)
            Thread::End(7);
        throw std::bad_alloc();
    }
};

struct BoomFixture {
    BoomType type;
    testing_support::TempFolder dir;
    std::unique_ptr<resource_kit::LoadedSystem> sys;
    std::unique_ptr<ResourceDatabase> child;
    // Leaked when its teardown waits for ever (the test has failed then).
    ResourceDatabase* parent = nullptr;

    BoomFixture()
    {
        for (const char* n : {"parent/fail.boom", "parent/fail-end.boom", "child/fail.boom", "child/def.boom"})
            resource_kit::WriteFile(dir / n, "");
        resource_kit::WriteFile(dir / "child/alias.txt", "def<%a>.boom\n");
        sys = std::make_unique<resource_kit::LoadedSystem>(
            std::initializer_list<std::pair<const char*, const ResourceTypeBase*>>{{"boom", &type}});
        parent = new ResourceDatabase("parent", dir.path());
        child = std::make_unique<ResourceDatabase>("child", dir.path());
        child->AddParent(parent);
    }
    ~BoomFixture()
    {
        child.reset();
        EXPECT_TRUE(ReturnsInTime([p = parent] { delete p; })) << "a parent's teardown waits for a pin";
    }
};

} // namespace

// A type's code that throws makes no resource: the lookup answers null (as
// for a missing name), the type's reference goes back, and a parent it was
// asked through is unpinned, so the parent can be torn down.
TEST(ResourceThrow, ATypeWhoseCodeThrowsMakesNoResource)
{
    for (const char* name : {"fail.boom", "fly-fail.boom", "parent-only"}) {
        SCOPED_TRACE(name);
        BoomFixture f;
        // "parent-only": the child has no such file, its parent's Create throws.
        const std::string asked = std::string(name) == "parent-only" ? "fail.boom" : name;
        if (std::string(name) == "parent-only")
            std::filesystem::remove(f.dir / "child/fail.boom");
        Resource* r = nullptr;
        EXPECT_NO_THROW(r = f.child->Get(asked, ResourceDatabase::kNoCache));
        EXPECT_EQ(r, nullptr);
        EXPECT_NO_THROW(EXPECT_FALSE(f.child->Exists(asked)));
        EXPECT_EQ(f.type.GetReferenceCount(), 0);
    }
}

// An alias whose template instance the type fails to make is not made, and
// the reference on its target goes back.
TEST(ResourceThrow, AnAliasWhoseInstanceThrowsLetsGoOfItsTarget)
{
    BoomFixture f;
    Resource* alias = nullptr;
    EXPECT_NO_THROW(alias = f.child->CreateAliasResource("fail-alias.boom", "alias.txt"));
    EXPECT_EQ(alias, nullptr);
    const std::vector<Resource*> target = f.child->Entries("def<%a>.boom");
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0]->GetReferenceCount(), 0);
    EXPECT_EQ(f.type.GetReferenceCount(), 1); // the target's own
}

// The thread's own end inside a parent's type ends the thread, not the
// lookup alone: the type's reference and the parent's pin go back.
TEST(ResourceThrow, AThreadEndInsideATypeEndsTheThreadAndUnpinsTheParent)
{
    BoomFixture f;
    static std::atomic<bool> returned;
    returned = false;
    ResourceDatabase* child = f.child.get();
    Thread thread(
        [](void* db) -> unsigned {
            static_cast<ResourceDatabase*>(db)->Get("fail-end.boom", ResourceDatabase::kNoCache);
            returned = true;
            return 1;
        },
        child);
    ASSERT_TRUE(thread.Lock(10000));
    EXPECT_EQ(thread.Terminate(), 7u);
    EXPECT_FALSE(returned);
    EXPECT_EQ(f.type.GetReferenceCount(), 0);
}
