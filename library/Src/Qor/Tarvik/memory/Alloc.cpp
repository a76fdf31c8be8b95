// Size-class free lists over the C heap, with a cache per thread in front of
// them. See Alloc.h for the block layout.
//
// Each size class has one shared list, and every thread a private list per
// class (its cache) that it pushes and pops without any lock. Within one
// thread the two behave as the single list of the class: the cache holds the
// front of it (the blocks freed last), so
// - a block is taken from the cache, else from the front of the shared
//   list, which refills the cache with its first blocks in their order;
// - a cache grown past its high mark moves its oldest blocks, in order, to
//   the front of the shared list;
// - a thread that ends puts its whole cache in front of the shared list.
// The cap of a class bounds every idle block of it in the process. It is
// kept by `reserved`: the blocks on the shared list plus, for every thread,
// the blocks in its cache and the room it has set aside for its next frees
// (its credits). A free into the cache spends a credit; a block taken from
// the cache turns back into one; a thread without credit asks the class for
// more, and the class grants only what the cap leaves. With one thread,
// `reserved` is exactly the thread's blocks and credits, so a free is kept
// exactly when fewer than cap blocks are idle.
//
// The statistics are counted per thread (only the owner writes its
// counters) and summed when read; an ending thread adds its counts to the
// process totals under the same lock that the readers take, so a read sees
// every request exactly once.
//
// Thread end is seen through a thread key, not a thread_local object with a
// destructor: such an object would keep the library from ever being
// unloaded by dlclose. The key is deleted when the library is unloaded, so
// that no ending thread calls into it afterwards; threads that still hold a
// cache then keep its blocks, as the free lists keep theirs.
//
// The locks, lists, totals and the thread state are constant-initialised,
// so the allocator works from the first static constructor of the library
// on, whatever the order in which static objects are built; the only
// teardown is the thread key's, and the allocator keeps working after it.
#include "Qor/Tarvik/memory/Alloc.h"

#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/base/Format.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace Qor {

namespace {

// The 16 bytes in front of every block. `units` is 64 bits wide so that a
// block of any size records its size class exactly.
struct BlockHeader {
    std::uint64_t units;
    std::uint32_t check; // bits 9..31 the low bits of units, bits 0..8 (units ^ 0x155) & 0x1FF
    std::uint32_t state; // kLive while handed out, kFree while on a list
};
static_assert(sizeof(BlockHeader) == Alloc::kHeaderBytes);

constexpr std::uint32_t kLive = 0x4C495645u;
constexpr std::uint32_t kFree = 0x46524545u;

// Larger requests than this would overflow the block arithmetic.
constexpr std::size_t kMaxRequest = (std::size_t(1) << 48);

constexpr std::uint32_t CheckWord(std::uint64_t units)
{
    return (std::uint32_t(units) << 9) | ((std::uint32_t(units) ^ 0x155u) & 0x1FFu);
}

// A cache past its high mark keeps half of it; credits past the mark go
// back down to half. Refills and grants move half a mark at a time. The mark
// is half the cap (at most 64), so that blocks one thread frees and another
// allocates still pass through the shared list. A table, because the fast
// paths check it on every request.
struct Marks {
    std::uint32_t high[Alloc::kSmallClasses];
    constexpr Marks() : high()
    {
        for (unsigned u = 0; u < Alloc::kSmallClasses; ++u)
            high[u] = std::clamp<std::uint32_t>(Alloc::FreeCap(u) / 2, 2, 64);
    }
};
constexpr Marks kMarks;

std::uint32_t HighMark(unsigned units)
{
    return kMarks.high[units];
}

std::uint32_t Batch(unsigned units)
{
    return HighMark(units) / 2;
}

// Each list and each lock has a cache line of its own, so that threads
// working on different size classes do not slow each other down. `count`
// and `reserved` change only under the class lock; a thread reads them
// without it to skip the lock when the answer is plain.
struct alignas(64) FreeList {
    BlockHeader* first = nullptr;
    std::atomic<std::uint32_t> count{0};
    std::atomic<std::uint32_t> reserved{0};
};

struct alignas(64) ClassLock {
    std::mutex mutex;
};

FreeList lists[Alloc::kSmallClasses];
ClassLock classLocks[Alloc::kLockCount];

std::mutex& LockOf(std::size_t units)
{
    return classLocks[units % Alloc::kLockCount].mutex;
}

struct Counters {
    std::atomic<std::uint64_t> hits{0};
    std::atomic<std::uint64_t> misses{0};
    std::atomic<std::uint64_t> large{0};
    std::atomic<std::uint64_t> allocated{0}; // modulo 2^64: a thread may free more than it took
};

// Only the owning thread writes its counters, so a plain load and store
// does; readers on other threads see each value whole.
void Bump(std::atomic<std::uint64_t>& counter, std::uint64_t by)
{
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

// One thread's private list of one class, newest first; null-terminated.
struct ClassCache {
    BlockHeader* first = nullptr;
    std::uint32_t count = 0;
    std::uint32_t credits = 0;
};

struct alignas(64) ThreadCache {
    ClassCache classes[Alloc::kSmallClasses];
    alignas(64) Counters counters;
    ThreadCache* next = nullptr; // the registry, under registryLock
    ThreadCache* previous = nullptr;
};

// Counts of the threads that have ended, and of requests made without a
// cache (after the thread's cache is gone, or when none could be made).
Counters totals;
std::mutex registryLock;
ThreadCache* registry = nullptr;

// The thread's cache: null before its first request, kNoCache once it has
// none (it ended, or none could be made), else its own.
thread_local ThreadCache* tCache = nullptr;

ThreadCache* NoCache()
{
    return reinterpret_cast<ThreadCache*>(std::uintptr_t(1));
}

bool Usable(const ThreadCache* cache)
{
    return reinterpret_cast<std::uintptr_t>(cache) > 1;
}

enum class KeyState { None, Made, Gone };
std::mutex keyLock;
KeyState keyState = KeyState::None; // under keyLock
pthread_key_t cacheKey;

BlockHeader* HeaderOf(void* block)
{
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - Alloc::kHeaderBytes);
}

void* UserOf(BlockHeader* header)
{
    return reinterpret_cast<unsigned char*>(header) + Alloc::kHeaderBytes;
}

BlockHeader*& NextFree(BlockHeader* header)
{
    return *reinterpret_cast<BlockHeader**>(UserOf(header));
}

void ReportBadBlock(const void* block, const char* why)
{
    std::fprintf(stderr, "Qor::Alloc: refused to free %p: %s\n", block, why);
}

// Puts a cache's whole list in front of the shared list and hands its
// credits back.
void ReturnClass(ClassCache& cache, unsigned units)
{
    if (cache.count == 0 && cache.credits == 0)
        return;
    FreeList& list = lists[units];
    std::lock_guard<std::mutex> guard(LockOf(units));
    if (cache.count) {
        BlockHeader* last = cache.first;
        while (NextFree(last))
            last = NextFree(last);
        NextFree(last) = list.first;
        list.first = cache.first;
        list.count.store(list.count.load(std::memory_order_relaxed) + cache.count, std::memory_order_relaxed);
    }
    list.reserved.store(list.reserved.load(std::memory_order_relaxed) - cache.credits, std::memory_order_relaxed);
    cache = ClassCache{};
}

void ThreadEnds(void* memory)
{
    auto* cache = static_cast<ThreadCache*>(memory);
    // What the thread frees from here on (in later thread-key destructors)
    // goes to the shared lists directly.
    tCache = NoCache();
    for (unsigned u = 0; u < Alloc::kSmallClasses; ++u)
        ReturnClass(cache->classes[u], u);
    {
        std::lock_guard<std::mutex> guard(registryLock);
        totals.hits.fetch_add(cache->counters.hits.load(std::memory_order_relaxed), std::memory_order_relaxed);
        totals.misses.fetch_add(cache->counters.misses.load(std::memory_order_relaxed), std::memory_order_relaxed);
        totals.large.fetch_add(cache->counters.large.load(std::memory_order_relaxed), std::memory_order_relaxed);
        totals.allocated.fetch_add(cache->counters.allocated.load(std::memory_order_relaxed),
                                   std::memory_order_relaxed);
        if (cache->previous)
            cache->previous->next = cache->next;
        else
            registry = cache->next;
        if (cache->next)
            cache->next->previous = cache->previous;
    }
    cache->~ThreadCache();
    std::free(cache);
}

// Deletes the thread key when the library is unloaded (or the program
// ends), before its code goes away.
struct KeyTeardown {
    ~KeyTeardown()
    {
        std::lock_guard<std::mutex> guard(keyLock);
        if (keyState == KeyState::Made)
            ::pthread_key_delete(cacheKey);
        keyState = KeyState::Gone;
    }
};
KeyTeardown keyTeardown;

[[gnu::noinline]] ThreadCache* MakeCache()
{
    tCache = NoCache();
    std::lock_guard<std::mutex> guard(keyLock);
    if (keyState == KeyState::None)
        keyState = ::pthread_key_create(&cacheKey, ThreadEnds) == 0 ? KeyState::Made : KeyState::Gone;
    if (keyState != KeyState::Made)
        return tCache;
    void* memory = std::aligned_alloc(alignof(ThreadCache), sizeof(ThreadCache));
    if (!memory)
        return tCache;
    auto* cache = new (memory) ThreadCache;
    if (::pthread_setspecific(cacheKey, cache) != 0) {
        cache->~ThreadCache();
        std::free(memory);
        return tCache;
    }
    {
        std::lock_guard<std::mutex> hold(registryLock);
        cache->next = registry;
        if (registry)
            registry->previous = cache;
        registry = cache;
    }
    tCache = cache;
    return cache;
}

ThreadCache* CurrentCache()
{
    ThreadCache* cache = tCache;
    if (__builtin_expect(cache == nullptr, 0))
        cache = MakeCache();
    return cache;
}

// Takes up to a batch of blocks from the front of the shared list into an
// empty cache, in their order. False when the shared list is empty.
[[gnu::noinline]] bool Refill(ClassCache& cache, unsigned units)
{
    FreeList& list = lists[units];
    if (list.count.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> guard(LockOf(units));
    BlockHeader* first = list.first;
    if (!first)
        return false;
    const std::uint32_t want = Batch(units);
    BlockHeader* last = first;
    std::uint32_t taken = 1;
    while (taken < want && NextFree(last)) {
        last = NextFree(last);
        ++taken;
    }
    list.first = NextFree(last);
    list.count.store(list.count.load(std::memory_order_relaxed) - taken, std::memory_order_relaxed);
    NextFree(last) = nullptr;
    cache.first = first;
    cache.count = taken;
    return true;
}

// Moves the oldest blocks of a cache past its high mark, in order, to the
// front of the shared list.
[[gnu::noinline]] void Spill(ClassCache& cache, unsigned units)
{
    const std::uint32_t keep = Batch(units);
    BlockHeader* cut = cache.first;
    for (std::uint32_t i = 1; i < keep; ++i)
        cut = NextFree(cut);
    BlockHeader* moved = NextFree(cut);
    BlockHeader* last = moved;
    while (NextFree(last))
        last = NextFree(last);
    const std::uint32_t count = cache.count - keep;
    FreeList& list = lists[units];
    {
        std::lock_guard<std::mutex> guard(LockOf(units));
        NextFree(last) = list.first;
        list.first = moved;
        list.count.store(list.count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
    NextFree(cut) = nullptr;
    cache.count = keep;
}

// Room for the next frees, as far as the cap allows. False when the idle
// blocks and the credits of all threads have reached the cap.
[[gnu::noinline]] bool TakeCredits(ClassCache& cache, unsigned units)
{
    FreeList& list = lists[units];
    const std::uint32_t cap = Alloc::FreeCap(units);
    if (list.reserved.load(std::memory_order_relaxed) >= cap)
        return false;
    std::lock_guard<std::mutex> guard(LockOf(units));
    const std::uint32_t reserved = list.reserved.load(std::memory_order_relaxed);
    if (reserved >= cap)
        return false;
    const std::uint32_t grant = std::min(cap - reserved, Batch(units));
    list.reserved.store(reserved + grant, std::memory_order_relaxed);
    cache.credits += grant;
    return true;
}

[[gnu::noinline]] void ReturnCredits(ClassCache& cache, unsigned units)
{
    const std::uint32_t back = cache.credits - Batch(units);
    FreeList& list = lists[units];
    std::lock_guard<std::mutex> guard(LockOf(units));
    list.reserved.store(list.reserved.load(std::memory_order_relaxed) - back, std::memory_order_relaxed);
    cache.credits -= back;
}

// A thread without a cache works on the shared lists under their locks and
// counts into the process totals.
void* NewShared(std::size_t units)
{
    if (units < Alloc::kSmallClasses) {
        FreeList& list = lists[units];
        {
            std::lock_guard<std::mutex> guard(LockOf(units));
            if (BlockHeader* block = list.first) {
                list.first = NextFree(block);
                list.count.store(list.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                list.reserved.store(list.reserved.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                block->state = kLive;
                totals.hits.fetch_add(1, std::memory_order_relaxed);
                return UserOf(block);
            }
        }
        totals.misses.fetch_add(1, std::memory_order_relaxed);
    } else {
        totals.large.fetch_add(1, std::memory_order_relaxed);
    }
    auto* block = static_cast<BlockHeader*>(std::malloc(Alloc::kHeaderBytes + 8 * units));
    if (!block)
        return nullptr;
    totals.allocated.fetch_add(8 * units, std::memory_order_relaxed);
    block->units = units;
    block->check = CheckWord(units);
    block->state = kLive;
    return UserOf(block);
}

void DeleteShared(BlockHeader* block, std::uint64_t units)
{
    if (units < Alloc::kSmallClasses) {
        FreeList& list = lists[units];
        std::lock_guard<std::mutex> guard(LockOf(units));
        const std::uint32_t reserved = list.reserved.load(std::memory_order_relaxed);
        if (reserved < Alloc::FreeCap(unsigned(units))) {
            block->state = kFree;
            NextFree(block) = list.first;
            list.first = block;
            list.count.store(list.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            list.reserved.store(reserved + 1, std::memory_order_relaxed);
            return;
        }
    }
    block->state = kFree;
    totals.allocated.fetch_sub(8 * units, std::memory_order_relaxed);
    std::free(block);
}

// What the fast paths below leave: a thread's first request, a thread
// without a cache, an empty cache, large blocks and full lists.
[[gnu::noinline]] void* NewSlow(std::size_t size)
{
    if (size > kMaxRequest)
        return nullptr;
    const std::size_t units = Alloc::UnitsFor(size);
    ThreadCache* thread = CurrentCache();
    if (!Usable(thread))
        return NewShared(units);
    Counters& counters = thread->counters;
    if (units < Alloc::kSmallClasses) {
        ClassCache& cache = thread->classes[units];
        if (cache.first || Refill(cache, unsigned(units))) {
            BlockHeader* block = cache.first;
            cache.first = NextFree(block);
            --cache.count;
            if (++cache.credits > HighMark(unsigned(units)))
                ReturnCredits(cache, unsigned(units));
            block->state = kLive;
            Bump(counters.hits, 1);
            return UserOf(block);
        }
        Bump(counters.misses, 1);
    } else {
        Bump(counters.large, 1);
    }
    // 8u bytes of room behind the header: at least the 8 bytes a free-list
    // link needs, and at least the 8u - 4 bytes the size class promises.
    auto* block = static_cast<BlockHeader*>(std::malloc(Alloc::kHeaderBytes + 8 * units));
    if (!block)
        return nullptr;
    Bump(counters.allocated, 8 * units);
    block->units = units;
    block->check = CheckWord(units);
    block->state = kLive;
    return UserOf(block);
}

[[gnu::noinline]] void DeleteSlow(BlockHeader* block, std::uint64_t units)
{
    ThreadCache* thread = CurrentCache();
    if (!Usable(thread)) {
        DeleteShared(block, units);
        return;
    }
    if (units < Alloc::kSmallClasses) {
        ClassCache& cache = thread->classes[units];
        if (cache.credits || TakeCredits(cache, unsigned(units))) {
            --cache.credits;
            block->state = kFree;
            NextFree(block) = cache.first;
            cache.first = block;
            if (++cache.count > HighMark(unsigned(units)))
                Spill(cache, unsigned(units));
            return;
        }
    }
    block->state = kFree;
    Bump(thread->counters.allocated, std::uint64_t(0) - 8 * units);
    std::free(block);
}

} // namespace

// The fast paths: a small block from or into the thread's own cache, with
// no lock and no shared write.
void* Alloc::NewPooled(std::size_t size) noexcept
{
    if (__builtin_expect(size < 8 * kSmallClasses - 11, 1)) {
        const std::size_t units = UnitsFor(size);
        ThreadCache* thread = tCache;
        if (__builtin_expect(Usable(thread), 1)) {
            ClassCache& cache = thread->classes[units];
            if (BlockHeader* block = cache.first;
                __builtin_expect(block && cache.credits < HighMark(unsigned(units)), 1)) {
                cache.first = NextFree(block);
                --cache.count;
                ++cache.credits;
                block->state = kLive;
                Bump(thread->counters.hits, 1);
                return UserOf(block);
            }
        }
    }
    return NewSlow(size);
}

void Alloc::DeletePooled(void* user) noexcept
{
    if (!user)
        return;
    if (reinterpret_cast<std::uintptr_t>(user) % kHeaderBytes != 0) {
        ReportBadBlock(user, "not a block address");
        return;
    }
    BlockHeader* block = HeaderOf(user);
    const std::uint64_t units = block->units;
    if (units == 0 || block->check != CheckWord(units) || block->state != kLive) {
        ReportBadBlock(user, block->state == kFree ? "already freed" : "damaged header");
        return;
    }
    if (__builtin_expect(units < kSmallClasses, 1)) {
        ThreadCache* thread = tCache;
        if (__builtin_expect(Usable(thread), 1)) {
            ClassCache& cache = thread->classes[units];
            if (__builtin_expect(cache.credits != 0 && cache.count < HighMark(unsigned(units)), 1)) {
                --cache.credits;
                block->state = kFree;
                NextFree(block) = cache.first;
                cache.first = block;
                ++cache.count;
                return;
            }
        }
    }
    DeleteSlow(block, units);
}

void* Alloc::New(std::size_t size) noexcept
{
#if defined(QOR_ALLOC_USE_MALLOC) && QOR_ALLOC_USE_MALLOC
    if (size > kMaxRequest)
        return nullptr;
    return std::malloc(size ? size : 1);
#else
    return NewPooled(size);
#endif
}

void Alloc::Delete(void* block) noexcept
{
#if defined(QOR_ALLOC_USE_MALLOC) && QOR_ALLOC_USE_MALLOC
    std::free(block);
#else
    DeletePooled(block);
#endif
}

void* Alloc::NewOrThrow(std::size_t size)
{
    void* block = New(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

Alloc::Statistics Alloc::GetStatistics() noexcept
{
    Statistics s;
    std::lock_guard<std::mutex> guard(registryLock);
    auto add = [&s](const Counters& c) {
        s.hits += c.hits.load(std::memory_order_relaxed);
        s.misses += c.misses.load(std::memory_order_relaxed);
        s.large += c.large.load(std::memory_order_relaxed);
        s.allocated += c.allocated.load(std::memory_order_relaxed);
    };
    add(totals);
    for (const ThreadCache* cache = registry; cache; cache = cache->next)
        add(cache->counters);
    return s;
}

std::uint32_t Alloc::FreeCount(unsigned units) noexcept
{
    if (units >= kSmallClasses)
        return 0;
    std::uint32_t own = 0;
    if (const ThreadCache* thread = tCache; Usable(thread))
        own = thread->classes[units].count;
    std::lock_guard<std::mutex> guard(LockOf(units));
    return lists[units].count.load(std::memory_order_relaxed) + own;
}

void Alloc::FormatReport(char* out, std::size_t size) noexcept
{
    const Statistics s = GetStatistics();
    const std::uint64_t total = s.hits + s.misses + s.large;
    // No request yet reads as 0 %, not as a division by zero.
    const double hitShare = total ? double(s.hits) * 100.0 / double(total) : 0.0;
    const double largeShare = total ? double(s.large) * 100.0 / double(total) : 0.0;
    // The allocator keeps no search statistics: both stay 0.
    FormatInto(out, size,
               "\nAllocator:\nHits  : %8llu - %5.1f%%\nMisses: %8llu\nLarge : %8llu - %5.1f%%\n"
               "Search: %8u - Maximum %u\nAlloc : %8llu bytes, %llu no.\n",
               static_cast<unsigned long long>(s.hits), hitShare, static_cast<unsigned long long>(s.misses),
               static_cast<unsigned long long>(s.large), largeShare, 0u, 0u,
               static_cast<unsigned long long>(s.allocated), static_cast<unsigned long long>(total));
}

void Alloc::Dump() noexcept
{
    char report[1024];
    FormatReport(report, sizeof report);
    Debugger::Output(report);
}

} // namespace Qor
