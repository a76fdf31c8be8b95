// The resource system's options, its periodic work (load completions, the
// bin's pass, the memory check) and its parts of loading: the loader and
// the lock slots.
#include "Qor/Mondrel/resources/ResourceSystem.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceLoader.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/Profile.h"
#include "Qor/Tarvik/settings/Options.h"

#include <algorithm>

namespace Qor {

ResourceSystemTask::ResourceSystemTask(ResourceSystem* system) : Task("ResourceSystem", 5.0f, true), system(system)
{
}

Task::UpdateCode ResourceSystemTask::Update(float frameSeconds)
{
    system->Update(frameSeconds);
    return Continue;
}

ResourceSystem::ResourceSystem(const ResourceTypeRegistry* types) : ResourceSystemLocal(types, nullptr) {}

ResourceSystem::~ResourceSystem()
{
    task.reset();
    loader.reset();
}

void ResourceSystem::Init(const Options* options)
{
    Install();
    bool caching = true;
    unsigned memory = 30;
    bool instant = false;
    if (options) {
        options->Get("ResourceCaching", caching, true);
        options->Get("ResourceMemory", memory, 30u);
        instant = options->Get("ResourceInstantBin");
    }
    backgroundLoading = caching;
    // Kept in 64 bits. Wrapped to 32, a "ResourceMemory" of 4295 or more
    // would become a far smaller budget than asked for (5000 gives
    // 705,032,704 bytes, 4295 only 32,704), and the memory check would bin
    // the unused resources long before the memory the program allows is in
    // use.
    budget = std::uint64_t(std::max(memory, 10u)) * 1000000u;
    if (instant)
        InitBin(std::make_unique<ResourceBinInstant>());
    else
        InitBin(std::make_unique<ResourceBinCache>(Time::Ms() + 10));
    loader.reset();
    if (backgroundLoading)
        loader = std::make_unique<ResourceLoader>(this);
    task = std::make_unique<ResourceSystemTask>(this);
}

void ResourceSystem::InitBin(std::unique_ptr<ResourceBin> replacement)
{
    // What the old bin holds is still in its databases' tables; a lookup
    // would meet it Inactive in a bin that no longer has it.
    if (bin)
        bin->GiveBackAll();
    bin = replacement ? std::move(replacement) : std::make_unique<ResourceBinInstant>();
    bin->Init(nullptr);
}

void ResourceSystem::EnableResourceThread(bool on) { backgroundLoading = on && loader; }

void ResourceSystem::SetResourceThreadPriority(int priority)
{
    if (loader)
        loader->SetPriority(priority);
}

void ResourceSystem::DumpUnusedResourcesFromCache()
{
    ForEachDatabase([](ResourceDatabase* db) {
        db->DumpUnusedResourcesFromCache();
        return true;
    });
    if (auto* cache = dynamic_cast<ResourceBinCache*>(bin.get()))
        cache->Empty();
}

void ResourceSystem::Dump()
{
    ForEachDatabase([](ResourceDatabase* db) {
        db->Dump();
        return true;
    });
    bin->Dump();
}

void ResourceSystem::Update(double seconds)
{
    static Profile::Info record("ResourceSystem::Update");
    Profile scope(&record);
    if (backgroundLoading && loader && loader->GetCount() != 0)
        Time::Delay(5);
    ProcessLoadComplete();
    bin->Update(seconds);
    CheckMemoryBudget(seconds);
}

void ResourceSystem::ProcessLoadComplete() { FinishLoaded(false); }

void ResourceSystem::CheckMemoryBudget(double seconds)
{
    const double clock = AdvanceClock(seconds);
    // Of the threads that call Update, the one that moves the next check on
    // makes the check that is due.
    double due = nextCheck.load(std::memory_order_relaxed);
    if (!(clock > due) || !nextCheck.compare_exchange_strong(due, clock + 0.1, std::memory_order_relaxed))
        return;
    const long long inUse = static_cast<long long>(ResourceBytes() + LoadedBytes()) -
                            static_cast<long long>(BinnedBytes());
    // Mends the excess to what is in use above the budget: the binned bytes
    // stay out of it as they stay out of the memory in use. Counted in (size
    // total plus data total minus budget), they would make the databases
    // give up the bin's bytes a second time and bin far more than the budget
    // asks. The excess is reckoned in 64 bits, as the budget is kept (see
    // Init).
    long long excess = inUse - static_cast<long long>(budget);
    if (excess > 0) {
        ForEachDatabase([&excess](ResourceDatabase* db) {
            db->ProcessLRU(excess);
            return excess > 0;
        });
    }
}

void ResourceSystem::QueueLoad(Resource& resource)
{
    if (backgroundLoading && loader)
        loader->Queue(resource);
}

bool ResourceSystem::PullLoad(Resource& resource, ResourceStateLock& state)
{
    return loader ? loader->PullOrWait(resource, state) : ResourceSystemLocal::PullLoad(resource, state);
}

void ResourceSystem::PauseLoader()
{
    if (loader)
        loader->LockLoad();
}

void ResourceSystem::ResumeLoader()
{
    if (loader)
        loader->UnlockLoad();
}

void ResourceSystem::AcquireResourceLock(const Resource& resource) { slots.Acquire(resource); }

void ResourceSystem::ReleaseResourceLock(const Resource& resource) { slots.Release(resource); }

} // namespace Qor
