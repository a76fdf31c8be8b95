// The allocator shared by several threads: blocks taken on one thread and
// freed on another, statistics read while others allocate, and the blocks a
// thread keeps for itself handed back when it ends. The pooled functions
// are called directly, so these run under the sanitizers too.
#include "Qor/Tarvik/memory/Alloc.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using Qor::Alloc;

namespace {

// Idle blocks of every small class as the calling thread sees them.
std::vector<std::uint32_t> FreeCounts()
{
    std::vector<std::uint32_t> counts(Alloc::kSmallClasses);
    for (unsigned u = 0; u < Alloc::kSmallClasses; ++u)
        counts[u] = Alloc::FreeCount(u);
    return counts;
}

struct Mailbox {
    std::mutex lock;
    std::vector<unsigned char*> blocks;
};

} // namespace

TEST(AllocThreads, BlocksFreedOnOtherThreadsKeepCountsExactAndAllStayReusable)
{
    // Small classes with large and small caps, and large blocks.
    const std::size_t sizes[] = {0, 8, 24, 64, 100, 200, 500, 1000, 1012, 1013, 3000};
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    constexpr int kPerRound = 44;

    const auto before = Alloc::GetStatistics();
    const auto listedBefore = FreeCounts();
    Mailbox mailboxes[kThreads];
    std::atomic<int> running{kThreads};
    std::atomic<std::uint64_t> small{0}, large{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            struct Done {
                std::atomic<int>& running;
                ~Done() { running.fetch_sub(1); }
            } done{running};
            std::vector<unsigned char*> mine;
            for (int round = 0; round < kRounds; ++round) {
                std::vector<unsigned char*> made;
                for (int i = 0; i < kPerRound; ++i) {
                    const unsigned which = unsigned(i + t + round) % std::size(sizes);
                    const std::size_t size = sizes[which];
                    auto* p = static_cast<unsigned char*>(Alloc::NewPooled(size + 2));
                    ASSERT_NE(p, nullptr);
                    (size + 2 < 1013 ? small : large).fetch_add(1);
                    // The taker and the size lead, the taker's pattern fills
                    // the rest: a block handed out twice shows.
                    p[0] = static_cast<unsigned char>(t);
                    p[1] = static_cast<unsigned char>(which);
                    std::memset(p + 2, 0xC0 + t, size);
                    made.push_back(p);
                }
                {
                    Mailbox& next = mailboxes[(t + 1) % kThreads];
                    std::lock_guard<std::mutex> hold(next.lock);
                    next.blocks.insert(next.blocks.end(), made.begin(), made.end());
                }
                {
                    std::lock_guard<std::mutex> hold(mailboxes[t].lock);
                    mine.swap(mailboxes[t].blocks);
                }
                for (unsigned char* p : mine) {
                    const int from = p[0];
                    EXPECT_EQ(from, (t + kThreads - 1) % kThreads);
                    const std::size_t size = sizes[p[1] % std::size(sizes)];
                    for (std::size_t b = 0; b < size; ++b)
                        if (p[2 + b] != 0xC0 + from) {
                            ADD_FAILURE() << "block overwritten";
                            break;
                        }
                    Alloc::DeletePooled(p);
                }
                mine.clear();
            }
        });
    }
    // Statistics and the report read while the others work.
    std::thread reader([&] {
        char report[1024];
        std::uint64_t last = 0;
        while (running.load() > 0) {
            const auto s = Alloc::GetStatistics();
            const std::uint64_t total = s.hits + s.misses + s.large;
            EXPECT_GE(total, last);
            last = total;
            Alloc::FormatReport(report, sizeof report);
        }
    });
    for (auto& th : threads)
        th.join();
    reader.join();
    for (Mailbox& box : mailboxes)
        for (unsigned char* p : box.blocks)
            Alloc::DeletePooled(p);

    // Every request counted once; every byte held from the heap is an idle
    // block on a list, now that the threads have handed theirs back.
    const auto after = Alloc::GetStatistics();
    const auto listed = FreeCounts();
    EXPECT_EQ((after.hits + after.misses) - (before.hits + before.misses), small.load());
    EXPECT_EQ(after.large - before.large, large.load());
    std::uint64_t idleBytes = 0;
    for (unsigned u = 1; u < Alloc::kSmallClasses; ++u) {
        EXPECT_LE(listed[u], Alloc::FreeCap(u)) << "class " << u;
        idleBytes += 8ull * u * (std::uint64_t(listed[u]) - listedBefore[u]);
    }
    EXPECT_EQ(after.allocated - before.allocated, idleBytes);

    // Each idle block is handed out once more, as a hit, to this thread.
    std::set<void*> seen;
    std::vector<void*> again;
    for (unsigned u = 1; u < Alloc::kSmallClasses; ++u) {
        for (std::uint32_t i = 0; i < listed[u]; ++i) {
            void* p = Alloc::NewPooled(8 * u - 4);
            std::memset(p, 0, 8 * u - 4);
            EXPECT_TRUE(seen.insert(p).second) << "handed out twice";
            again.push_back(p);
        }
        EXPECT_EQ(Alloc::FreeCount(u), 0u) << "class " << u;
    }
    const auto reused = Alloc::GetStatistics();
    EXPECT_EQ(reused.hits - after.hits, again.size());
    EXPECT_EQ(reused.misses, after.misses);
    for (void* p : again)
        Alloc::DeletePooled(p);
    EXPECT_EQ(FreeCounts(), listed);
    EXPECT_EQ(Alloc::GetStatistics().allocated, after.allocated);

    // Nothing of the cap stays set aside for the threads that ended: this
    // thread fills every list to its cap, and no further.
    for (unsigned u = 1; u < Alloc::kSmallClasses; ++u) {
        std::vector<void*> fill(Alloc::FreeCap(u) + 1);
        for (void*& p : fill)
            p = Alloc::NewPooled(8 * u - 4);
        for (void* p : fill)
            Alloc::DeletePooled(p);
        EXPECT_EQ(Alloc::FreeCount(u), Alloc::FreeCap(u)) << "class " << u;
    }
}

TEST(AllocThreads, AThreadThatEndsHandsItsBlocksBackLastFreedFirst)
{
    const std::size_t size = 200; // class 26, cap 40
    const unsigned units = unsigned(Alloc::UnitsFor(size));
    std::vector<void*> drained;
    while (Alloc::FreeCount(units))
        drained.push_back(Alloc::NewPooled(size));

    std::vector<void*> freed;
    std::thread([&] {
        for (int i = 0; i < 12; ++i)
            freed.push_back(Alloc::NewPooled(size));
        for (void* p : freed)
            Alloc::DeletePooled(p);
    }).join();

    ASSERT_EQ(Alloc::FreeCount(units), freed.size());
    const auto before = Alloc::GetStatistics();
    for (std::size_t i = freed.size(); i-- > 0;)
        EXPECT_EQ(Alloc::NewPooled(size), freed[i]) << i;
    EXPECT_EQ(Alloc::GetStatistics().hits - before.hits, freed.size());
    for (void* p : freed)
        Alloc::DeletePooled(p);
    for (void* p : drained)
        Alloc::DeletePooled(p);
}

namespace {

struct HookResult {
    void* first = nullptr;
    void* second = nullptr;
};

// Runs when a thread that set its key ends, possibly after the allocator has
// taken back that thread's cache.
void AllocateInExitHook(void* result)
{
    auto* out = static_cast<HookResult*>(result);
    out->first = Alloc::NewPooled(200);
    Alloc::DeletePooled(out->first);
    out->second = Alloc::NewPooled(200);
    Alloc::DeletePooled(out->second);
}

} // namespace

TEST(AllocThreads, RequestsFromLaterThreadExitHooksAreServedAndCounted)
{
    const unsigned units = unsigned(Alloc::UnitsFor(200));
    // The allocator's own thread key is made by its first request, before
    // the hook's key; keys usually end in the order they were made.
    Alloc::DeletePooled(Alloc::NewPooled(200));
    std::vector<void*> drained;
    while (Alloc::FreeCount(units))
        drained.push_back(Alloc::NewPooled(200));
    pthread_key_t key;
    ASSERT_EQ(::pthread_key_create(&key, AllocateInExitHook), 0);
    HookResult result;
    void* own = nullptr;
    const auto before = Alloc::GetStatistics();
    std::thread([&] {
        own = Alloc::NewPooled(200);
        Alloc::DeletePooled(own);
        ::pthread_setspecific(key, &result);
    }).join();
    ::pthread_key_delete(key);

    // The thread's block, and then the hook's, is the one freed last.
    EXPECT_EQ(result.first, own);
    EXPECT_EQ(result.second, own);
    const auto after = Alloc::GetStatistics();
    EXPECT_EQ((after.hits + after.misses) - (before.hits + before.misses), 3u);
    EXPECT_EQ(after.hits - before.hits, 2u);
    EXPECT_EQ(Alloc::FreeCount(units), 1u);
    for (void* p : drained)
        Alloc::DeletePooled(p);
}
