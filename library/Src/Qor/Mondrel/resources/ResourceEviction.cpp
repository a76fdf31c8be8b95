// A database's share of giving memory back: the candidates that nobody
// holds, locks or loads, handed to the bin least recently used first.
//
// The order is least recently touched first, by design: the walk over the
// sorted candidates goes from the front, the stalest first, and never from
// the back. Handing on the most recently touched first would evict the
// working set, the resources a frame is about to ask for again, and keep
// the ones nobody has asked for in a long while: the opposite of LRU
// eviction. A candidate that gained an external reference meanwhile is
// left alone, never unloaded under its holder. The candidates are chosen and
// handed on under this database's lock and the state lock.
#include "Qor/Mondrel/resources/ResourceDatabase.h"

#include "Qor/Mondrel/resources/Resource.h"

#include <algorithm>

namespace Qor {

int ResourceDatabase::OrderResourceLRU(const Resource* const* a, const Resource* const* b)
{
    double ta = (*a)->GetTouchTime(), tb = (*b)->GetTouchTime();
    return ta > tb ? 1 : ta < tb ? -1 : 0;
}

std::vector<Resource*> ResourceDatabase::Candidates() const
{
    std::vector<Resource*> found;
    found.reserve(entryCount.load());
    for (auto& [key, bucket] : table)
        for (Resource* r : bucket)
            if (r->GetReferenceCount() == 0 && r->GetStatus() == Resource::Status::Available &&
                r->GetLockCount() == 0)
                found.push_back(r);
    return found;
}

void ResourceDatabase::ProcessLRU(long long& excess)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    ResourceStateLock state;
    std::vector<Resource*> found = Candidates();
    if (found.empty() || excess <= 0)
        return;
    std::sort(found.begin(), found.end(),
              [](const Resource* a, const Resource* b) { return OrderResourceLRU(&a, &b) < 0; });
    // The stalest first (see above), at most five.
    int given = 0;
    for (Resource* r : found) {
        if (given == 5)
            break;
        ++given;
        std::uint32_t size = r->GetSize(), data = r->GetDataSize();
        if (size != Resource::kNoSize)
            excess -= size;
        if (data != Resource::kNoSize)
            excess -= data;
        if (r->GetReferenceCount() == 0)
            r->Inactive();
        if (excess <= 0)
            break;
    }
}

void ResourceDatabase::DumpUnusedResourcesFromCache()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    ResourceStateLock state;
    std::vector<Resource*> found = Candidates();
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if ((*it)->GetReferenceCount() == 0)
            (*it)->Inactive();
}

} // namespace Qor
