// Removals and last releases on several threads while the bin deletes what
// it holds: each resource is deleted exactly once, by whichever step gets to
// it first, and no thread reads a resource after that. The sanitizer builds
// see a resource freed twice or read after its deletion; the count of
// resources left shows one deleted twice or never. Beside them: Update on two
// threads at once, variants added during lookups, and a database found by
// name while another thread builds it.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

using namespace Qor;

namespace {

constexpr int kRaceThreads = 8;
constexpr int kRaceNames = 42; // six names for each of the seven threads beside the bin's

std::string RaceName(int i)
{
    return "r" + std::to_string(i) + ".tex";
}

struct RaceDatabase {
    resource_kit::System sys;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> db;

    RaceDatabase()
    {
        for (int i = 0; i < kRaceNames; ++i)
            resource_kit::WriteFile(dir / ("race/" + RaceName(i)), "");
        db = std::make_unique<ResourceDatabase>("race", dir.path());
    }

    // Every name looked up and loaded, the one at index i in got[i].
    std::vector<Resource*> Load() const
    {
        std::vector<Resource*> got;
        for (int i = 0; i < kRaceNames; ++i) {
            Resource* r = db->Get(RaceName(i), ResourceDatabase::kNoCache);
            EXPECT_EQ(r->Lock(db.get()), Resource::RES_OK);
            r->Unlock();
            got.push_back(r);
        }
        return got;
    }
};

// Runs `rounds` rounds on kRaceThreads threads kept for all of them: each
// round the first thread runs setup(), then every thread t runs body(t),
// all starting together, then the first thread runs check(), which ends the
// rounds when it returns false.
template <class Setup, class Body, class Check>
void RaceRounds(int rounds, Setup setup, Body body, Check check)
{
    std::barrier sync(kRaceThreads);
    bool stop = false;
    const auto run = [&](int t) {
        for (int round = 0; round < rounds; ++round) {
            if (t == 0 && !stop)
                setup();
            sync.arrive_and_wait();
            if (stop)
                return;
            body(t);
            sync.arrive_and_wait();
            if (t == 0)
                stop = !check(round);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < kRaceThreads; ++t)
        threads.emplace_back(run, t);
    run(0);
    for (auto& th : threads)
        th.join();
}

} // namespace

// Each round binned resources are removed by name or by type while the bin
// empties itself or runs its expiry passes on another thread, and resources
// still held are released by one thread while another removes them.
TEST(ResourceRace, RemovalAgainstTheBinDeletesEachResourceOnce)
{
    const struct {
        const char* what;
        bool byType;
        bool expiry;
    } cases[] = {
        {"by name against Empty", false, false},
        {"by name against the expiry pass", false, true},
        {"by type against Empty", true, false},
        {"by type against the expiry pass", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RaceDatabase race;
        const long before = Resource::totalResources.load();
        std::vector<Resource*> got;
        const auto setup = [&] {
            got = race.Load();
            // Even indices go to the bin; odd ones stay held until the race.
            for (int i = 0; i < kRaceNames; i += 2)
                got[std::size_t(i)]->ReleaseReference();
            race.db->DumpUnusedResourcesFromCache();
            EXPECT_EQ(race.sys.cache->GetCount(), std::size_t(kRaceNames / 2));
        };
        const auto body = [&](int t) {
            if (t == 0) {
                if (!c.expiry)
                    race.sys.cache->Empty();
                for (int pass = 0; c.expiry && pass < 8; ++pass)
                    race.sys.cache->Update(20.0);
                return;
            }
            const int share = t - 1, next = t % (kRaceThreads - 1);
            if (c.byType)
                race.db->Remove(&race.sys.tex);
            for (int i = share; !c.byType && i < kRaceNames; i += kRaceThreads - 1)
                race.db->Remove(RaceName(i));
            // What the next thread removes, this one lets go of.
            for (int i = next; i < kRaceNames; i += kRaceThreads - 1)
                if (i % 2)
                    got[std::size_t(i)]->ReleaseReference();
        };
        const auto check = [&](int round) {
            race.sys.cache->Empty(); // what an expiry pass left
            EXPECT_EQ(race.db->GetEntryCount(), 0u) << "round " << round;
            EXPECT_EQ(Resource::totalResources.load(), before) << "round " << round;
            EXPECT_EQ(race.sys.rs->BinnedCount(), 0u) << "round " << round;
            return !testing::Test::HasFailure();
        };
        RaceRounds(60, setup, body, check);
    }
}

// Lookups and last releases on seven threads while the eighth dumps every
// unused resource and empties the bin: a release that drops the last
// reference may see its resource given up and deleted on the other thread
// at once, and must not read it after that.
TEST(ResourceRace, ALastReleaseAgainstTheBinNeverReadsADeletedResource)
{
    RaceDatabase race;
    const long before = Resource::totalResources.load();
    std::atomic<int> working{kRaceThreads - 1};
    const auto body = [&](int t) {
        if (t == 0) {
            while (working.load() > 0) {
                race.db->DumpUnusedResourcesFromCache();
                race.sys.cache->Empty();
            }
            return;
        }
        for (int k = 0; k < 1500; ++k) {
            Resource* r = race.db->Get(RaceName((t * 7 + k) % kRaceNames), ResourceDatabase::kNoCache);
            if (!r) {
                ADD_FAILURE() << "no resource for " << RaceName((t * 7 + k) % kRaceNames);
                break;
            }
            EXPECT_EQ(r->Lock(race.db.get()), Resource::RES_OK);
            r->Unlock();
            r->ReleaseReference();
        }
        working.fetch_sub(1);
    };
    RaceRounds(1, [] {}, body, [](int) { return true; });
    race.db->DumpUnusedResourcesFromCache();
    race.sys.cache->Empty();
    EXPECT_EQ(race.db->GetEntryCount(), 0u);
    EXPECT_EQ(Resource::totalResources.load(), before);
}

// Two threads that call Update at once each grow the clock by every step
// they take, and share the memory check's schedule without a race.
TEST(ResourceRace, UpdatesOnTwoThreadsGrowTheClockByEveryStep)
{
    ResourceTypeTable types;
    ResourceSystem rs(&types);
    constexpr int kSteps = 100000;
    std::barrier start(2);
    const auto run = [&] {
        start.arrive_and_wait();
        for (int i = 0; i < kSteps; ++i)
            rs.Update(0.001);
    };
    std::thread other(run);
    run();
    other.join();
    EXPECT_NEAR(rs.Clock(), 2 * kSteps * 0.001, 1e-6);
}

// Variants added while another thread's lookups search the files through
// them: each search reads the list as it stood at one moment, and the last
// variant added is searched by the next lookup (the sanitizer builds see a
// list read while it grows).
TEST(ResourceRace, VariantsAddedWhileLookupsSearchThroughThem)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    constexpr int kVariants = 300;
    resource_kit::WriteFile(dir / ("var/v" + std::to_string(kVariants - 1) + "/late.tex"), "");
    ResourceDatabase db("var", dir.path());
    std::barrier start(2);
    std::thread adder([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kVariants; ++i)
            db.AddVariant("v" + std::to_string(i));
    });
    start.arrive_and_wait();
    for (int i = 0; i < 2000; ++i)
        (void)db.Get("miss" + std::to_string(i) + ".tex", ResourceDatabase::kNoCache);
    adder.join();
    Resource* late = db.Get("late.tex", ResourceDatabase::kNoCache);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetStatus(), Resource::Status::Ready);
    late->ReleaseReference();
}

// Each round one thread builds a database with a file while another adds it
// as a parent by name as soon as it is found, and looks the file up through
// it: a database found by name is whole, so the lookup never misses.
TEST(ResourceRace, ADatabaseIsFoundByNameOnlyOnceBuilt)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    resource_kit::WriteFile(dir / "built/a.tex", "");
    ResourceDatabase child("child", dir.path());
    std::barrier sync(2);
    std::atomic<bool> stop{false};
    int misses = 0, rounds = 0;
    std::thread finder([&] {
        while (!stop.load()) {
            while (!child.AddParent("built"))
                std::this_thread::yield();
            Resource* r = child.Get("a.tex", ResourceDatabase::kNoCache | ResourceDatabase::kNoPlaceholder);
            if (r)
                r->ReleaseReference();
            else
                ++misses;
            sync.arrive_and_wait(); // looked through it
            sync.arrive_and_wait(); // it is torn down
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    do {
        auto parent = std::make_unique<ResourceDatabase>("built", dir.path());
        sync.arrive_and_wait();
        parent.reset();
        ++rounds;
        stop.store(rounds >= 5000 || std::chrono::steady_clock::now() > end);
        sync.arrive_and_wait();
    } while (!stop.load());
    finder.join();
    EXPECT_EQ(misses, 0) << "of " << rounds << " rounds";
}

// Seven threads look up and release a few names, so that their releases
// drop shared counts and last ones, while the eighth removes the names and
// empties the bin: each removal takes a resource out that lookups may still
// hold, and the last release of one taken out must still destroy it, once.
TEST(ResourceRace, ReleasesAgainstRemovalsDestroyEachResourceOnce)
{
    RaceDatabase race;
    const long before = Resource::totalResources.load();
    constexpr int kShared = 3;
    std::atomic<int> working{kRaceThreads - 1};
    const auto body = [&](int t) {
        if (t == 0) {
            for (int k = 0; working.load() > 0; ++k) {
                race.db->Remove(RaceName(k % kShared));
                race.db->DumpUnusedResourcesFromCache();
                race.sys.cache->Empty();
            }
            return;
        }
        for (int k = 0; k < 4000; ++k) {
            Resource* held = race.db->Get(RaceName(k % kShared), ResourceDatabase::kNoCache);
            Resource* again = race.db->Get(RaceName((k + t) % kShared), ResourceDatabase::kNoCache);
            if (!held || !again) {
                ADD_FAILURE() << "a lookup found nothing";
                break;
            }
            again->ReleaseReference();
            held->ReleaseReference();
        }
        working.fetch_sub(1);
    };
    RaceRounds(1, [] {}, body, [](int) { return true; });
    for (int i = 0; i < kShared; ++i)
        race.db->Remove(RaceName(i));
    race.db->DumpUnusedResourcesFromCache();
    race.sys.cache->Empty();
    EXPECT_EQ(race.db->GetEntryCount(), 0u);
    EXPECT_EQ(Resource::totalResources.load(), before);
}
