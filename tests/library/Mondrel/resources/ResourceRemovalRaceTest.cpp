// Removals by name and by type while other threads look the same names up,
// lock and release them, the bin runs its passes or is emptied, and the
// loader finishes loads. Each place that names a resource (the table, the
// bin, the load-complete list) holds a reference on it or lets go of it
// under the same lock before it can be deleted, and a resource that left its
// database is never found there again. The sanitizer builds see a resource
// freed twice or used after its deletion; the counts at the end show one
// deleted twice or never, and the table shows a lookup that took its own
// database for a parent.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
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

    // A lookup that queues the load, a lock on every other pass, a release.
    void LookUp(const std::string& name, long pass)
    {
        Resource* r = db->Get(name);
        if (!r) {
            misses.fetch_add(1);
            return;
        }
        if (pass % 2 && r->Lock(db.get()) == Resource::RES_OK)
            r->Unlock();
        r->ReleaseReference();
    }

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

// Runs body(t, pass) on kRemovalThreads threads, started together, pass after
// pass until the span is over.
template <class Body> void RunForSpan(Body body)
{
    std::atomic<bool> stop{false};
    std::barrier start(kRemovalThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kRemovalThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (long pass = 0; !stop.load(std::memory_order_relaxed); ++pass)
                body(t, pass);
        });
    start.arrive_and_wait();
    std::this_thread::sleep_for(kRemovalSpan);
    stop.store(true);
    for (auto& th : threads)
        th.join();
}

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
