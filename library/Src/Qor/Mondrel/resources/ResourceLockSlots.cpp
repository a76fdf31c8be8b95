// The lock slots of the resource system: entries keyed by resource under one
// mutex, waits on one condition variable.
#include "Qor/Mondrel/resources/ResourceLockSlots.h"

namespace Qor {

namespace {

// Entries the calling thread holds, in whichever table; a thread that holds
// one is inside a load and must not wait for the limit.
thread_local int heldByThread = 0;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

} // namespace

ResourceLockSlots::ResourceLockSlots() { entries.resize(kLimit); }

std::size_t ResourceLockSlots::FindLocked(const Resource* resource) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].resource == resource)
            return i;
    return kNone;
}

std::size_t ResourceLockSlots::FreeLocked()
{
    std::size_t i = FindLocked(nullptr);
    if (i != kNone)
        return i;
    entries.emplace_back();
    return entries.size() - 1;
}

void ResourceLockSlots::Acquire(const Resource& resource)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(mutex);
    for (;;) {
        std::size_t i = FindLocked(&resource);
        if (i != kNone) {
            Entry& e = entries[i];
            if (e.owner == self) {
                ++e.depth;
                return;
            }
            ++entries[i].waiters;
            // The entry stays reserved for this resource while it has
            // waiters, so its index stays valid across the wait.
            changed.wait(guard, [&] { return entries[i].owner == std::thread::id(); });
            Entry& mine = entries[i];
            --mine.waiters;
            mine.owner = self;
            mine.depth = 1;
            ++heldByThread;
            return;
        }
        if (heldByThread == 0 && inUse >= kLimit) {
            changed.wait(guard);
            continue; // someone may have named this resource meanwhile
        }
        Entry& e = entries[FreeLocked()];
        e.resource = &resource;
        e.owner = self;
        e.depth = 1;
        e.waiters = 0;
        ++inUse;
        if (inUse > highWater)
            highWater = inUse;
        ++heldByThread;
        return;
    }
}

void ResourceLockSlots::Release(const Resource& resource)
{
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::size_t i = FindLocked(&resource);
        if (i == kNone || entries[i].owner != self)
            return; // not held by this thread: nothing to give back
        Entry& e = entries[i];
        if (--e.depth > 0)
            return;
        --heldByThread;
        e.owner = std::thread::id();
        if (e.waiters == 0) {
            e.resource = nullptr;
            --inUse;
        }
    }
    changed.notify_all();
}

std::size_t ResourceLockSlots::InUse() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return inUse;
}

std::size_t ResourceLockSlots::HighWater() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return highWater;
}

} // namespace Qor
