// The allocator's size classes, free lists and refusals. The pooled
// functions are called directly so that these run in sanitizer builds too,
// where New and Delete forward to malloc.
#include "Qor/Tarvik/Alloc.h"
#include "Qor/Tarvik/Debugger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <new>
#include <thread>
#include <vector>

using Qor::Alloc;

// The expected unit counts all fit units = ceil((bytes + 4) / 8). For example, 5 bytes gives
// ceil(9 / 8) = 2 and 1013 gives ceil(1017 / 8) = 128, the first count past the largest class
// tested elsewhere.
TEST(Alloc, SizeClassesAtTheirEdges)
{
    struct Case {
        std::size_t bytes;
        std::size_t units;
    };
    for (Case c : {Case{0, 1}, {4, 1}, {5, 2}, {12, 2}, {1005, 127}, {1012, 127}, {1013, 128}})
        EXPECT_EQ(Alloc::UnitsFor(c.bytes), c.units) << c.bytes;
    // The free-list caps here fit 1024 / units + 1, with class 0 held at 1. For example, class 2
    // gives 512 + 1 = 513 and class 127 gives 8 + 1 = 9.
    EXPECT_EQ(Alloc::FreeCap(0), 1u);
    EXPECT_EQ(Alloc::FreeCap(1), 1025u);
    EXPECT_EQ(Alloc::FreeCap(2), 513u);
    EXPECT_EQ(Alloc::FreeCap(127), 9u);
}

TEST(Alloc, BlocksAreAlignedUsableAndReusedLastFreedFirst)
{
    // Even a zero-byte request yields a real one-unit block, 16-byte aligned, whose first 4 bytes
    // can be written.
    void* zero = Alloc::NewPooled(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zero) % 16, 0u);
    std::memset(zero, 0xAB, 4);

    void* a = Alloc::NewPooled(100);
    void* b = Alloc::NewPooled(100);
    std::memset(a, 1, 100);
    // a is freed before b, so b sits on top of the 13-unit list and must come back first. The two
    // requests after the snapshot are both served from the list, which is why hits rise by exactly
    // 2.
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
    // 1012 bytes is the last pooled size and 1013 the first that goes to the heap. Only the pooled
    // request moves hits plus misses; the other moves large.
    void* small = Alloc::NewPooled(1012);
    void* big = Alloc::NewPooled(1013);
    const auto during = Alloc::GetStatistics();
    EXPECT_EQ(during.large, before.large + 1);
    EXPECT_EQ(during.hits + during.misses, before.hits + before.misses + 1);
    Alloc::DeletePooled(big);
    // Freeing the 128-unit block lowers allocated by 8 * 128. This shows the counter tracks whole
    // 8-byte units.
    EXPECT_EQ(Alloc::GetStatistics().allocated, during.allocated - 8 * 128);
    Alloc::DeletePooled(small);
}

TEST(Alloc, AFullFreeListSendsTheNextBlockBackToTheHeap)
{
    // The list may already hold blocks from earlier tests. Taking start more than 1026 blocks
    // empties it for certain, then freeing all but one refills it past its cap of 1025, so the
    // final free must bypass the list and drop allocated by one unit.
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

TEST(Alloc, RefusesNullMisalignedAndDoubleFreedPointers)
{
    Alloc::Delete(nullptr);
    Alloc::DeletePooled(nullptr);

    auto* block = static_cast<unsigned char*>(Alloc::NewPooled(64));
    const unsigned listed = Alloc::FreeCount(Alloc::UnitsFor(64));
    // An interior pointer and a second free of the same block are both ignored, which the
    // unchanged counts show. The block is then handed out once, not twice.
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
    // Each size would overflow once header bytes or rounding are added, so the pooled call returns
    // null instead of wrapping to a small block.
    for (std::size_t size : {huge, huge - 11, huge / 2})
        EXPECT_EQ(Alloc::NewPooled(size), nullptr) << size;
    EXPECT_EQ(Alloc::New(huge - 3), nullptr);
    EXPECT_THROW(Alloc::NewOrThrow(huge), std::bad_alloc);

    struct Object : Qor::Allocated {
        char bytes[16];
    };
    // Roughly a quarter of the address space is asked for, so the class's array new must throw
    // rather than return null. Deleting a null object must be harmless.
    EXPECT_THROW((void)new Object[huge / 64], std::bad_alloc);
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
                // Sizes 8 to 207 are all pooled, so large stays put. Each pair adds exactly one to
                // hits plus misses, so any lost update would break the 80000 total.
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

TEST(Alloc, ReportNamesEveryCounter)
{
    char report[1024];
    Alloc::FormatReport(report, sizeof report);
    // Each label is matched exactly, including the padded zero search line.
    for (const char* line : {"\nAllocator:\nHits  : ", "\nMisses: ", "\nLarge : ", "\nSearch:        0 - Maximum 0\n", "\nAlloc : "})
        EXPECT_NE(std::strstr(report, line), nullptr) << line;
}

TEST(Alloc, DumpGoesThroughTheDebuggerOutput)
{
    std::string got;
    Qor::Debugger::SetSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; }, &got);
    Alloc::Dump();
    // The sink is removed before the checks so the captured text is not altered.
    Qor::Debugger::SetSink(nullptr, nullptr);
    EXPECT_EQ(got.rfind("\nAllocator:\nHits  : ", 0), 0u) << got;
    EXPECT_NE(got.find("\nAlloc : "), std::string::npos) << got;
}
