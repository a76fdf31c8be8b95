// Qor::ResourceLockSlots, the table that serialises the loading of each
// resource: a thread that locks a resource for loading holds the resource's
// entry until it gives it back, and a second thread locking the same resource
// waits for it.
//
// One mutex and one condition variable guard the whole table. An entry names
// a resource, its owning thread, how often the owner has entered it and how
// many threads wait for it.
//
// Invariants:
// - a resource has at most one entry; an entry with waiters stays reserved
//   for that resource when its owner leaves, so the next owner is always one
//   of its waiters and the entry is never handed to another resource;
// - every wait releases the mutex (the condition variable's wait), so a
//   release can always get in;
// - the owner may enter its own entry again (a load that locks the same
//   resource once more); it leaves it as often as it entered;
// - a thread that holds no entry makes a new one only while fewer than
//   `kLimit` are named; a thread already holding one makes further entries
//   beyond the limit. The resource system asks only on a thread that works
//   on no resource (Resource.h): the loader, the finishing of loads and the
//   locks nested in a load take no entry, so the limit never stops a thread
//   that others wait for.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Qor {

class Resource;

class QOR_API ResourceLockSlots {
public:
    static constexpr std::size_t kLimit = 8;

    ResourceLockSlots();
    ResourceLockSlots(const ResourceLockSlots&) = delete;
    ResourceLockSlots& operator=(const ResourceLockSlots&) = delete;

    void Acquire(const Resource& resource);
    void Release(const Resource& resource);

    // Entries named by a resource (held or reserved for waiters).
    std::size_t InUse() const;
    // The most entries that were named at once.
    std::size_t HighWater() const;

private:
    struct Entry {
        const Resource* resource = nullptr;
        std::thread::id owner; // default id: nobody holds it
        int depth = 0;
        int waiters = 0;
    };

    std::size_t FindLocked(const Resource* resource) const;
    std::size_t FreeLocked();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries; // grows beyond kLimit only for nested locks
    std::size_t inUse = 0;
    std::size_t highWater = 0;
};

} // namespace Qor
