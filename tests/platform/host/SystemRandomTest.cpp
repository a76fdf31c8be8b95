#include "host/SystemRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

TEST(SystemRandom, FillsEveryByteAndSeedsDiffer)
{
    // A buffer longer than one draw of the source is filled to its end.
    unsigned char bytes[1024] = {};
    ASSERT_TRUE(host::systemRandom(bytes, sizeof bytes));
    int zeroTail = 0;
    for (int i = int(sizeof bytes) - 64; i < int(sizeof bytes); ++i)
        zeroTail += bytes[i] == 0;
    EXPECT_LT(zeroTail, 16);

    std::set<std::uint64_t> seeds;
    for (int i = 0; i < 64; ++i) {
        seeds.insert(host::randomSeed());
        seeds.insert(host::randomSeed(false));
    }
    EXPECT_EQ(seeds.size(), 128u);
}
