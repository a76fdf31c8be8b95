// The dirty rectangle set: the reference sequences with their stored order,
// the rectangles it ignores, its bounding rectangle, and a property test
// against a pixel grid: after every step of thousands of random sequences
// the stored rectangles are disjoint and cover exactly what was added.
#include "Qor/Mondrel/values/OptimalRects.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

using namespace Qor;

namespace {

std::vector<Rect> Stored(const OptimalRects& set)
{
    std::vector<Rect> out;
    for (const OptimalRects::RectNode* n = set.First(); n; n = n->Next())
        out.push_back(n->rect);
    return out;
}

std::vector<Rect> After(std::initializer_list<Rect> invalidated)
{
    OptimalRects set;
    for (const Rect& r : invalidated)
        set.Invalidate(r);
    EXPECT_EQ(set.Count(), Stored(set).size());
    return Stored(set);
}

} // namespace

namespace Qor {
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace Qor

TEST(OptimalRects, MergesTheReferenceSequencesInOrder)
{
    using V = std::vector<Rect>;
    EXPECT_EQ(After({{0, 0, 10, 10}}), V({{0, 0, 10, 10}}));
    EXPECT_EQ(After({{0, 0, 10, 10}, {2, 2, 3, 3}}), V({{0, 0, 10, 10}}));
    EXPECT_EQ(After({{5, 5, 5, 5}, {0, 0, 20, 20}}), V({{0, 0, 20, 20}}));
    EXPECT_EQ(After({{0, 0, 10, 10}, {0, 0, 20, 20}}), V({{0, 0, 10, 10}, {0, 10, 20, 10}, {10, 0, 10, 10}}));
    EXPECT_EQ(After({{0, 0, 10, 10}, {5, 0, 10, 10}}), V({{0, 0, 10, 10}, {10, 0, 5, 10}}));
    EXPECT_EQ(After({{10, 0, 10, 10}, {0, 2, 30, 5}}), V({{10, 0, 10, 10}, {0, 2, 10, 5}, {20, 2, 10, 5}}));
    EXPECT_EQ(After({{0, 10, 10, 10}, {2, 0, 5, 30}}), V({{0, 10, 10, 10}, {2, 0, 5, 10}, {2, 20, 5, 10}}));
    EXPECT_EQ(After({{5, 5, 10, 10}, {0, 0, 8, 30}}), V({{8, 5, 7, 10}, {0, 0, 8, 30}}));
    EXPECT_EQ(After({{5, 5, 10, 10}, {0, 0, 30, 8}}), V({{5, 8, 10, 7}, {0, 0, 30, 8}}));
    // Sticking out left and below: the part below keeps its full height.
    EXPECT_EQ(After({{5, 0, 10, 10}, {0, 5, 10, 10}}), V({{5, 0, 10, 10}, {0, 5, 5, 5}, {0, 10, 10, 5}}));
    // Right and below, the same; the piece beside it began on the last
    // column of the stored one, so it is trimmed and queued again last.
    EXPECT_EQ(After({{0, 0, 10, 10}, {5, 5, 10, 10}}), V({{0, 0, 10, 10}, {5, 10, 10, 5}, {10, 5, 5, 5}}));
}

TEST(OptimalRects, IgnoresRectanglesThatCoverNothingOrLeaveTheCoordinates)
{
    OptimalRects set;
    for (const Rect& r : {Rect(-1, 0, 5, 5), Rect(0, -1, 5, 5), Rect(0, 0, 0, 5), Rect(0, 0, 5, 0),
                          Rect(0, 0, -3, 5), Rect(INT_MAX, 0, 2, 1), Rect(0, INT_MAX - 1, 1, 3)})
        set.Invalidate(r);
    EXPECT_EQ(set.Count(), 0u);
    // The last pixel of the coordinates is still a pixel.
    set.Invalidate(Rect(INT_MAX, INT_MAX, 1, 1));
    set.Invalidate(Rect(INT_MAX - 4, INT_MAX - 4, 5, 5));
    set.Validate(Rect(0, 0, 100, 100));
    set.Process();
    EXPECT_EQ(Stored(set), std::vector<Rect>({{INT_MAX, INT_MAX, 1, 1}, {INT_MAX - 4, INT_MAX, 4, 1},
                                              {INT_MAX - 4, INT_MAX - 4, 5, 4}}));
    EXPECT_EQ(set.Combine(), Rect(INT_MAX - 4, INT_MAX - 4, 5, 5));
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.First(), nullptr);
}

TEST(OptimalRects, CombinesIntoTheBoundingRectangle)
{
    OptimalRects set;
    EXPECT_EQ(set.Combine(), Rect(0, 0, 0, 0));
    set.Invalidate({0, 10, 10, 10});
    EXPECT_EQ(set.Combine(), Rect(0, 10, 10, 10));
    set.Invalidate({2, 0, 5, 30});
    EXPECT_EQ(set.Combine(), Rect(0, 0, 10, 30));
    set.Invalidate({40, 50, 1, 1});
    EXPECT_EQ(set.Combine(), Rect(0, 0, 41, 51));
}

TEST(OptimalRects, StaysDisjointAndExactOnRandomSequences)
{
    constexpr int kSide = 48;
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> position(-4, kSide - 1), extent(-2, 24), length(1, 30);
    for (int sequence = 0; sequence < 4000; ++sequence) {
        OptimalRects set;
        std::vector<unsigned char> model(kSide * kSide, 0);
        const int steps = length(random);
        for (int step = 0; step < steps; ++step) {
            Rect r(position(random), position(random), extent(random), extent(random));
            // Small rectangles and thin strips are where the cases meet.
            if (step % 4 == 3)
                r.width = std::min(r.width, 2);
            r.width = std::min(r.width, kSide - r.x);
            r.height = std::min(r.height, kSide - r.y);
            set.Invalidate(r);
            if (r.x >= 0 && r.y >= 0 && r.width >= 1 && r.height >= 1)
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x)
                        model[y * kSide + x] = 1;

            std::vector<unsigned char> covered(kSide * kSide, 0);
            unsigned count = 0;
            for (const OptimalRects::RectNode* n = set.First(); n; n = n->Next(), ++count) {
                const Rect& s = n->rect;
                ASSERT_TRUE(s.width >= 1 && s.height >= 1 && s.x >= 0 && s.y >= 0 && s.Right() < kSide &&
                            s.Bottom() < kSide)
                    << "sequence " << sequence << " step " << step;
                // A plain test per pixel: an assertion per pixel would be most
                // of the run of this unoptimised test.
                for (int y = s.y; y <= s.Bottom(); ++y)
                    for (int x = s.x; x <= s.Right(); ++x)
                        if (++covered[y * kSide + x] != 1)
                            FAIL() << "overlap at " << x << "," << y << " sequence " << sequence << " step " << step;
            }
            ASSERT_EQ(count, set.Count());
            ASSERT_EQ(covered, model) << "sequence " << sequence << " step " << step;
        }
    }
}
