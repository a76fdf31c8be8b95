// Holds the kernel allocator against malloc/free for small blocks on 1 and
// 4 threads (linked in, and in libdapplex.so loaded with dlopen as the
// program loads it), and pooled-string interning against
// std::unordered_set of std::string, then prints each ratio (ours /
// baseline; below 1 is faster).
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/text/PString.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#if defined(DAPPLEX_BIN_DIR)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Each iteration allocates 64 blocks and then frees all of them.
constexpr int kBatch = 64;

// Sizes of the library's typical small objects: texts, tags, list blocks.
std::size_t SizeAt(int i)
{
    // Sizes cycle through these ten values: index i uses sizes[i % 10].
    static const std::size_t sizes[] = {8, 16, 24, 32, 48, 64, 96, 128, 200, 256};
    return sizes[i % 10];
}

// Because the allocator pair is passed as template arguments, each instantiation calls its
// functions directly rather than through runtime pointers.
template <void* (*New)(std::size_t), void (*Delete)(void*)>
void SmallBlocks(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = New(SizeAt(i + state.thread_index()));
        benchmark::DoNotOptimize(blocks);
        // Blocks are freed in the reverse order of allocation.
        for (int i = kBatch - 1; i >= 0; --i)
            Delete(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void* PooledNew(std::size_t n) { return Qor::Alloc::NewPooled(n); }
void PooledDelete(void* p) { Qor::Alloc::DeletePooled(p); }
void* HeapNew(std::size_t n) { return std::malloc(n); }
void HeapDelete(void* p) { std::free(p); }

void BM_KernelAlloc(benchmark::State& state) { SmallBlocks<PooledNew, PooledDelete>(state); }
void BM_Malloc(benchmark::State& state) { SmallBlocks<HeapNew, HeapDelete>(state); }
// These produce two runs each, with 1 and 4 threads. UseRealTime reports wall time, so the run
// names end in /real_time/threads:N, matching the names that main looks up.
BENCHMARK(BM_KernelAlloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();

#if defined(DAPPLEX_BIN_DIR)
// The pooled functions of the shared library, loaded once for the process.
struct SharedAlloc {
    void* (*newPooled)(std::size_t) = nullptr;
    void (*deletePooled)(void*) = nullptr;
    SharedAlloc()
    {
        // If the library cannot be loaded, both pointers stay null and BM_KernelAllocShared
        // reports an error instead of running. The handle stays open for the rest of the process.
        void* library = ::dlopen(DAPPLEX_BIN_DIR "/libdapplex.so", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        // These are the Itanium-ABI mangled names of Qor::Alloc::NewPooled(unsigned long) and
        // Qor::Alloc::DeletePooled(void*). If either lookup fails, its pointer is null.
        newPooled = reinterpret_cast<void* (*)(std::size_t)>(::dlsym(library, "_ZN3Qor5Alloc9NewPooledEm"));
        deletePooled = reinterpret_cast<void (*)(void*)>(::dlsym(library, "_ZN3Qor5Alloc12DeletePooledEPv"));
    }
};
const SharedAlloc& Shared()
{
    static const SharedAlloc shared;
    return shared;
}
void* SharedNew(std::size_t n) { return Shared().newPooled(n); }
void SharedDelete(void* p) { Shared().deletePooled(p); }

void BM_KernelAllocShared(benchmark::State& state)
{
    // Both functions are required, because every block from newPooled must go back through
    // deletePooled.
    if (!Shared().newPooled || !Shared().deletePooled) {
        state.SkipWithError("libdapplex.so not loaded");
        return;
    }
    SmallBlocks<SharedNew, SharedDelete>(state);
}
BENCHMARK(BM_KernelAllocShared)->Threads(1)->Threads(4)->UseRealTime();
#endif

// Tag-like names, short and long, each interned many times over.
const std::vector<std::string>& Names()
{
    // One name in three (i % 3 == 0) gets the long prefix. For example, i = 0 gives
    // "category-region-and-era-0" and i = 1 gives "tag-1".
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 2000; ++i)
            out.push_back((i % 3 ? "tag-" : "category-region-and-era-") + std::to_string(i));
        return out;
    }();
    return names;
}

void BM_PStringIntern(benchmark::State& state)
{
    const auto& names = Names();
    // All names are interned before timing, so the timed loop measures only lookups of entries
    // that already exist.
    std::vector<Qor::PString> held; // the table is warm
    for (const std::string& n : names)
        held.emplace_back(n.c_str());
    for (auto _ : state) {
        for (const std::string& n : names) {
            Qor::PString p(n.c_str());
            benchmark::DoNotOptimize(p.GetNode());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}

void BM_UnorderedSetIntern(benchmark::State& state)
{
    const auto& names = Names();
    // The set is prefilled with every name, so emplace finds the existing key and inserts nothing.
    // Passing c_str() means both sides start from a C string, as PString does.
    std::unordered_set<std::string> table(names.begin(), names.end());
    for (auto _ : state) {
        for (const std::string& n : names) {
            auto it = table.emplace(n.c_str()).first;
            benchmark::DoNotOptimize(&*it);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}
BENCHMARK(BM_PStringIntern);
BENCHMARK(BM_UnorderedSetIntern);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (ours / baseline, time per batch):\n");
    reporter.PrintRatio("Qor::Alloc / malloc, 1 thread", "BM_KernelAlloc/real_time/threads:1", "BM_Malloc/real_time/threads:1");
    reporter.PrintRatio("Qor::Alloc / malloc, 4 threads", "BM_KernelAlloc/real_time/threads:4", "BM_Malloc/real_time/threads:4");
    reporter.PrintRatio("Qor::Alloc via dlopen / malloc, 1 thread", "BM_KernelAllocShared/real_time/threads:1",
                        "BM_Malloc/real_time/threads:1");
    reporter.PrintRatio("Qor::Alloc via dlopen / malloc, 4 threads", "BM_KernelAllocShared/real_time/threads:4",
                        "BM_Malloc/real_time/threads:4");
    reporter.PrintRatio("PString interning / unordered_set<string>", "BM_PStringIntern", "BM_UnorderedSetIntern");
    benchmark::Shutdown();
    return 0;
}
