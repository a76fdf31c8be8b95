// The library's allocator. Small blocks (up to 1012 bytes) are recycled on
// per-size free lists so that the many short-lived texts, tags and list blocks
// of the library skip the C heap; larger blocks go straight to it.
//
// Invariants:
// - a request of n bytes takes u = (n + 11) / 8 units (one unit for 0 bytes);
//   classes 1 to 127 are small, 128 units and more are large;
// - every block starts with a 16-byte header (so what `New` returns is
//   16-byte aligned) holding its unit count, a check pattern and a live/free
//   mark; a block on a free list keeps its header and links the next free
//   block through its first 8 bytes;
// - free list u holds at most `FreeCap(u)` blocks (about 8 KB per class);
//   what is freed beyond that goes back to the C heap; the block freed last
//   is the first one reused;
// - each thread keeps the front of every free list in a cache of its own,
//   so that its requests take no lock most of the time; to that thread the
//   cache and the shared list are one list, with the cap over every idle
//   block of the class in the process; a thread's cache goes back to the
//   shared lists when the thread ends;
// - the shared list of class u is guarded by lock u mod 16; the statistics
//   are counted per thread and summed when read, so they are exact.
//
// A block may be freed on any thread, not only on the one that took it.
//
// Library objects reach the allocator through class-level operators
// (`QOR_ALLOCATED_CLASS` or the `Qor::Allocated` base), never through a
// replaced global operator new, which would take over the whole process.
// Built with QOR_ALLOC_USE_MALLOC (sanitizer builds), `New` and `Delete`
// forward to malloc and free so that the sanitizers see every block.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Qor {

class QOR_API Alloc {
public:
    static constexpr unsigned kSmallClasses = 128;
    static constexpr unsigned kLockCount = 16;
    static constexpr std::size_t kHeaderBytes = 16;

    // A block of at least `size` bytes, or null when the C heap has none or
    // the size cannot be represented.
    static void* New(std::size_t size) noexcept;
    // Gives back a block from `New`. Null is ignored; a pointer that is not
    // 16-byte aligned, or whose header is not that of a live block, is
    // refused and reported rather than freed.
    static void Delete(void* block) noexcept;
    // `New` for the allocation operators: throws std::bad_alloc, never null.
    static void* NewOrThrow(std::size_t size);

    // The pooled implementation itself, whatever QOR_ALLOC_USE_MALLOC says.
    static void* NewPooled(std::size_t size) noexcept;
    static void DeletePooled(void* block) noexcept;

    // Units taken by a request of `size` bytes.
    static constexpr std::size_t UnitsFor(std::size_t size) noexcept
    {
        return size == 0 ? 1 : (size + 11) / 8;
    }
    // Cap of free list u: 1 for class 0, 8192 / (8u) + 1 otherwise.
    static constexpr std::uint32_t FreeCap(unsigned units) noexcept
    {
        return units == 0 ? 1 : 8192 / (8 * units) + 1;
    }

    struct Statistics {
        std::uint64_t hits = 0;      // small requests served from a free list
        std::uint64_t misses = 0;    // small requests that found their list empty
        std::uint64_t large = 0;     // large requests
        std::uint64_t allocated = 0; // bytes held from the C heap (units x 8)
    };
    static Statistics GetStatistics() noexcept;
    // Blocks now waiting on free list `units` for the calling thread: on the
    // shared list and in its own cache (0 for a class out of range).
    static std::uint32_t FreeCount(unsigned units) noexcept;

    // The statistics report, as the debugger output shows it.
    static void FormatReport(char* out, std::size_t size) noexcept;
    // Writes the report to the debugger output (Qor::Debugger): whatever
    // sink is installed there gets it.
    static void Dump() noexcept;
};

} // namespace Qor

// Class-level allocation operators that route a class's objects through
// Qor::Alloc. Placement and nothrow forms are declared too, because a class
// operator new hides the global ones.
#define QOR_ALLOCATED_CLASS                                                                     \
    static void* operator new(std::size_t n) { return ::Qor::Alloc::NewOrThrow(n); }            \
    static void* operator new[](std::size_t n) { return ::Qor::Alloc::NewOrThrow(n); }          \
    static void* operator new(std::size_t n, const std::nothrow_t&) noexcept                    \
    {                                                                                           \
        return ::Qor::Alloc::New(n);                                                            \
    }                                                                                           \
    static void* operator new[](std::size_t n, const std::nothrow_t&) noexcept                  \
    {                                                                                           \
        return ::Qor::Alloc::New(n);                                                            \
    }                                                                                           \
    static void* operator new(std::size_t, void* where) noexcept { return where; }              \
    static void operator delete(void* p) noexcept { ::Qor::Alloc::Delete(p); }                  \
    static void operator delete[](void* p) noexcept { ::Qor::Alloc::Delete(p); }                \
    static void operator delete(void* p, const std::nothrow_t&) noexcept                        \
    {                                                                                           \
        ::Qor::Alloc::Delete(p);                                                                \
    }                                                                                           \
    static void operator delete[](void* p, const std::nothrow_t&) noexcept                      \
    {                                                                                           \
        ::Qor::Alloc::Delete(p);                                                                \
    }                                                                                           \
    static void operator delete(void*, void*) noexcept {}

namespace Qor {

// A base for library classes whose objects come from Qor::Alloc.
struct Allocated {
    QOR_ALLOCATED_CLASS
};

} // namespace Qor
