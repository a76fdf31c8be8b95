// Qor::ResourceSystem, the resource manager of an engine program: the plain
// system's databases, bin and tallies, plus the background loader, the lock
// slots that bound the loads begun on callers' threads, the memory budget and the
// task that runs the periodic work every frame.
//
// Invariants:
// - only queueing obeys the background-loading switch: taking a resource
//   back from the loader, pausing it and finishing loaded resources work
//   whenever a loader exists, so teardown always pauses a running loader;
// - a load completion runs OnLoad at most once: it takes each resource of
//   its batch off the list with the list's internal reference, and finishes
//   it under the state lock only while it is still Loaded and no other
//   thread works on it;
// - the memory budget and its excess are 64-bit numbers of bytes;
// - the loader and the task go before the bin and the slots.
#pragma once

#include "Qor/Mondrel/resources/ResourceLockSlots.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/tasks/Task.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Qor {

class Options;
class ResourceLoader;
class ResourceSystem;

class QOR_API ResourceSystemTask final : public Task {
public:
    explicit ResourceSystemTask(ResourceSystem* system);
    UpdateCode Update(float frameSeconds) override;

private:
    ResourceSystem* system;
};

class QOR_API ResourceSystem : public ResourceSystemLocal, public MemorySubSystem {
public:
    // Null types: the resource types of the plug-in system.
    explicit ResourceSystem(const ResourceTypeRegistry* types = nullptr);
    ~ResourceSystem() override;

    // Reads "ResourceCaching", "ResourceMemory" and "ResourceInstantBin"
    // (null: the defaults), makes the bin, the loader and the task, and
    // installs this system for resources and databases. For setup alone:
    // called once, before any other thread uses the system (it replaces the
    // loader and the bin, which those threads use unlocked).
    void Init(const Options* options);

    void Update(double seconds);
    // Replaces the bin (null: an instant one), giving back what the old one
    // holds. For setup alone, as Init: no other thread may use the system
    // meanwhile.
    void InitBin(std::unique_ptr<ResourceBin> bin);
    void DumpUnusedResourcesFromCache();
    // Every database's diagnostic dump, then the bin's.
    void Dump();
    void SetResourceThreadPriority(int priority);
    void EnableResourceThread(bool on);

    bool IsBackgroundLoading() const { return backgroundLoading; }
    ResourceLoader* GetLoader() const { return loader.get(); }
    ResourceSystemTask* GetTask() const { return task.get(); }
    std::uint64_t GetMemoryBudget() const { return budget; }
    const ResourceLockSlots& GetLockSlots() const { return slots; }

    void QueueLoad(Resource& resource) override;
    bool PullLoad(Resource& resource, ResourceStateLock& state) override;
    void PauseLoader() override;
    void ResumeLoader() override;
    void AcquireResourceLock(const Resource& resource) override;
    void ReleaseResourceLock(const Resource& resource) override;

    // Finishes up to max(5, n / 4) of the n loaded resources waiting.
    void ProcessLoadComplete();
    // Grows the clock; at most every 0.1 s of it, moves unreferenced
    // resources to the bin while the memory in use exceeds the budget. Any
    // number of threads may call it (and Update) at once.
    void CheckMemoryBudget(double seconds);

private:
    std::unique_ptr<ResourceSystemTask> task;
    std::unique_ptr<ResourceLoader> loader;
    ResourceLockSlots slots;
    std::atomic<bool> backgroundLoading{false};
    std::uint64_t budget = 30000000; // bytes; 64 bits, so that it never wraps (see Init)
    std::atomic<double> nextCheck{0.0};
};

} // namespace Qor
