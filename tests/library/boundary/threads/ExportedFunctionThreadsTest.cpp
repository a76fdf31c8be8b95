// The exported tag, configuration and KUID functions called from several
// threads at once, as their headers allow: each thread with tag trees of its
// own, a tree shared by threads that take turns, and the content root's KUID
// allocation shared by all of them while one of them sets the root again.
#include "TempFolder.h"

#include "dapplex_config.h"
#include "dapplex_start.h"
#include "dapplex_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;

// Runs work(t) on kThreads threads, t from 0 to kThreads - 1, and joins them all before returning,
// so the checks after a call see every thread's work and the locals the lambdas capture by
// reference outlive the threads.
template <class Work>
void onThreads(Work work)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (auto& th : threads)
        th.join();
}

} // namespace

// Every lookup of a missing tag answers the one empty tag that all trees
// share; threads that each use only their own trees meet there.
TEST(TagContainerThreads, OwnContainersLookUpMissingTagsAtOnce)
{
    // Each thread creates, uses and closes its own tree, so the only thing the threads can share
    // is the empty answer for a missing tag.
    onThreads([](int t) {
        TDBHandle h = TDB_CreateTagContainer();
        TDB_SetNamedTagAsString(h, "name", ("thread " + std::to_string(t)).c_str());
        char out[kDapplexOutBufferSize];
        for (int i = 0; i < 20000; ++i) {
            // Set to a non-NUL byte before each read so the check below proves the call wrote an
            // empty text on this turn.
            out[0] = 'x';
            TDB_GetNamedTagAsString(h, "missing", out);
            if (out[0] != '\0')
                ADD_FAILURE() << "a missing tag read as text";
            if (TDB_GetNamedTagAsTagContainer(h, "missing") != nullptr)
                ADD_FAILURE() << "a missing tag gave a container";
            // Starts at 7 so that a call leaving it untouched fails the check; a missing tag must
            // read as 0.
            int value = 7;
            TDB_GetNamedTagAsInt(h, "missing", &value);
            if (value != 0)
                ADD_FAILURE() << "a missing tag read as " << value;
        }
        // After 20000 lookups the thread's own "name" still reads back as written, so no other
        // thread changed this tree.
        TDB_GetNamedTagAsString(h, "name", out);
        EXPECT_EQ(std::string(out), "thread " + std::to_string(t));
        TDB_CloseTagContainer(h);
    });
}

TEST(ExportedFunctionThreads, TagConfigurationAndKUIDFunctionsAtOnce)
{
    namespace fs = std::filesystem;
    testing_support::TempFolder temp;
    // The root ends in '/', so the paths below are made by appending to it directly.
    const std::string root = temp / "game/";
    fs::create_directories(root + "settings");
    // The test later expects GetMyKUID() to answer 321, the first field of this base-kuid.
    std::ofstream(root + "settings/kuid.txt", std::ios::binary) << "base-kuid <kuid:321:100>\n";
    MKB_SetBrantelBuildPath(root.c_str());
    for (int t = 0; t < kThreads; ++t) {
        fs::create_directories(root + "asset" + std::to_string(t));
        // Each asset gets kuid <kuid:321:t> and kind "train"; the final loop checks that kind
        // survives every SetConfigValue write.
        std::ofstream(root + "asset" + std::to_string(t) + "/config.txt", std::ios::binary)
            << "kuid <kuid:321:" << t << ">\nkind \"train\"\n";
    }

    // One tree shared by every thread, used in turns.
    TDBHandle shared = TDB_CreateTagContainer();
    // Serializes every use of shared inside the threads; the tree is used by one thread at a time.
    std::mutex sharedTurn;
    // Guards kuids, which each thread appends to only once, after its last round.
    std::mutex kuidsLock;
    std::vector<int> kuids;

    onThreads([&](int t) {
        const std::string asset = root + "asset" + std::to_string(t) + "/";
        const std::string own = asset + "own.txt";
        char out[kDapplexOutBufferSize];
        // Collects this thread's KUIDs without locking; they are merged under kuidsLock at the
        // end.
        std::vector<int> mine;
        for (int round = 0; round < 20; ++round) {
            // "thread-round", e.g. thread 2 in round 19 gives "2-19", the value the final checks
            // expect to be left after the last round.
            const std::string value = std::to_string(t) + "-" + std::to_string(round);

            TDBHandle h = TDB_CreateTagContainer();
            TDB_SetNamedTagAsString(h, "value", value.c_str());
            TDB_SetNamedTagAsInt(h, "round", round);
            TDB_SetNamedTagAsString(h, "kuid", ("<kuid:321:" + std::to_string(round) + ">").c_str());
            TDBHandle child = TDB_CreateTagContainer();
            TDB_SetNamedTagAsFloat(child, "scale", 0.5f);
            TDB_SetNamedTagAsTagContainer(h, "child", child);
            // The child is closed before the parent is written, yet the test expects its scale of
            // 0.5 after reading the file back.
            TDB_CloseTagContainer(child);
            // Each thread writes only its own own.txt, so no two threads write the same file.
            EXPECT_TRUE(TDB_WriteTagContainer(h, own.c_str()));
            TDB_CloseTagContainer(h);

            TDBHandle back = TDB_OpenTagContainer(own.c_str());
            TDB_GetNamedTagAsString(back, "value", out);
            EXPECT_EQ(std::string(out), value);
            TDB_GetNamedTagAsKUIDString(back, "kuid", out);
            EXPECT_EQ(std::string(out), "<kuid:321:" + std::to_string(round) + ">");
            // The index from FindTagByName is passed to TDB_GetTagAsString, and the int tag must
            // read as its decimal text, e.g. 7 as "7".
            const int at = TDB_FindTagByName(back, "round");
            TDB_GetTagAsString(back, at, out);
            EXPECT_EQ(std::string(out), std::to_string(round));
            TDBHandle backChild = TDB_GetNamedTagAsTagContainer(back, "child");
            float scale = 0;
            TDB_GetNamedTagAsFloat(backChild, "scale", &scale);
            EXPECT_EQ(scale, 0.5f);
            TDB_CloseTagContainer(backChild);
            TDB_CloseTagContainer(back);

            {
                std::lock_guard<std::mutex> turn(sharedTurn);
                TDB_SetNamedTagAsString(shared, ("thread" + std::to_string(t)).c_str(), value.c_str());
                TDB_GetNamedTagAsString(shared, "missing", out);
            }

            // Thread 0 sets the root again while the other threads are allocating KUIDs from it.
            if (t == 0)
                MKB_SetBrantelBuildPath(root.c_str());
            SetConfigValue((asset + "config.txt").c_str(), "username", value.c_str());
            // Rounds 0, 5, 10 and 15, so four saves per thread.
            if (round % 5 == 0)
                SaveNewAssetKUID((asset + "config.txt").c_str());
            mine.push_back(GetNewUniqueKUID());
            EXPECT_EQ(GetMyKUID(), 321);
        }
        std::lock_guard<std::mutex> hold(kuidsLock);
        kuids.insert(kuids.end(), mine.begin(), mine.end());
    });

    // Every KUID handed out is new.
    const std::set<int> distinct(kuids.begin(), kuids.end());
    // 4 threads times 20 rounds give 80 KUIDs; a set of the same size means no value was handed
    // out twice.
    EXPECT_EQ(distinct.size(), kuids.size());
    EXPECT_EQ(distinct.count(-1), 0u);

    char out[kDapplexOutBufferSize];
    // One "threadN" tag per thread, each overwritten every round rather than added again.
    EXPECT_EQ(TDB_CountTags(shared), kThreads);
    for (int t = 0; t < kThreads; ++t) {
        TDB_GetNamedTagAsString(shared, ("thread" + std::to_string(t)).c_str(), out);
        EXPECT_EQ(std::string(out), std::to_string(t) + "-19");
        TDBHandle config = TDB_OpenTagContainer((root + "asset" + std::to_string(t) + "/config.txt").c_str());
        TDB_GetNamedTagAsString(config, "username", out);
        // The last SetConfigValue wrote "t-19"; the "kind" check shows that writing one tag left
        // the others in the file.
        EXPECT_EQ(std::string(out), std::to_string(t) + "-19");
        TDB_GetNamedTagAsString(config, "kind", out);
        EXPECT_EQ(std::string(out), "train");
        TDB_CloseTagContainer(config);
    }
    TDB_CloseTagContainer(shared);
}
