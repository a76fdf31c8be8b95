// Pooled strings shared by several threads: the handles of one text on
// different threads share a node, so its count must stay exact.
#include "Qor/Tarvik/text/PString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(PString, CountsStayExactWhenThreadsShareNodes)
{
    // The anchor holds a reference for the whole test, and it is the only one left once the
    // threads end.
    const Qor::PString anchor("shared-across-threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &anchor] {
            for (int i = 0; i < 2000; ++i) {
                // Interning the same text finds the anchor's node, so four threads add and drop
                // references on one node at once.
                Qor::PString a("shared-across-threads");
                Qor::PString b = a;
                Qor::PString c = anchor;
                // Fifty texts per thread, each uppercased, so nodes are also made and changed
                // beside the shared one.
                Qor::PString own(("thread-" + std::to_string(t) + "-" + std::to_string(i % 50)).c_str());
                own.ToUpper();
                if (!(a == anchor) || !(c == b))
                    ADD_FAILURE() << "handles of one text differ";
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // A lost increment or decrement on the shared node would leave its count other than 1 here.
    EXPECT_EQ(anchor.GetNode()->count.load(), 1);
}

TEST(PString, TableFiguresStayExactWhileThreadsInternReleaseAndCollect)
{
    Qor::PStringCache cache(64);
    auto text = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); };
    // Create returns a node holding one reference; the Destroy at the end brings the live nodes to
    // zero.
    Qor::PStringCache::Node* kept = cache.Create(text("kept"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &cache, &text, kept] {
            for (int i = 0; i < 2000; ++i) {
                Qor::PStringCache::Node* n = cache.Create(text("name-" + std::to_string(i % 40)));
                // Each round takes two references on n and one extra on kept, then drops all
                // three, so the round leaves nothing behind.
                Qor::PStringCache::AddRef(n);
                Qor::PStringCache::AddRef(kept);
                // The final figures require that ToUpper takes over the reference of the node it
                // is given, since only its result is destroyed.
                Qor::PStringCache::Node* upper = cache.ToUpper(cache.Create(text("t" + std::to_string(t))));
                Qor::PStringCache::Destroy(n);
                Qor::PStringCache::Destroy(upper);
                Qor::PStringCache::Destroy(kept);
                Qor::PStringCache::Destroy(n);
            }
        });
    }
    // A fifth thread collects garbage while the others intern and release.
    threads.emplace_back([&cache] {
        for (int i = 0; i < 500; ++i)
            cache.CollectGarbage();
    });
    for (auto& th : threads)
        th.join();
    // With every round balanced, only kept remains, with one reference.
    EXPECT_EQ(cache.LiveNodes(), 1u);
    EXPECT_EQ(cache.ReferenceTotal(), 1);
    EXPECT_EQ(kept->count.load(), 1);
    Qor::PStringCache::Destroy(kept);
    EXPECT_EQ(cache.LiveNodes(), 0u);
    EXPECT_EQ(cache.ReferenceTotal(), 0);
}

TEST(PString, TheTableGrowsUnderThreadsAndKeepsEveryNode)
{
    constexpr int kTexts = 5000;
    // With 61 buckets and 20,001 nodes to come, the table has to grow while the threads run.
    Qor::PStringCache cache(61);
    auto text = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); };
    Qor::PStringCache::Node* shared = cache.Create(text("shared"));
    // AddRefsIfStayed gets this snapshot and must keep succeeding, because growing is not counted
    // as a departure.
    const std::uint64_t departures = cache.Departures();
    std::vector<std::vector<Qor::PStringCache::Node*>> held(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &cache, &text, &held, shared] {
            for (int i = 0; i < kTexts; ++i) {
                held[t].push_back(cache.Create(text("grow-" + std::to_string(t) + "-" + std::to_string(i))));
                // Looking up "shared" must find the same node even while buckets are being
                // redistributed; its extra reference is dropped straight away.
                Qor::PStringCache::Node* again = cache.Create(text("shared"));
                if (again != shared)
                    ADD_FAILURE() << "a text found as another node while the table grew";
                Qor::PStringCache::Destroy(again);
            }
        });
    }
    threads.emplace_back([&cache, shared, departures] {
        for (int i = 0; i < 200; ++i) {
            // No node leaves the table as it grows.
            if (!cache.AddRefsIfStayed(&shared, 1, departures))
                ADD_FAILURE() << "growing counted as a departure";
            // This drops the reference that AddRefsIfStayed added.
            Qor::PStringCache::Destroy(shared);
            if (cache.LiveNodes() == 0)
                ADD_FAILURE() << "the live nodes lost";
        }
    });
    for (auto& th : threads)
        th.join();
    EXPECT_GT(cache.BucketCount(), unsigned(4 * kTexts));
    // There are 4 × 5000 held nodes plus "shared", each with one reference, and 20,001 creations
    // in all, so the repeated "shared" lookups made no new node.
    EXPECT_EQ(cache.LiveNodes(), 4u * kTexts + 1);
    EXPECT_EQ(cache.ReferenceTotal(), 4 * kTexts + 1);
    EXPECT_EQ(cache.Creations(), 4u * kTexts + 1);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < kTexts; i += 97) {
            Qor::PStringCache::Node* n = cache.Create(text("grow-" + std::to_string(t) + "-" + std::to_string(i)));
            EXPECT_EQ(n, held[t][std::size_t(i)]);
            Qor::PStringCache::Destroy(n);
        }
    // Releasing every held node and the shared one leaves the table empty.
    for (auto& nodes : held)
        for (Qor::PStringCache::Node* n : nodes)
            Qor::PStringCache::Destroy(n);
    Qor::PStringCache::Destroy(shared);
    EXPECT_EQ(cache.LiveNodes(), 0u);
    EXPECT_EQ(cache.ReferenceTotal(), 0);
}
