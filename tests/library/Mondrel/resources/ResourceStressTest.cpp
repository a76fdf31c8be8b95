// Every public operation of the resource system mixed at random on eight
// threads for a few seconds: lookups with every flag, existence checks,
// alias and template lookups, handles that lock, copy and drop, queueing,
// releases, removals by name and by type, a child database that finds in its
// parent, child databases made and torn down while their parent is in use,
// parents made, added to the child and torn down while it looks up through
// them, a parent and its child torn down at once, an alias and its target
// released at once after the target's database went, observers added and
// removed around locks, loads that fail, the frame's update with bin passes and the memory check
// under a small budget, dumps, and the loader thread; once more with a type
// whose Create throws now and then. The test checks what
// must hold whatever the interleaving: no answer of a lookup is Inactive,
// Delete or destroyed; no object is loaded by two threads at once; no
// observer is called after its removal returned; nothing
// stays alive or referenced after the teardown. The seed is printed first;
// DAPPLEX_STRESS_SEED replays a run.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceInstance.h"
#include "Qor/Mondrel/resources/ResourceSystem.h"
#include "Qor/Tarvik/settings/Options.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Qor;
using resource_kit::Status;

namespace {

constexpr int kThreads = 8;
constexpr auto kSpan = std::chrono::milliseconds(3000);
// Far beyond any run, also under the thread sanitizer on a loaded machine.
constexpr auto kHang = std::chrono::seconds(90);
constexpr std::uint32_t kAlive = 0x51A7E5u;

// What the threads saw that must never be seen.
struct Faults {
    std::atomic<long> loadsAtOnce{0}, badAnswers{0}, loads{0}, lateNotes{0};
};

class Stressed : public Resource {
public:
    Stressed(std::string n, const ResourceDatabase* db, Faults& faults) : Resource(std::move(n), db), faults(faults)
    {
    }
    ~Stressed() override { alive = 0; }
    Results Load(const ResourceDatabase*, const std::string& n) override
    {
        faults.loads.fetch_add(1);
        if (inLoad.fetch_add(1) != 0)
            faults.loadsAtOnce.fetch_add(1);
        std::this_thread::yield();
        inLoad.fetch_sub(1);
        return n.find("bad") == std::string::npos ? RES_OK : RES_FAILED_TO_LOAD;
    }
    Results LoadTxt(const ResourceDatabase* db, const std::string& n) override { return Load(db, n); }
    // Big enough for a few dozen to pass the smallest budget.
    std::uint32_t CalculateSize() const override { return 1000000; }
    std::uint32_t CalculateDataSize() const override { return 500000; }

    std::atomic<std::uint32_t> alive{kAlive};

private:
    Faults& faults;
    std::atomic<int> inLoad{0};
};

class StressedType : public ResourceTypeBase {
public:
    explicit StressedType(Faults& faults) : ResourceTypeBase("st"), faults(faults) {}
    Resource* Create(const std::string& n, const ResourceDatabase* db) const override
    {
        // As on memory running out: every throwEvery-th creation throws.
        if (throwEvery && creations.fetch_add(1) % throwEvery == throwEvery - 1)
            throw std::bad_alloc();
        auto* r = new Stressed(n, db, faults);
        Init(*r);
        return r;
    }
    Resource* CreateOnTheFly(const std::string& n, const ResourceDatabase* db) const override
    {
        return n.rfind("fly", 0) == 0 ? Create(n, db) : nullptr;
    }

    unsigned throwEvery = 0;

private:
    Faults& faults;
    mutable std::atomic<unsigned> creations{0};
};

// Names a lookup may ask for: files of the parent and of the child, loads
// that fail, template instances and a template definition, names that no
// database has, alternatives, on-the-fly names and the two aliases.
const char* const kNames[] = {"a.st",       "b.st",        "c.st",       "bad1.st",   "tpl<red>.st",
                              "tpl<blue>.st", "def<%x>.st", "k.st",       "badk.st",   "missing.st",
                              "gone.st",    "none;b.st",   "fly1.st",    "fly2.st",   "nick.st",
                              "inst.st"};

std::uint32_t Seed()
{
    if (const char* text = std::getenv("DAPPLEX_STRESS_SEED"))
        return std::uint32_t(std::strtoul(text, nullptr, 10));
    return std::random_device()();
}

struct Stress {
    Faults faults;
    StressedType type{faults};
    ResourceTypeTable types;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceSystem> rs;
    std::unique_ptr<ResourceDatabase> up, kid;
    const long before = Resource::totalResources.load();

    Stress()
    {
        types.Register("st", &type);
        rs = std::make_unique<ResourceSystem>(&types);
        Options options;
        options.ProcessRaw("-ResourceMemory=10");
        rs->Init(&options);
        for (const char* n : {"a.st", "b.st", "c.st", "bad1.st", "tpl.st", "def.st"})
            resource_kit::WriteFile(dir / (std::string("up/") + n), "");
        for (const char* n : {"k.st", "badk.st"})
            resource_kit::WriteFile(dir / (std::string("kid/") + n), "");
        resource_kit::WriteFile(dir / "kid/nick.txt", "; an alias\na.st\n");
        resource_kit::WriteFile(dir / "kid/inst.txt", "def<%x>.st\n");
        up = std::make_unique<ResourceNamelessDatabase>(dir / "up", "stress-up");
        kid = std::make_unique<ResourceNamelessDatabase>(dir / "kid", "stress-kid");
        kid->AddParent(up.get());
    }

    // A resource handed out by a lookup: held, so never binned, being
    // deleted or gone.
    void Check(const Resource* r)
    {
        const Status s = r->GetStatus();
        const auto* st = dynamic_cast<const Stressed*>(r);
        if (s == Status::Inactive || s == Status::Delete || (st && st->alive.load() != kAlive))
            faults.badAnswers.fetch_add(1);
    }

    void LookUp(const ResourceDatabase& db, const std::string& name, int flags, bool lock)
    {
        Resource* r = db.Get(name, flags);
        if (!r)
            return;
        Check(r);
        if (lock && r->Lock(&db) == Resource::RES_OK)
            r->Unlock();
        r->ReleaseReference();
    }

    void Handles(const ResourceDatabase& db, const std::string& name)
    {
        ResourceInstance h;
        h.Init(&db, name);
        if (h)
            Check(h.Get());
        h.Lock();
        ResourceInstance copy(h);
        ResourceInstance assigned;
        assigned = copy;
        assigned.Lock();
        copy.Unlock();
        h.Reset();
    }

    // A child of the parent for a few lookups, then torn down.
    void ShortLivedChild(int t, std::mt19937& rng)
    {
        ResourceNamelessDatabase child(dir / "none", "stress-tmp" + std::to_string(t));
        child.AddParent(up.get());
        for (int i = 0; i < 4; ++i)
            LookUp(child, kNames[rng() % std::size(kNames)], 0, rng() % 2);
    }

    // A parent of the child (over the parent) for a few of the child's
    // lookups, then torn down while the other threads look up through it.
    void ShortLivedParent(int t, std::mt19937& rng)
    {
        ResourceNamelessDatabase middle(dir / "none", "stress-mid" + std::to_string(t));
        middle.AddParent(up.get());
        kid->AddParent(&middle);
        for (int i = 0; i < 4; ++i)
            LookUp(*kid, kNames[rng() % std::size(kNames)], ResourceDatabase::kNoPlaceholder, rng() % 2);
    }

    // Two short-lived databases over the parent, one the other's child: the
    // child is torn down on a thread of its own while its parent is torn
    // down here.
    void ChainTornDownAtOnce(int t, std::mt19937& rng)
    {
        auto upper = std::make_unique<ResourceNamelessDatabase>(dir / "none", "stress-upper" + std::to_string(t));
        upper->AddParent(up.get());
        auto lower = std::make_unique<ResourceNamelessDatabase>(dir / "none", "stress-lower" + std::to_string(t));
        lower->AddParent(upper.get());
        const std::string name = kNames[rng() % std::size(kNames)];
        LookUp(*lower, name, 0, rng() % 2);
        std::thread other([&] {
            LookUp(*lower, name, ResourceDatabase::kNoPlaceholder, false);
            lower.reset();
        });
        upper.reset();
        other.join();
    }

    // An alias into a short-lived parent, out of its database once the
    // parent is torn down, and its target, released for the last time at
    // once.
    void AliasAndTargetReleasedAtOnce(int t)
    {
        auto parent = std::make_unique<ResourceNamelessDatabase>(dir / "up", "stress-ap" + std::to_string(t));
        ResourceNamelessDatabase child(dir / "kid", "stress-ak" + std::to_string(t));
        child.AddParent(parent.get());
        Resource* target = parent->Get("a.st", ResourceDatabase::kNoCache);
        Resource* alias = target ? child.CreateAliasResource("nick.st", "nick.txt") : nullptr;
        parent.reset();
        std::thread other([alias] {
            if (alias)
                alias->ReleaseReference();
        });
        if (target)
            target->ReleaseReference();
        other.join();
    }

    // Watches a resource through a lock; once its removal has returned it
    // must not be called (it goes with this step).
    struct Watcher : ResourceObserver {
        Faults* faults;
        std::atomic<bool> removed{false};
        void ResourceLoaded(const Resource*) const override
        {
            if (removed.load())
                faults->lateNotes.fetch_add(1);
        }
    };

    void Observe(const ResourceDatabase& db, const std::string& name)
    {
        Resource* r = db.Get(name);
        if (!r)
            return;
        Watcher watcher;
        watcher.faults = &faults;
        r->AddObserver(&watcher);
        if (r->Lock(&db) == Resource::RES_OK)
            r->Unlock();
        r->RemoveObserver(&watcher);
        watcher.removed = true;
        r->ReleaseReference();
    }

    // Thread 0 is the frame's: it runs the update (load completions, the
    // bin's pass, the memory check) between its other steps.
    void Step(int t, std::mt19937& rng)
    {
        if (t == 0 && rng() % 8 == 0) {
            rs->Update(0.6);
            return;
        }
        const std::string name = kNames[rng() % std::size(kNames)];
        const ResourceDatabase& db = rng() % 3 ? *kid : *up;
        static const int kFlags[] = {0, ResourceDatabase::kNoCache, ResourceDatabase::kNoPlaceholder,
                                     ResourceDatabase::kNoCache | ResourceDatabase::kNoPlaceholder};
        switch (rng() % 48) {
        case 0:
        case 1:
            db.Remove(name);
            break;
        case 2:
            if (rng() % 4 == 0)
                (rng() % 2 ? kid : up)->Remove(&type);
            else
                LookUp(db, name, 0, true);
            break;
        case 3:
            if (rng() % 2)
                rs->DumpUnusedResourcesFromCache();
            else
                rs->Dump();
            break;
        case 4:
            rs->ProcessLoadComplete();
            break;
        case 5:
            if (Resource* alias =
                    kid->CreateAliasResource(rng() % 2 ? "nick.st" : "inst.st", rng() % 2 ? "nick.txt" : "inst.txt"))
                alias->ReleaseReference();
            break;
        case 6:
            ShortLivedChild(t, rng);
            break;
        case 7:
        case 8:
            db.Exists(name);
            break;
        case 9:
            ShortLivedParent(t, rng);
            break;
        case 10:
        case 11:
        case 12:
            Handles(db, name);
            break;
        case 13:
        case 14:
            if (Resource* r = db.Get(name, ResourceDatabase::kNoCache)) {
                Check(r);
                r->Cache(rng() % 4 == 0);
                r->ReleaseReference();
            }
            break;
        case 15:
        case 16:
            Observe(db, name);
            break;
        case 17:
            ChainTornDownAtOnce(t, rng);
            break;
        case 18:
            AliasAndTargetReleasedAtOnce(t);
            break;
        default:
            LookUp(db, name, kFlags[rng() % 4], rng() % 2);
            break;
        }
    }
};

// Fails the run, with its seed, rather than let a deadlock hang the suite.
class Watchdog {
public:
    explicit Watchdog(std::uint32_t seed)
        : thread([this, seed] {
              std::unique_lock<std::mutex> g(m);
              if (!cv.wait_for(g, kHang, [&] { return done; })) {
                  std::fprintf(stderr, "resource stress: no end after %lld s (seed %u): a hang\n",
                               static_cast<long long>(kHang.count()), seed);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> g(m);
            done = true;
        }
        cv.notify_all();
        thread.join();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread thread;
};

} // namespace

namespace {

void MixEveryOperation(unsigned throwEvery)
{
    const std::uint32_t seed = Seed();
    std::printf("resource stress seed %u (DAPPLEX_STRESS_SEED repeats it)\n", seed);
    std::fflush(stdout);
    Watchdog watchdog(seed);
    auto stress = std::make_unique<Stress>();
    stress->type.throwEvery = throwEvery;
    std::vector<std::mt19937> rngs;
    for (int t = 0; t < kThreads; ++t)
        rngs.emplace_back(seed + std::uint32_t(t));
    resource_kit::RunForSpan(
        kThreads, kSpan, [&](int t, long) { stress->Step(t, rngs[std::size_t(t)]); }, resource_kit::Idle);

    Faults& faults = stress->faults;
    const StressedType& type = stress->type;
    const long before = stress->before;
    stress->kid.reset();
    stress->up.reset();
    stress->rs.reset();
    EXPECT_GT(faults.loads.load(), 0);
    EXPECT_EQ(faults.loadsAtOnce.load(), 0) << "seed " << seed;
    EXPECT_EQ(faults.badAnswers.load(), 0) << "seed " << seed;
    EXPECT_EQ(faults.lateNotes.load(), 0) << "seed " << seed;
    EXPECT_EQ(Resource::totalResources.load(), before) << "seed " << seed;
    EXPECT_EQ(type.GetReferenceCount(), 0) << "seed " << seed;
}

} // namespace

TEST(ResourceStress, EveryOperationMixedOnEightThreads) { MixEveryOperation(0); }

// A lookup meets a type whose Create throws (one in forty): it answers null
// and gives back every pin and reference, so nothing hangs or stays behind.
TEST(ResourceStress, EveryOperationMixedWhileSomeCreationsThrow) { MixEveryOperation(40); }

// Locks on several threads of a resource that they queue again and again
// (forced back to Ready): the loader thread and a lock never load it at the
// same time, nor two locks.
TEST(ResourceStress, ALockAndTheLoaderNeverLoadOneObjectAtOnce)
{
    Faults faults;
    StressedType type{faults};
    resource_kit::LoadedSystem sys({{"st", &type}});
    auto* r = new Stressed("one.st", nullptr, faults);
    r->AddReference();
    resource_kit::RunForSpan(
        4, std::chrono::milliseconds(1000),
        [&](int, long) {
            r->Cache(true);
            if (r->Lock(nullptr) == Resource::RES_OK)
                r->Unlock();
        },
        resource_kit::Idle);
    sys.rs.reset();
    EXPECT_TRUE(r->ReleaseReference());
    EXPECT_GT(faults.loads.load(), 0);
    EXPECT_EQ(faults.loadsAtOnce.load(), 0);
}

// Lookups of a resource whose background load fails meanwhile: a lookup that
// took a reference and then finds the resource Invalid gives the reference
// back, so that the teardown leaves nothing alive and the type unreferenced.
TEST(ResourceStress, ALookupThatMeetsAFailedLoadGivesItsReferenceBack)
{
    Faults faults;
    StressedType type{faults};
    const long before = Resource::totalResources.load();
    resource_kit::LoadedSystem sys({{"st", &type}});
    testing_support::TempFolder dir;
    resource_kit::WriteFile(dir / "db/bad.st", "");
    resource_kit::WriteFile(dir / "db/bad.txt", "bad.st\n");
    auto db = std::make_unique<ResourceNamelessDatabase>(dir / "db", "stress-failing");
    resource_kit::RunForSpan(
        1, std::chrono::milliseconds(1000),
        [&](int, long pass) {
            if (Resource* r = db->Get("bad.st"))
                r->ReleaseReference();
            db->Exists("bad.st");
            if (Resource* alias = db->CreateAliasResource("nick.st", "bad.txt"))
                alias->ReleaseReference();
            if (pass % 4 == 3) {
                db->Remove("bad.st");
                db->Remove("nick.st");
            }
        },
        resource_kit::Idle);
    db.reset();
    sys.rs.reset();
    EXPECT_EQ(Resource::totalResources.load(), before);
    EXPECT_EQ(type.GetReferenceCount(), 0);
}
