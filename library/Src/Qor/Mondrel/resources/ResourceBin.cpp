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
    resource->SetStatus(Resource::Status::Inactive);
    if (ResourceSystemLink* rs = Resource::GetRS())
        rs->CountBinned(*resource);
}

bool ResourceBin::TakeBack(Resource* resource)
{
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
    if (ResourceSystemLink* rs = Resource::GetRS())
        rs->UncountBinned(*resource);
    resource->SetStatus(Resource::Status::Delete);
}

void ResourceBinCache::Init(const Options* options)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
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
    std::lock_guard<std::recursive_mutex> guard(lock);
    random.SetSeed(seed);
}

std::size_t ResourceBinCache::GetCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return list.size();
}

bool ResourceBinCache::Holds(const Resource* resource) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return std::find(list.begin(), list.end(), resource) != list.end();
}

double ResourceBinCache::GetClock() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return clock;
}

void ResourceBinCache::Add(Resource* resource)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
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
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (resource->GetStatus() == Resource::Status::Delete)
        return false;
    // Only a resource that lies here goes through the tally's reverse step.
    if (!RemoveFromList(resource))
        return false;
    return ResourceBin::TakeBack(resource);
}

void ResourceBinCache::Forget(Resource* resource)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A resource that leaves the bin leaves its tally too: a database or a
    // type torn down with binned resources must not leave their bytes
    // counted as binned, which would lower the memory in use for good.
    if (RemoveFromList(resource))
        if (ResourceSystemLink* rs = Resource::GetRS())
            rs->UncountBinned(*resource);
}

void ResourceBinCache::Finish(const std::vector<Resource*>& taken)
{
    // Each taken resource carries the bin's own internal reference, so that
    // a last release on another thread cannot delete it under this walk.
    for (Resource* r : taken) {
        if (r->ClaimUnheld())
            Destroy(r);
        r->InternalReleaseReference();
    }
}

void ResourceBinCache::TakeLast(std::vector<Resource*>& taken)
{
    Resource* r = list.back();
    list.pop_back();
    r->InternalAddReference();
    Expire(r);
    taken.push_back(r);
}

void ResourceBinCache::Update(double seconds)
{
    std::vector<Resource*> taken;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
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
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<Resource*> held;
    held.swap(list);
    for (Resource* r : held)
        ResourceBin::TakeBack(r);
}

void ResourceBinCache::Empty()
{
    std::vector<Resource*> taken;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        while (!list.empty())
            TakeLast(taken);
    }
    Finish(taken);
}

} // namespace Qor
