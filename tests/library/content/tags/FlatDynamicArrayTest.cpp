// The contiguous growable array: growth by its step, and capacity changes
// that keep what fits.
#include "content/tags/FlatDynamicArray.h"

#include <gtest/gtest.h>

#include <string>

using namespace dapplex;

namespace {

TEST(FlatDynamicArray, GrowsByItsStep)
{
    FlatDynamicArray<float> a(16);
    a.Append(1.0f);
    EXPECT_EQ(a.Capacity(), 16u);
    for (int i = 1; i < 17; ++i)
        a.Append(float(i));
    EXPECT_EQ(a.Capacity(), 32u);
    EXPECT_EQ(a.Count(), 17u);
    EXPECT_EQ(a[16], 16.0f);
}

TEST(FlatDynamicArray, ShrinkingDropsTheElementsBeyondTheNewCapacity)
{
    FlatDynamicArray<std::string> a(4);
    for (const char* s : {"a", "b", "c", "d", "e"})
        a.Append(s);
    a.SetCapacity(2);
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a[1], "b");
    a.Append(a[0]); // an element of the array itself, while the buffer moves
    EXPECT_EQ(a[2], "a");
    a.SetCapacity(0);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Data(), nullptr);
}

} // namespace
