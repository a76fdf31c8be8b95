// Per-thread objects: one for each thread that asks, destroyed when that
// thread ends; when the owner itself is destroyed, the calling thread's
// object goes with it and later asks get none.
#include "Qor/Tarvik/memory/ThreadOwned.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

namespace {

std::atomic<int> livingCounters{0};

struct CountedObject {
    int uses = 0;
    CountedObject() { ++livingCounters; }
    ~CountedObject() { --livingCounters; }
};

TEST(ThreadOwned, EachThreadHasItsOwnUntilItEndsAndTheOwnersEndTakesTheCallersToo)
{
    livingCounters = 0;
    alignas(Qor::ThreadOwned<CountedObject>) unsigned char storage[sizeof(Qor::ThreadOwned<CountedObject>)];
    auto* owned = new (storage) Qor::ThreadOwned<CountedObject>();

    CountedObject* mine = owned->Get();
    ASSERT_NE(mine, nullptr);
    ++mine->uses;
    EXPECT_EQ(owned->Get(), mine);
    EXPECT_EQ(owned->Get()->uses, 1);

    std::thread([&] {
        CountedObject* theirs = owned->Get();
        ASSERT_NE(theirs, nullptr);
        EXPECT_NE(theirs, mine);
        EXPECT_EQ(theirs->uses, 0);
        EXPECT_EQ(livingCounters.load(), 2);
    }).join();
    EXPECT_EQ(livingCounters.load(), 1);

    owned->~ThreadOwned();
    EXPECT_EQ(livingCounters.load(), 0);
    EXPECT_EQ(owned->Get(), nullptr);
}

} // namespace
