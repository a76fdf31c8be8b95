// The allocator's size classes, free lists and refusals. The pooled
// functions are called directly so that these run in sanitizer builds too,
// where New and Delete forward to malloc.
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/base/Debugger.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <new>
#include <thread>
#include <vector>

using Qor::Alloc;

TEST(Alloc, SizeClassesAtTheirEdges)
{
    struct Case {
        std::size_t bytes;
        std::size_t units;
    };
    for (Case c : {Case{0, 1}, {4, 1}, {5, 2}, {12, 2}, {1005, 127}, {1012, 127}, {1013, 128}})
        EXPECT_EQ(Alloc::UnitsFor(c.bytes), c.units) << c.bytes;
    EXPECT_EQ(Alloc::FreeCap(0), 1u);
    EXPECT_EQ(Alloc::FreeCap(1), 1025u);
    EXPECT_EQ(Alloc::FreeCap(2), 513u);
    EXPECT_EQ(Alloc::FreeCap(127), 9u);
}

TEST(Alloc, BlocksAreAlignedUsableAndReusedLastFreedFirst)
{
    void* zero = Alloc::NewPooled(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zero) % 16, 0u);
    std::memset(zero, 0xAB, 4);

    void* a = Alloc::NewPooled(100);
    void* b = Alloc::NewPooled(100);
    std::memset(a, 1, 100);
    Alloc::DeletePooled(a);
    Alloc::DeletePooled(b);
    const auto before = Alloc::GetStatistics();
    EXPECT_EQ(Alloc::NewPooled(100), b);
    EXPECT_EQ(Alloc::NewPooled(97), a); // same class of 13 units
    EXPECT_EQ(Alloc::GetStatistics().hits, before.hits + 2);
    Alloc::DeletePooled(a);
    Alloc::DeletePooled(b);
    Alloc::DeletePooled(zero);
}

TEST(Alloc, LargeRequestsGoToTheHeapAndAreCounted)
{
    const auto before = Alloc::GetStatistics();
    void* small = Alloc::NewPooled(1012);
    void* big = Alloc::NewPooled(1013);
    const auto during = Alloc::GetStatistics();
    EXPECT_EQ(during.large, before.large + 1);
    EXPECT_EQ(during.hits + during.misses, before.hits + before.misses + 1);
    Alloc::DeletePooled(big);
    EXPECT_EQ(Alloc::GetStatistics().allocated, during.allocated - 8 * 128);
    Alloc::DeletePooled(small);
}

TEST(Alloc, AFullFreeListSendsTheNextBlockBackToTheHeap)
{
    const unsigned start = Alloc::FreeCount(1);
    std::vector<void*> blocks(1026 + start);
    for (void*& p : blocks)
        p = Alloc::NewPooled(4);
    ASSERT_EQ(Alloc::FreeCount(1), 0u);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        Alloc::DeletePooled(blocks[i]);
    EXPECT_EQ(Alloc::FreeCount(1), 1025u);
    const auto before = Alloc::GetStatistics();
    Alloc::DeletePooled(blocks.back());
    EXPECT_EQ(Alloc::FreeCount(1), 1025u);
    EXPECT_EQ(Alloc::GetStatistics().allocated, before.allocated - 8);
}

// Within one thread the allocator must behave as one capped, last-freed-
// first list per class, however its blocks are spread over the thread's
// cache and the shared list: a random run of requests and frees is held
// against that model, on classes with large and small caps.
TEST(Alloc, OneThreadSeesOneCappedLastFreedFirstListPerClass)
{
    const std::size_t sizes[] = {4, 100, 1012}; // classes 1, 13 and 127: caps 1025, 79 and 9
    struct Class {
        std::size_t size;
        unsigned units;
        std::vector<void*> drained; // what waited on the list before
        std::vector<void*> model;   // the list as the model has it, last freed at the back
        std::vector<void*> held;
    };
    std::vector<Class> classes;
    for (std::size_t size : sizes) {
        Class c{size, unsigned(Alloc::UnitsFor(size)), {}, {}, {}};
        while (Alloc::FreeCount(c.units))
            c.drained.push_back(Alloc::NewPooled(size));
        classes.push_back(std::move(c));
    }
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int step = 0; step < 30000; ++step) {
        Class& c = classes[next(3)];
        const auto before = Alloc::GetStatistics();
        // Phases that grow and shrink the held set, so that lists fill to
        // their caps and empty again.
        const bool grow = (step / 2500) % 2 == 0;
        if (c.held.empty() || next(100) < (grow ? 65u : 35u)) {
            void* p = Alloc::NewPooled(c.size);
            ASSERT_NE(p, nullptr);
            const auto after = Alloc::GetStatistics();
            if (!c.model.empty()) {
                ASSERT_EQ(p, c.model.back()) << "step " << step;
                c.model.pop_back();
                ASSERT_EQ(after.hits, before.hits + 1);
            } else {
                ASSERT_EQ(after.misses, before.misses + 1);
                ASSERT_EQ(after.allocated, before.allocated + 8 * c.units);
            }
            std::memset(p, 0x5A, c.size);
            c.held.push_back(p);
        } else {
            const std::size_t at = next(std::uint32_t(c.held.size()));
            void* p = c.held[at];
            c.held[at] = c.held.back();
            c.held.pop_back();
            Alloc::DeletePooled(p);
            const auto after = Alloc::GetStatistics();
            if (c.model.size() < Alloc::FreeCap(c.units)) {
                c.model.push_back(p);
                ASSERT_EQ(after.allocated, before.allocated);
            } else {
                ASSERT_EQ(after.allocated, before.allocated - 8 * c.units) << "step " << step;
            }
        }
        ASSERT_EQ(Alloc::FreeCount(c.units), c.model.size()) << "step " << step;
    }
    for (Class& c : classes) {
        for (void* p : c.held)
            Alloc::DeletePooled(p);
        for (void* p : c.drained)
            Alloc::DeletePooled(p);
    }
}

TEST(Alloc, RefusesNullMisalignedAndDoubleFreedPointers)
{
    Alloc::Delete(nullptr);
    Alloc::DeletePooled(nullptr);

    auto* block = static_cast<unsigned char*>(Alloc::NewPooled(64));
    const unsigned listed = Alloc::FreeCount(Alloc::UnitsFor(64));
    Alloc::DeletePooled(block + 4);
    EXPECT_EQ(Alloc::FreeCount(Alloc::UnitsFor(64)), listed);
    Alloc::DeletePooled(block);
    EXPECT_EQ(Alloc::FreeCount(Alloc::UnitsFor(64)), listed + 1);
    Alloc::DeletePooled(block); // already on the free list: refused
    EXPECT_EQ(Alloc::FreeCount(Alloc::UnitsFor(64)), listed + 1);
    // Taken again only once.
    void* again = Alloc::NewPooled(64);
    void* other = Alloc::NewPooled(64);
    EXPECT_EQ(again, block);
    EXPECT_NE(other, block);
    Alloc::DeletePooled(again);
    Alloc::DeletePooled(other);
}

TEST(Alloc, OverflowingSizesAreRefusedAndOperatorNewThrows)
{
    constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();
    for (std::size_t size : {huge, huge - 11, huge / 2})
        EXPECT_EQ(Alloc::NewPooled(size), nullptr) << size;
    EXPECT_EQ(Alloc::New(huge - 3), nullptr);
    EXPECT_THROW(Alloc::NewOrThrow(huge), std::bad_alloc);

    struct Object : Qor::Allocated {
        char bytes[16];
    };
    // The count comes at run time, as a caller's would; a constant count this
    // large is refused by the compiler already.
    std::size_t count = huge / 64;
    EXPECT_THROW((void)new Object[count], std::bad_alloc);
    Object* one = new Object;
    delete one;
    Object* none = nullptr;
    delete none;
}

TEST(Alloc, StatisticsStayExactUnderSeveralThreads)
{
    const auto before = Alloc::GetStatistics();
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRounds; ++i) {
                void* p = Alloc::NewPooled(std::size_t(8 + (i + t) % 200));
                Alloc::DeletePooled(p);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    const auto after = Alloc::GetStatistics();
    EXPECT_EQ((after.hits + after.misses) - (before.hits + before.misses), std::uint64_t(kThreads) * kRounds);
    EXPECT_EQ(after.large, before.large);
}

// Left out of the sanitizer builds, which keep libdapplex.so loaded after
// dlclose.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A thread that used the allocator of libdapplex.so and is still running
// when the library is unloaded must not call into it when it ends later;
// one that ended before has handed its blocks back.
TEST(Alloc, TheLibraryUnloadsWhileAThreadStillHoldsBlocksOfIt)
{
    const std::string path = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << ::dlerror();
    auto newPooled = reinterpret_cast<void* (*)(std::size_t)>(::dlsym(library, "_ZN3Qor5Alloc9NewPooledEm"));
    auto deletePooled = reinterpret_cast<void (*)(void*)>(::dlsym(library, "_ZN3Qor5Alloc12DeletePooledEPv"));
    auto freeCount = reinterpret_cast<std::uint32_t (*)(unsigned)>(::dlsym(library, "_ZN3Qor5Alloc9FreeCountEj"));
    ASSERT_TRUE(newPooled && deletePooled && freeCount);
    auto work = [&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 300; ++i)
            blocks.push_back(newPooled(std::size_t(8 + i % 40)));
        for (void* p : blocks)
            deletePooled(p);
    };

    const unsigned units = unsigned(Alloc::UnitsFor(8));
    const std::uint32_t listed = freeCount(units);
    std::thread(work).join();
    EXPECT_GT(freeCount(units), listed) << "an ended thread's blocks are back on the shared list";

    std::mutex lock;
    std::condition_variable changed;
    bool worked = false;
    bool unloaded = false;
    std::thread holder([&] {
        work();
        std::unique_lock<std::mutex> hold(lock);
        worked = true;
        changed.notify_all();
        changed.wait(hold, [&] { return unloaded; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return worked; });
    }
    ASSERT_EQ(::dlclose(library), 0);
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
    {
        std::lock_guard<std::mutex> hold(lock);
        unloaded = true;
    }
    changed.notify_all();
    holder.join(); // the thread ends after the unload without a fault
}
#endif

TEST(Alloc, ReportNamesEveryCounter)
{
    char report[1024];
    Alloc::FormatReport(report, sizeof report);
    for (const char* line : {"\nAllocator:\nHits  : ", "\nMisses: ", "\nLarge : ", "\nSearch:        0 - Maximum 0\n", "\nAlloc : "})
        EXPECT_NE(std::strstr(report, line), nullptr) << line;
}

TEST(Alloc, DumpGoesThroughTheDebuggerOutput)
{
    std::string got;
    Qor::Debugger::SetSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; }, &got);
    Alloc::Dump();
    Qor::Debugger::SetSink(nullptr, nullptr);
    EXPECT_EQ(got.rfind("\nAllocator:\nHits  : ", 0), 0u) << got;
    EXPECT_NE(got.find("\nAlloc : "), std::string::npos) << got;
}
