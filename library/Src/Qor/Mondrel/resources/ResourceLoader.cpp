// The loader thread, its priority heap, and the ways callers take resources
// back out of it.
#include "Qor/Mondrel/resources/ResourceLoader.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Tarvik/threads/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace Qor {

namespace {

std::atomic<int> rememberedPriority{0};

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ResourceLoader::ResourceLoader(ResourceSystemLink* system, std::function<double()> now)
    : system(system), now(now ? std::move(now) : std::function<double()>(SteadySeconds))
{
    heap.reserve(kCapacity);
    thread = std::thread([this] { ThreadMain(); });
}

ResourceLoader::~ResourceLoader()
{
    {
        std::lock_guard<std::mutex> guard(heapMutex);
        stop = true;
    }
    items.notify_all();
    thread.join();
    std::vector<Resource*> left;
    {
        ResourceStateLock state;
        {
            std::lock_guard<std::mutex> guard(heapMutex);
            left.swap(heap);
        }
        for (Resource* r : left)
            if (r->GetStatus() == Resource::Status::Cached)
                r->SetStatus(Resource::Status::Ready);
    }
    for (Resource* r : left)
        r->InternalReleaseReference();
}

void ResourceLoader::SetPriority(int priority)
{
    std::lock_guard<std::mutex> guard(heapMutex);
    rememberedPriority.store(priority);
    // A waiting caller keeps the thread raised; the last one to leave
    // applies the remembered priority.
    if (threadId != 0 && clashWaiters == 0)
        Thread::ApplyPriority(threadId, priority);
}

int ResourceLoader::GetPriority() { return rememberedPriority.load(); }

unsigned long ResourceLoader::GetThreadId() const
{
    std::lock_guard<std::mutex> guard(heapMutex);
    return threadId;
}

std::size_t ResourceLoader::GetCount() const
{
    std::lock_guard<std::mutex> guard(heapMutex);
    return heap.size();
}

std::size_t ResourceLoader::GetLoadedCount() const
{
    std::lock_guard<std::mutex> guard(heapMutex);
    return loaded;
}

void ResourceLoader::ThreadMain()
{
    {
        std::lock_guard<std::mutex> guard(heapMutex);
        threadId = Thread::GetCurrentId();
        Thread::ApplyPriority(threadId, rememberedPriority.load());
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(heapMutex);
            items.wait_for(guard, std::chrono::milliseconds(1000), [&] { return stop || !heap.empty(); });
            if (stop)
                return;
            if (heap.empty())
                continue;
        }
        Resource* unheld;
        {
            std::lock_guard<std::mutex> load(loadMutex);
            unheld = LoadNext();
        }
        // Destroyed without the load mutex: its destructor may tear a
        // database down, which pauses the loader.
        if (unheld)
            unheld->DeleteThis();
    }
}

Resource* ResourceLoader::LoadNext()
{
    Resource* r;
    {
        ResourceStateLock state;
        std::lock_guard<std::mutex> guard(heapMutex);
        if (stop || heap.empty())
            return nullptr; // taken back while the thread waited for the load mutex
        r = PopNextLocked();
    }
    try {
        r->PreLoad();
    } catch (...) {
        // Nobody on this thread to hand it to: a load that throws (a damaged
        // file) fails as one that returns false, and the thread goes on.
        r->SetStatus(Resource::Status::Invalid);
    }
    // Off current and on the load-complete list in one step, before the
    // loader's reference goes.
    bool unheld;
    {
        ResourceStateLock state;
        if (r->GetStatus() == Resource::Status::Loaded && system)
            system->AddLoadComplete(*r);
        current = nullptr;
        r->EndWork();
        {
            std::lock_guard<std::mutex> guard(heapMutex);
            ++loaded;
        }
        unheld = r->UnholdIsLast();
    }
    return unheld ? r : nullptr;
}

void ResourceLoader::SiftUp(std::size_t i)
{
    while (i > 0) {
        std::size_t parent = (i - 1) / 2;
        if (!(heap[parent]->GetHeapPriority() < heap[i]->GetHeapPriority()))
            break;
        std::swap(heap[parent], heap[i]);
        i = parent;
    }
}

void ResourceLoader::SiftDown(std::size_t i)
{
    const std::size_t n = heap.size();
    for (;;) {
        std::size_t left = 2 * i + 1;
        if (left >= n)
            return;
        std::size_t child = left;
        if (left + 1 < n && heap[left + 1]->GetHeapPriority() >= heap[left]->GetHeapPriority())
            child = left + 1;
        if (!(heap[child]->GetHeapPriority() >= heap[i]->GetHeapPriority()))
            return;
        std::swap(heap[child], heap[i]);
        i = child;
    }
}

Resource* ResourceLoader::PopNextLocked()
{
    const double t = now();
    for (Resource* r : heap)
        r->UpdateHeapPriority(t - r->GetTime());
    for (std::size_t i = 1; i < heap.size(); ++i)
        SiftUp(i);
    Resource* top = heap.front();
    heap.front() = heap.back();
    heap.pop_back();
    if (!heap.empty())
        SiftDown(0);
    current = top;
    top->BeginWork();
    top->SetStatus(Resource::Status::Loading);
    return top;
}

void ResourceLoader::Queue(Resource& resource)
{
    {
        ResourceStateLock state;
        std::lock_guard<std::mutex> guard(heapMutex);
        // Only a Ready resource that no thread loads or finishes, the calling
        // one included: a forced Cache may make one Ready while a lock, its
        // own load or finish, or this thread loads it.
        if (stop || heap.size() >= kCapacity || resource.GetStatus() != Resource::Status::Ready ||
            resource.HasWorker() || &resource == current)
            return;
        resource.SetStatus(Resource::Status::Cached);
        resource.Hold();
        heap.push_back(&resource);
        SiftUp(heap.size() - 1);
    }
    items.notify_one();
}

bool ResourceLoader::RemoveLocked(Resource& resource)
{
    std::size_t i = 0;
    while (i < heap.size() && heap[i] != &resource)
        ++i;
    if (i == heap.size())
        return false;
    const double removed = heap[i]->GetHeapPriority();
    heap[i] = heap.back();
    heap.pop_back();
    if (i < heap.size()) {
        if (!(removed > heap[i]->GetHeapPriority()))
            SiftUp(i);
        else
            SiftDown(i);
    }
    return true;
}

bool ResourceLoader::Remove(Resource& resource)
{
    bool removed, unheld = false;
    {
        ResourceStateLock state;
        {
            std::lock_guard<std::mutex> guard(heapMutex);
            removed = RemoveLocked(resource);
        }
        if (removed)
            unheld = resource.UnholdIsLast();
    }
    if (unheld)
        resource.DeleteThis();
    return removed;
}

bool ResourceLoader::PullOrWait(Resource& resource, ResourceStateLock& state)
{
    bool pulled;
    {
        std::lock_guard<std::mutex> guard(heapMutex);
        pulled = resource.GetStatus() == Resource::Status::Cached && RemoveLocked(resource);
    }
    if (pulled) {
        // The caller holds the resource: the queue's reference is not the
        // last.
        resource.SetStatus(Resource::Status::Locking);
        resource.Unhold();
        return false;
    }
    if (current != &resource)
        return false;
    // The caller cannot go on before this load ends: the thread runs at the
    // highest priority meanwhile, where the system allows a raise.
    std::unique_lock<std::mutex> guard(heapMutex);
    if (clashWaiters++ == 0)
        Thread::ApplyPriority(threadId, std::max<int>(rememberedPriority.load(), Thread::PriorityHighest));
    guard.unlock();
    Resource::totalClashes.fetch_add(1);
    while (current == &resource)
        state.Wait();
    guard.lock();
    if (--clashWaiters == 0)
        Thread::ApplyPriority(threadId, rememberedPriority.load());
    return true;
}

} // namespace Qor
