// Size-class free lists over the C heap. See Alloc.h for the block layout.
// The locks and lists are constant-initialised, so the allocator works from
// the first static constructor of the library on, whatever the order in
// which static objects are built, and needs no teardown.
#include "Qor/Tarvik/Alloc.h"

#include "Qor/Tarvik/Debugger.h"
#include "Qor/Tarvik/Format.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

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

// Each list and each lock has a cache line of its own, so that threads
// working on different size classes do not slow each other down.
struct alignas(64) FreeList {
    BlockHeader* first = nullptr;
    std::uint32_t count = 0;
};

struct alignas(64) ClassLock {
    std::mutex mutex;
};

FreeList lists[Alloc::kSmallClasses];
ClassLock classLocks[Alloc::kLockCount];

std::atomic<std::uint64_t> hits{0};
std::atomic<std::uint64_t> misses{0};
std::atomic<std::uint64_t> large{0};
std::atomic<std::uint64_t> allocated{0};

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

} // namespace

void* Alloc::NewPooled(std::size_t size) noexcept
{
    if (size > kMaxRequest)
        return nullptr;
    const std::size_t units = UnitsFor(size);
    if (units < kSmallClasses) {
        FreeList& list = lists[units];
        {
            std::lock_guard<std::mutex> guard(classLocks[units % kLockCount].mutex);
            if (BlockHeader* block = list.first) {
                list.first = NextFree(block);
                --list.count;
                block->state = kLive;
                hits.fetch_add(1, std::memory_order_relaxed);
                return UserOf(block);
            }
        }
        misses.fetch_add(1, std::memory_order_relaxed);
    } else {
        large.fetch_add(1, std::memory_order_relaxed);
    }
    // 8u bytes of room behind the header: at least the 8 bytes a free-list
    // link needs, and at least the 8u - 4 bytes the size class promises.
    auto* block = static_cast<BlockHeader*>(std::malloc(kHeaderBytes + 8 * units));
    if (!block)
        return nullptr;
    allocated.fetch_add(8 * units, std::memory_order_relaxed);
    block->units = units;
    block->check = CheckWord(units);
    block->state = kLive;
    return UserOf(block);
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
    if (units < kSmallClasses) {
        FreeList& list = lists[units];
        std::unique_lock<std::mutex> guard(classLocks[units % kLockCount].mutex);
        if (list.count < FreeCap(unsigned(units))) {
            block->state = kFree;
            NextFree(block) = list.first;
            list.first = block;
            ++list.count;
            return;
        }
    }
    block->state = kFree;
    allocated.fetch_sub(8 * units, std::memory_order_relaxed);
    std::free(block);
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
    s.hits = hits.load(std::memory_order_relaxed);
    s.misses = misses.load(std::memory_order_relaxed);
    s.large = large.load(std::memory_order_relaxed);
    s.allocated = allocated.load(std::memory_order_relaxed);
    return s;
}

std::uint32_t Alloc::FreeCount(unsigned units) noexcept
{
    if (units >= kSmallClasses)
        return 0;
    std::lock_guard<std::mutex> guard(classLocks[units % kLockCount].mutex);
    return lists[units].count;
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
