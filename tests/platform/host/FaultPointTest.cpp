// The fault point: what a disarmed point answers, what the trigger sees, and
// a trigger that re-arms its own point.
#include "host/FaultPoint.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FaultPoint, AnswersByItsTriggerOnlyWhileArmed)
{
    host::FaultPoint point;
    EXPECT_FALSE(point.fails(7));

    std::vector<std::size_t> seen;
    point.arm([&](std::size_t measure) {
        seen.push_back(measure);
        return measure >= 3;
    });
    EXPECT_FALSE(point.fails(2));
    EXPECT_TRUE(point.fails(3));
    EXPECT_FALSE(point.fails()); // nothing to measure: 0
    EXPECT_EQ(seen, (std::vector<std::size_t>{2, 3, 0}));

    point.disarm();
    EXPECT_FALSE(point.fails(3));
    point.arm(nullptr); // an empty trigger is no trigger
    EXPECT_FALSE(point.fails(3));
    EXPECT_EQ(seen.size(), 3u);
}

TEST(FaultPoint, ATriggerMayDisarmItsOwnPoint)
{
    host::FaultPoint point;
    int calls = 0;
    point.arm([&](std::size_t) {
        ++calls;
        point.disarm(); // fails once, then never again
        return true;
    });
    EXPECT_TRUE(point.fails());
    EXPECT_FALSE(point.fails());
    EXPECT_EQ(calls, 1);
}

} // namespace
