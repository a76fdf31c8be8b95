// Qor::ResourceLoader, the background loader of the resource system: one
// thread that loads queued resources ahead of their first lock, oldest and
// most urgent first, and hands each loaded one to the system's load-complete
// list.
//
// Invariants:
// - the queue is a binary max-heap of at most kCapacity resources ordered by
//   heap priority (age of the resource object plus its priority), rebuilt at
//   every pop so the order follows the ages; queueing allocates nothing;
// - a resource is in the queue at most once (only a Ready one that no
//   thread works on is queued, and it becomes Cached) and the loader holds
//   one internal reference on each resource that is queued or being loaded;
// - the queue, the status changes that go with it and `current` change
//   under the state lock (Resource.h); the heap mutex, taken inside it,
//   guards the heap for the loader thread's wait and for inspection;
// - the thread is the worker of the resource it loads (Resource.h), so no
//   lock loads that resource meanwhile: a lock takes a queued resource back
//   and waits for the one in flight;
// - the load mutex is held by the loader thread for the whole of a load and
//   by a caller between LockLoad and UnlockLoad: while a caller holds it,
//   nothing is loaded and current is null. The thread takes no lock slot
//   (it is the worker of what it loads), so it never waits for one while
//   holding the mutex.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Qor {

class Resource;
class ResourceStateLock;
class ResourceSystemLink;

class QOR_API ResourceLoader {
public:
    static constexpr std::size_t kCapacity = 5000;

    // The system takes the loaded resources; `now` gives seconds on the
    // clock of the resources' creation times (the steady clock by default).
    explicit ResourceLoader(ResourceSystemLink* system, std::function<double()> now = {});
    ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // Under the state lock.
    void Queue(Resource& resource);
    // Without it: a last reference destroys the resource.
    bool Remove(Resource& resource);
    // Under the state lock, held once: takes a queued resource back (it
    // becomes Locking) or waits while the thread loads it (true).
    bool PullOrWait(Resource& resource, ResourceStateLock& state);
    void LockLoad() { loadMutex.lock(); }
    void UnlockLoad() { loadMutex.unlock(); }

    // Remembers the priority process-wide, for this thread and the loader
    // threads made later, and schedules the thread by it (Thread::Priority
    // values; the system may refuse a raise). While a caller waits for the
    // thread's load, the thread runs at PriorityHighest at least.
    void SetPriority(int priority);
    static int GetPriority();
    // The thread's id (Thread::GetCurrentId on it), once it has started.
    unsigned long GetThreadId() const;

    std::size_t GetCount() const;
    // Resources the thread has loaded (for inspection).
    std::size_t GetLoadedCount() const;

private:
    void ThreadMain();
    // Loads the next queued resource; answers it when the loader's hold was
    // its last, for the caller to destroy once the load mutex is given up.
    Resource* LoadNext();
    Resource* PopNextLocked();
    bool RemoveLocked(Resource& resource);
    void SiftUp(std::size_t i);
    void SiftDown(std::size_t i);

    ResourceSystemLink* system;
    std::function<double()> now;
    std::vector<Resource*> heap; // capacity reserved once
    std::mutex loadMutex;
    mutable std::mutex heapMutex;
    std::condition_variable items; // a resource was queued, or stop
    Resource* current = nullptr;   // under the state lock
    unsigned long threadId = 0;
    int clashWaiters = 0; // callers waiting in PullOrWait for current
    bool stop = false;
    std::size_t loaded = 0;
    std::thread thread;
};

} // namespace Qor
