// Qor::ResourceSystemLink, the narrow face of the resource system that
// resources, databases and bins call, and Qor::ResourceSystemLocal, the
// plain system behind it: no loader thread, a clock that the owner sets, one
// bin, the list of databases and the tallies.
//
// Qor::ResourceSystem (ResourceSystem.h) builds on the plain system and adds
// the loader thread, the lock slots (the plain system has none) and the
// memory budget; nothing below the interface changes.
//
// Invariants:
// - tallies subtract exactly what they added: the amount a resource was
//   counted with is kept in the resource and taken back from there, so a
//   size learned later never makes a tally wrap;
// - the load-complete list never holds an Invalid resource and holds a
//   resource at most once, with an internal reference of its own that goes
//   when the resource leaves the list (or is finished from it); the list is
//   guarded by the state lock (Resource.h), as the statuses it goes with;
// - the clock is a double of seconds (a float clock stops moving after days).
#pragma once

#include "Qor/Mondrel/resources/ResourceType.h"
#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Qor {

class Resource;
class ResourceBin;
class ResourceStateLock;
class ResourceDatabase;

// A type's own code (Create, CreateOnTheFly) run for a lookup, which never
// throws: a throw of that code (a damaged file, memory running out) makes
// nothing, and only the calling thread's own end passes on.
template <class Make> Resource* MadeByType(Make make)
{
    try {
        return make();
    } catch (...) {
        RethrowThreadEnd();
        return nullptr;
    }
}

class QOR_API ResourceSystemLink {
public:
    virtual ~ResourceSystemLink() = default;

    virtual double Clock() const = 0;

    // Loading. A loader thread is paused while a database tears down.
    virtual void PauseLoader() {}
    virtual void ResumeLoader() {}
    // Under the state lock, which the queueing and the pulling decide from
    // the status they change in. A pull may wait in the caller's lock (held
    // once) for the loader's load of the resource; true when it did, and the
    // caller looks at the resource again.
    virtual void QueueLoad(Resource& resource) = 0;
    virtual bool PullLoad(Resource& resource, ResourceStateLock& state) = 0;
    // Around a lock that may load, on a thread that works on no resource
    // (Resource.h), without the state lock.
    virtual void AcquireResourceLock(const Resource& resource) = 0;
    virtual void ReleaseResourceLock(const Resource& resource) = 0;
    virtual void AddLoadComplete(Resource& resource) = 0;
    // Without the state lock: a last reference destroys the resource.
    virtual void RemoveLoadComplete(Resource& resource) = 0;
    // Under the state lock, for a step that still holds the resource: off
    // the list, and the list's reference let go of (never the last).
    virtual void TakeOffLoadComplete(Resource& resource) = 0;

    // Tallies.
    virtual void CountResource(Resource& resource) = 0;
    virtual void UncountResource(Resource& resource) = 0;
    virtual void CountLoaded(Resource& resource) = 0;
    virtual void UncountLoaded(Resource& resource) = 0;
    virtual void CountBinned(Resource& resource) = 0;
    virtual void UncountBinned(Resource& resource) = 0;

    // Types, bin, databases.
    virtual Resource* CreateResource(const std::string& extension, const std::string& name,
                                     const ResourceDatabase* database) = 0;
    virtual Resource* CreateOnTheFly(const std::string& extension, const std::string& name,
                                     const ResourceDatabase* database) = 0;
    virtual ResourceBin* GetBin() = 0;
    virtual ResourceDatabase* FindDatabase(const std::string& name) = 0;
    // Without the state lock: the database of that name, or that database,
    // pinned (ResourceDatabase::Unpin gives it back) while it stands in the
    // list and its teardown has not begun; null or false otherwise. The
    // second matches by address: for an address a freed database's memory
    // was reused at, it answers for (and pins) the database standing there
    // now.
    virtual const ResourceDatabase* PinDatabase(const std::string& name) = 0;
    virtual bool PinDatabase(const ResourceDatabase* database) = 0;
    virtual void AddDatabase(ResourceDatabase* database) = 0;
    // Out of the list; the redirects into it leave the tables of those of
    // its former children that stand in the list.
    virtual void RemoveDatabase(ResourceDatabase* database,
                                const std::vector<ResourceDatabase*>& formerChildren) = 0;
    virtual const std::vector<std::string>& SharedVariants() const = 0;
};

class QOR_API ResourceSystemLocal : public ResourceSystemLink {
public:
    // Takes the registry of types (not owned; null: the resource types of
    // the plug-in system) and the bin (owned; null keeps nothing binned: the
    // instant bin).
    ResourceSystemLocal(const ResourceTypeRegistry* types, std::unique_ptr<ResourceBin> bin);
    ~ResourceSystemLocal() override;
    ResourceSystemLocal(const ResourceSystemLocal&) = delete;
    ResourceSystemLocal& operator=(const ResourceSystemLocal&) = delete;

    // Makes this the system that resources and databases use; the
    // destructor undoes it only while this is still the one installed.
    void Install();

    void SetClock(double seconds) { clock.store(seconds, std::memory_order_relaxed); }
    // Grows the clock by the seconds in one step; the new clock.
    double AdvanceClock(double seconds) { return clock.fetch_add(seconds, std::memory_order_relaxed) + seconds; }
    double Clock() const override { return clock.load(std::memory_order_relaxed); }

    // Finishes the resources of the load-complete list (Loaded to Available,
    // or into the bin), then runs the bin's pass.
    void Update(double seconds);

    void QueueLoad(Resource& resource) override;
    bool PullLoad(Resource& resource, ResourceStateLock& state) override;
    void AcquireResourceLock(const Resource& resource) override;
    void ReleaseResourceLock(const Resource& resource) override;
    void AddLoadComplete(Resource& resource) override;
    void RemoveLoadComplete(Resource& resource) override;
    void TakeOffLoadComplete(Resource& resource) override;

    void CountResource(Resource& resource) override;
    void UncountResource(Resource& resource) override;
    void CountLoaded(Resource& resource) override;
    void UncountLoaded(Resource& resource) override;
    void CountBinned(Resource& resource) override;
    void UncountBinned(Resource& resource) override;

    Resource* CreateResource(const std::string& extension, const std::string& name,
                             const ResourceDatabase* database) override;
    Resource* CreateOnTheFly(const std::string& extension, const std::string& name,
                             const ResourceDatabase* database) override;
    ResourceBin* GetBin() override { return bin.get(); }
    ResourceDatabase* FindDatabase(const std::string& name) override;
    const ResourceDatabase* PinDatabase(const std::string& name) override;
    bool PinDatabase(const ResourceDatabase* database) override;
    void AddDatabase(ResourceDatabase* database) override;
    void RemoveDatabase(ResourceDatabase* database, const std::vector<ResourceDatabase*>& formerChildren) override;
    const std::vector<std::string>& SharedVariants() const override { return sharedVariants; }

    std::uint64_t ResourceCount() const { return resourceCount.load(); }
    std::uint64_t ResourceBytes() const { return resourceBytes.load(); }
    std::uint64_t LoadedBytes() const { return loadedBytes.load(); }
    std::uint64_t BinnedCount() const { return binnedCount.load(); }
    std::uint64_t BinnedBytes() const { return binnedBytes.load(); }
    std::size_t LoadCompleteCount() const;

protected:
    // For a system that builds on this one: its bin, its list of databases
    // with its lock, and its load-complete list (under the state lock).
    // Takes the resources off the front of the list (all, or max(5, n / 4)
    // of n), each with the list's reference, and finishes them (OnLoad)
    // unless another step has.
    void FinishLoaded(bool all);
    std::unique_ptr<ResourceBin> bin;
    std::vector<Resource*> loadComplete;
    std::recursive_mutex databasesLock;
    std::vector<ResourceDatabase*> databases;
    // Calls visit on each database in list order while it returns true,
    // under the list's lock: a database torn down on another thread leaves
    // the list under that lock first, so each one visited is alive.
    template <class Visit> void ForEachDatabase(Visit visit)
    {
        std::lock_guard<std::recursive_mutex> guard(databasesLock);
        for (ResourceDatabase* db : databases)
            if (!visit(db))
                return;
    }

private:
    const ResourceTypeRegistry* types;
    std::atomic<double> clock{0.0};
    std::vector<std::string> sharedVariants;
    std::atomic<std::uint64_t> resourceCount{0}, resourceBytes{0}, loadedBytes{0};
    std::atomic<std::uint64_t> binnedCount{0}, binnedBytes{0};
};

} // namespace Qor
