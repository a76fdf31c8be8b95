// The bins: the base's status and tally steps, and the cache bin's list,
// expiry times and expiry passes.
#include "Qor/Mondrel/resources/ResourceBin.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Tarvik/settings/Options.h"

#include <algorithm>

namespace Qor {

void ResourceBin::Add(Resource* resource)
{
    ResourceStateLock state;
    resource->SetStatus(Resource::Status::Inactive);
    if (ResourceSystemLink* rs = Resource::GetRS())
        rs->CountBinned(*resource);
}

bool ResourceBin::TakeBack(Resource* resource)
{
    ResourceStateLock state;
    ResourceSystemLink* rs = Resource::GetRS();
    if (rs)
        rs->UncountBinned(*resource);
    resource->SetStatus(Resource::Status::Loaded);
    if (rs)
        rs->AddLoadComplete(*resource);
    return true;
}

void ResourceBin::Expire(Resource* resource)
{
    ResourceStateLock state;
    if (ResourceSystemLink* rs = Resource::GetRS())
        rs->UncountBinned(*resource);
    resource->SetStatus(Resource::Status::Delete);
}

void ResourceBinCache::Init(const Options* options)
{
    ResourceStateLock state;
    clock = 0.0;
    lastPass = 0.0;
    processTime = 0.5;
    oldest = 10.0;
    mostDeleted = 5;
    if (options) {
        float f;
        options->Get("ResourceBinProcessTime", f, 0.5f);
        processTime = f;
        options->Get("ResourceBinOldest", f, 10.0f);
        oldest = f;
        options->Get("ResourceBinMaxDeleted", mostDeleted, 5);
    }
}

void ResourceBinCache::SetSeed(std::uint32_t seed)
{
    ResourceStateLock state;
    random.SetSeed(seed);
}

std::size_t ResourceBinCache::GetCount() const
{
    ResourceStateLock state;
    return list.size();
}

bool ResourceBinCache::Holds(const Resource* resource) const
{
    ResourceStateLock state;
    return std::find(list.begin(), list.end(), resource) != list.end();
}

double ResourceBinCache::GetClock() const
{
    ResourceStateLock state;
    return clock;
}

void ResourceBinCache::Add(Resource* resource)
{
    ResourceStateLock state;
    ResourceBin::Add(resource);
    double g = double(random.GetRandom());
    resource->SetPriority(clock + oldest + randomSpan * g / 4294967295.0);
    list.push_back(resource);
}

bool ResourceBinCache::RemoveFromList(Resource* resource)
{
    auto it = std::find(list.begin(), list.end(), resource);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool ResourceBinCache::TakeBack(Resource* resource)
{
    ResourceStateLock state;
    if (resource->GetStatus() == Resource::Status::Delete)
        return false;
    // Only a resource that lies here goes through the tally's reverse step.
    if (!RemoveFromList(resource))
        return false;
    return ResourceBin::TakeBack(resource);
}

void ResourceBinCache::Forget(Resource* resource)
{
    ResourceStateLock state;
    // A resource that leaves the bin leaves its tally too: a database or a
    // type torn down with binned resources must not leave their bytes
    // counted as binned, which would lower the memory in use for good.
    if (RemoveFromList(resource))
        if (ResourceSystemLink* rs = Resource::GetRS())
            rs->UncountBinned(*resource);
}

void ResourceBinCache::Finish(const std::vector<Resource*>& taken)
{
    // Each taken resource carries the pass's own hold, so that a removal on
    // another thread cannot delete it under this walk.
    for (Resource* r : taken)
        Destroy(r);
}

void ResourceBinCache::TakeLast(std::vector<Resource*>& taken)
{
    // Unreferenced (a lookup takes it back before it raises the count) and
    // Inactive: marked Delete, which no lookup takes, and held.
    Resource* r = list.back();
    list.pop_back();
    r->Hold();
    Expire(r);
    taken.push_back(r);
}

void ResourceBinCache::Update(double seconds)
{
    std::vector<Resource*> taken;
    {
        ResourceStateLock state;
        clock += seconds;
        if (clock - lastPass <= processTime)
            return;
        lastPass = clock;
        if (list.empty())
            return;
        std::sort(list.begin(), list.end(),
                  [](const Resource* a, const Resource* b) { return a->GetPriority() > b->GetPriority(); });
        std::size_t limit = std::size_t(double(list.size()) * deletionFraction);
        double scale = 1.0;
        if (limit > std::size_t(mostDeleted))
            scale = double(limit) / double(mostDeleted);
        else
            limit = std::size_t(std::max(mostDeleted, 0));
        std::size_t take = std::min(list.size(), limit);
        while (taken.size() < take && !list.empty() && list.back()->GetPriority() - scale <= clock)
            TakeLast(taken);
    }
    Finish(taken);
}

void ResourceBinCache::GiveBackAll()
{
    ResourceStateLock state;
    std::vector<Resource*> held;
    held.swap(list);
    for (Resource* r : held)
        ResourceBin::TakeBack(r);
}

void ResourceBinCache::Empty()
{
    std::vector<Resource*> taken;
    {
        ResourceStateLock state;
        while (!list.empty())
            TakeLast(taken);
    }
    Finish(taken);
}

} // namespace Qor
