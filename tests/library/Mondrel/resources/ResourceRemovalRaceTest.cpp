// Removals by name and by type while other threads look the same names up,
// lock and release them, the bin runs its passes or is emptied, and the
// loader finishes loads, also through the redirects of a child database.
// Each place that names a resource (the table, the bin, the load-complete
// list, a redirect) holds a reference on it or lets go of it under the same
// lock before it can be deleted, and a resource that left its database is
// never found there again. The sanitizer builds see a resource
// freed twice or used after its deletion; the counts at the end show one
// deleted twice or never, and the table shows a lookup that took its own
// database for a parent.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Qor;

namespace {

constexpr int kRemovalThreads = 8;
// Long enough for thousands of removals on a loaded machine under the
// thread sanitizer, short enough for the whole test command.
constexpr auto kRemovalSpan = std::chrono::milliseconds(2000);
const std::string kSharedNames[] = {"a.tex", "b.tex", "c.tex"};

constexpr int kOwnNames = 6;

std::string OwnName(int t, int i)
{
    return "own" + std::to_string(t) + "-" + std::to_string(i) + ".tex";
}

// A lookup in db that queues the load, a lock on every other pass, a
// release; a miss is counted.
void LookUpIn(const ResourceDatabase& db, const std::string& name, long pass, std::atomic<int>& misses)
{
    Resource* r = db.Get(name);
    if (!r) {
        misses.fetch_add(1);
        return;
    }
    if (pass % 2 && r->Lock(&db) == Resource::RES_OK)
        r->Unlock();
    r->ReleaseReference();
}

// A database over a folder of the shared names and one name of each thread,
// in a resource system with the loader thread (`loading`) or without it.
struct RemovalRace {
    resource_kit::CountedType tex{"tex"};
    ResourceTypeTable types;
    std::unique_ptr<resource_kit::System> plain;
    std::unique_ptr<ResourceSystem> loading;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> db;
    const long before = Resource::totalResources.load();
    std::atomic<int> misses{0};

    explicit RemovalRace(bool withLoader)
    {
        types.Register("tex", &tex);
        if (withLoader) {
            loading = std::make_unique<ResourceSystem>(&types);
            loading->Init(nullptr);
        } else {
            plain = std::make_unique<resource_kit::System>();
        }
        for (const std::string& n : kSharedNames)
            resource_kit::WriteFile(dir / ("race/" + n), "");
        for (int t = 0; t < kRemovalThreads; ++t)
            for (int i = 0; i < kOwnNames; ++i)
                resource_kit::WriteFile(dir / ("race/" + OwnName(t, i)), "");
        db = std::make_unique<ResourceDatabase>("race", dir.path());
    }

    const ResourceTypeBase* Type() const { return loading ? &tex : &plain->tex; }

    void LookUp(const std::string& name, long pass) { LookUpIn(*db, name, pass, misses); }

    // Nothing stays behind once the database and the system are gone, and
    // no lookup made a redirect into the database it searched.
    void Finish()
    {
        EXPECT_EQ(misses.load(), 0);
        for (const std::string& n : kSharedNames)
            for (const Resource* e : db->Entries(n))
                EXPECT_FALSE(e->IsRedir()) << n;
        db.reset();
        loading.reset();
        plain.reset();
        EXPECT_EQ(Resource::totalResources.load(), before);
    }
};

template <class Body> void RunForSpan(Body body)
{
    resource_kit::RunForSpan(kRemovalThreads, kRemovalSpan, body, resource_kit::Idle);
}

// A child database over a folder that holds only an alias file, whose target
// and the shared names all live in its parent: every lookup in the child
// reaches them through a redirect (one made by a lookup, or the alias).
struct ParentRace {
    resource_kit::CountedType tex{"tex"};
    ResourceTypeTable types;
    std::unique_ptr<ResourceSystem> rs;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> parent, child;
    const long before = Resource::totalResources.load();
    std::atomic<int> misses{0};
    static constexpr const char* kAlias = "nick.tex";

    ParentRace()
    {
        types.Register("tex", &tex);
        rs = std::make_unique<ResourceSystem>(&types);
        rs->Init(nullptr);
        for (const std::string& n : kSharedNames)
            resource_kit::WriteFile(dir / ("up/" + n), "");
        resource_kit::WriteFile(dir / "kid/nick.txt", "; the alias\n" + kSharedNames[0] + "\n");
        parent = std::make_unique<ResourceDatabase>("up", dir.path());
        child = std::make_unique<ResourceDatabase>("kid", dir.path());
        child->AddParent(parent.get());
    }

    // The alias goes with its target; whoever misses it makes it again.
    void LookUpAlias(long pass)
    {
        Resource* r = child->Get(kAlias, ResourceDatabase::kNoPlaceholder);
        if (!r) {
            if (Resource* alias = child->CreateAliasResource(kAlias, "nick.txt"))
                alias->ReleaseReference();
            return;
        }
        if (pass % 2 && r->Lock(child.get()) == Resource::RES_OK)
            r->Unlock();
        r->ReleaseReference();
    }

    void LookUp(const std::string& name, long pass) { LookUpIn(*child, name, pass, misses); }

    // Every redirect left in the child stands for a resource its parent
    // still owns, and nothing stays behind once all is gone.
    void Finish()
    {
        EXPECT_EQ(misses.load(), 0);
        for (const std::string& n : {kSharedNames[0], kSharedNames[1], kSharedNames[2], std::string(kAlias)})
            for (const Resource* e : child->Entries(n)) {
                ASSERT_TRUE(e->IsRedir()) << n;
                ASSERT_NE(e->GetRedirection(), nullptr) << n;
                EXPECT_EQ(e->GetRedirection()->GetOwner(), parent.get()) << n;
            }
        child.reset();
        parent.reset();
        rs.reset();
        EXPECT_EQ(Resource::totalResources.load(), before);
    }
};

} // namespace

// A removal decides what to take back from the bin while a last release on
// another thread lets the loaded resource go into it and the bin's passes
// expire what it holds.
TEST(ResourceRemovalRace, RemovalAgainstLastReleasesAndTheBinsPasses)
{
    RemovalRace race(true);
    RunForSpan([&](int t, long pass) {
        const std::string& name = kSharedNames[std::size_t((t + pass) % 3)];
        if (t == 0 && pass % 4 == 0)
            race.db->Remove(name);
        else if (t == 1)
            race.loading->Update(0.6);
        else
            race.LookUp(name, pass);
    });
    race.Finish();
}

// Each thread looks up, locks and releases names of its own, then removes
// them, while another thread keeps giving every unused resource to the bin
// and emptying it: nobody looks a removed name up at that moment.
TEST(ResourceRemovalRace, RemovalAgainstDumpsOfUnusedResources)
{
    RemovalRace race(false);
    RunForSpan([&](int t, long) {
        if (t == 0) {
            race.db->DumpUnusedResourcesFromCache();
            race.plain->cache->Empty();
            return;
        }
        for (int i = 0; i < kOwnNames; ++i) {
            Resource* r = race.db->Get(OwnName(t, i), ResourceDatabase::kNoCache);
            if (!r) {
                race.misses.fetch_add(1);
                continue;
            }
            if (r->Lock(race.db.get()) == Resource::RES_OK)
                r->Unlock();
            r->ReleaseReference();
        }
        for (int i = 0; i < kOwnNames; ++i)
            race.db->Remove(OwnName(t, i));
    });
    race.Finish();
}

// Lookups and releases of three names on seven threads while the eighth
// removes them: a resource found in the database's own table is never taken
// for one found in a parent once its removal has cleared its owner.
TEST(ResourceRemovalRace, LookupsAndReleasesAgainstRemoval)
{
    RemovalRace race(false);
    RunForSpan([&](int t, long pass) {
        const std::string& name = kSharedNames[std::size_t((t + pass) % 3)];
        if (t == 0)
            race.db->Remove(name);
        else
            race.LookUp(name, pass);
    });
    race.Finish();
}

// All of it at once with the loader finishing loads: removals by name and
// by type, the frame's update, dumps and load completions on another
// thread, lookups that queue loads.
TEST(ResourceRemovalRace, RemovalWithLoadsCompleting)
{
    RemovalRace race(true);
    RunForSpan([&](int t, long pass) {
        const std::string& name = kSharedNames[std::size_t((t + pass) % 3)];
        if (t == 0) {
            if (pass % 16 == 0)
                race.db->Remove(race.Type());
            else if (pass % 2 == 0)
                race.db->Remove(name);
            else
                race.LookUp(name, pass);
        } else if (t == 1) {
            race.loading->Update(0.6);
        } else if (t == 2) {
            if (pass % 2)
                race.loading->DumpUnusedResourcesFromCache();
            else
                race.loading->ProcessLoadComplete();
        } else {
            race.LookUp(name, pass);
        }
    });
    race.Finish();
}

// Lookups and releases in a child of names that live in its parent, through
// the redirects the lookups make and through an alias, on eight threads,
// while a ninth removes those names from the parent and the frame's update
// and dumps run beside them: a redirect goes under the child's lock before
// its target can be deleted, so no lookup in the child takes a reference on
// a resource whose deletion has begun.
TEST(ResourceRemovalRace, LookupsThroughRedirectsAgainstRemovalInTheParent)
{
    ParentRace race;
    resource_kit::RunForSpan(
        kRemovalThreads + 1, kRemovalSpan,
        [&](int t, long pass) {
            const std::string& name = kSharedNames[std::size_t((t + pass) % 3)];
            if (t == kRemovalThreads)
                race.parent->Remove(name);
            else if (t % 4 == 0)
                race.LookUpAlias(pass);
            else
                race.LookUp(name, pass);
        },
        [&](long pass) {
            if (pass % 2)
                race.rs->DumpUnusedResourcesFromCache();
            else
                race.rs->Update(0.6);
        });
    race.Finish();
}

// The bin's pass has begun deleting an entry (it waits for the database's
// lock to take it out) when a lookup enters a fresh one of the name beside
// it: Remove(name) takes the fresh one, which lookups find, and leaves the
// dying one to the pass.
TEST(ResourceRemovalRace, RemovalByNameTakesTheLiveEntryBesideADyingOne)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    resource_kit::WriteFile(dir / "p/r.tex", "");
    auto db = std::make_unique<ResourceDatabase>("p", dir.path());
    Resource* dying = db->Get("r.tex", ResourceDatabase::kNoCache);
    ASSERT_EQ(dying->Lock(db.get()), Resource::RES_OK);
    dying->Unlock();
    dying->ReleaseReference();
    db->DumpUnusedResourcesFromCache();
    ASSERT_EQ(dying->GetStatus(), resource_kit::Status::Inactive);

    db->Lock(); // the pass marks the entry and waits here to take it out
    std::thread pass([&] { sys.cache->Update(100.0); });
    ASSERT_TRUE(resource_kit::WaitUntil([&] { return dying->GetStatus() == resource_kit::Status::Delete; }));
    Resource* fresh = db->Get("r.tex", ResourceDatabase::kNoCache);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, dying);
    fresh->ReleaseReference();
    ASSERT_EQ(db->Entries("r.tex"), (std::vector<Resource*>{dying, fresh}));
    db->Remove("r.tex");
    const std::vector<Resource*> left = db->Entries("r.tex");
    db->Unlock();
    pass.join();
    EXPECT_EQ(left, std::vector<Resource*>{dying}) << "the live entry stayed and the dying one was taken";
    EXPECT_TRUE(db->Entries("r.tex").empty());
}
