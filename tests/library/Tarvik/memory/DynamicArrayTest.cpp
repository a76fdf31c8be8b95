// The block lists: the ring of blocks, iteration order, removal across
// block edges, copies, and the references that value lists hold.
#include "Qor/Tarvik/memory/DynamicArray.h"
#include "Qor/Tarvik/memory/FastDynamicArray.h"
#include "Qor/Tarvik/text/PString.h"

#include <gtest/gtest.h>

#include <vector>

using Qor::FastDynamicArray;

namespace {
std::vector<int> Values(const FastDynamicArray<int>& list)
{
    std::vector<int> out;
    for (int* p : list)
        out.push_back(*p);
    return out;
}
} // namespace

TEST(FastDynamicArray, AFourteenthElementStartsASecondBlockInTheRing)
{
    int values[30];
    FastDynamicArray<int> list;
    EXPECT_TRUE(list.Begin().AtEnd());
    for (int i = 0; i < 14; ++i) {
        values[i] = i;
        list.Add(&values[i]);
    }
    auto* first = list.Head();
    ASSERT_NE(first->next, first);
    EXPECT_EQ(first->previous, first->next);
    EXPECT_EQ(first->next->next, first);
    EXPECT_EQ(first->count, 13u);
    EXPECT_EQ(first->next->count, 1u);
    EXPECT_EQ(list.Count(), 14u);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST(FastDynamicArray, RemovePointsAtTheElementThatNowFollows)
{
    int values[27];
    FastDynamicArray<int> list;
    for (int i = 0; i < 27; ++i) {
        values[i] = i;
        list.Add(&values[i]);
    }
    Qor::PointerBlockList::Iterator next;
    list.Remove(next, list.Find(&values[12])); // the last of the first block
    ASSERT_FALSE(next.AtEnd());
    EXPECT_EQ(*FastDynamicArray<int>::At(next), 13);
    list.Remove(next, list.Find(&values[26])); // alone in the third block
    EXPECT_TRUE(next.AtEnd());
    EXPECT_EQ(list.Head()->previous->count, 13u);
    // Emptying the first block moves the head on.
    for (int i = 0; i < 12; ++i)
        list.Remove(next, list.Begin());
    EXPECT_EQ(*FastDynamicArray<int>::At(next), 13);
    EXPECT_EQ(list.Head()->next, list.Head());
    EXPECT_EQ(Values(list).front(), 13);
    while (!list.IsEmpty())
        list.Remove(next, list.Begin());
    EXPECT_TRUE(next.AtEnd());
    EXPECT_EQ(list.Count(), 0u);
}

TEST(FastDynamicArray, AssignmentAppendsCopiesOfTheSourceBlocks)
{
    int values[21];
    FastDynamicArray<int> source, target;
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) {
        values[i] = i;
        (i < 15 ? source : target).Add(&values[i]);
    }
    for (int i = 15; i < 20; ++i)
        expected.push_back(i);
    for (int i = 0; i < 15; ++i)
        expected.push_back(i);
    target = source;
    EXPECT_EQ(Values(target), expected);
    EXPECT_EQ(Values(source).size(), 15u);
    // The target's own part-full block stays; the copies follow it.
    const auto* head = target.Head();
    EXPECT_EQ(head->count, 5u);
    EXPECT_EQ(head->next->count, 13u);
    EXPECT_EQ(head->next->next->count, 2u);
    EXPECT_EQ(head->previous, head->next->next);
    EXPECT_NE(head->next, source.Head());
    // Appending goes on in the last block.
    values[20] = 20;
    target.Add(&values[20]);
    expected.push_back(20);
    EXPECT_EQ(head->previous->count, 3u);
    const FastDynamicArray<int>& itself = target;
    target = itself;
    EXPECT_EQ(Values(target), expected);
    // Removal walks across the part-full block inside the ring.
    FastDynamicArray<int>::Iterator next;
    target.Remove(next, target.Begin());
    EXPECT_EQ(*FastDynamicArray<int>::At(next), 16);
    while (!target.IsEmpty())
        target.Remove(next, target.Begin());
    EXPECT_TRUE(next.AtEnd());
    FastDynamicArray<int> copy(source);
    EXPECT_EQ(Values(copy), Values(source));
    EXPECT_EQ(copy.Head()->count, 13u);
}

// A list's blocks hold its own number of slots: 29 and 5 as well as 13.
TEST(FastDynamicArray, BlocksHoldTheListsOwnNumberOfSlots)
{
    int values[60];
    FastDynamicArray<int, 29> wide;
    FastDynamicArray<int, 5> narrow;
    for (int i = 0; i < 60; ++i) {
        values[i] = i;
        wide.Add(&values[i]);
        if (i < 12)
            narrow.Add(&values[i]);
    }
    EXPECT_EQ(wide.Head()->count, 29u);
    EXPECT_EQ(wide.Head()->next->count, 29u);
    EXPECT_EQ(wide.Head()->previous->count, 2u);
    EXPECT_EQ(narrow.Head()->count, 5u);
    EXPECT_EQ(narrow.Head()->next->count, 5u);
    EXPECT_EQ(narrow.Head()->previous->count, 2u);
    EXPECT_EQ(wide.Count(), 60u);
    FastDynamicArray<int, 5> copy(narrow);
    EXPECT_EQ(copy.Head()->previous->count, 2u);
    EXPECT_EQ(copy.Count(), 12u);
}

// An iterator moves by n slots either way across blocks, part-full ones
// included, and is at the end once it passes either end.
TEST(FastDynamicArray, IteratorMovesByNSlotsEitherWay)
{
    int values[13];
    FastDynamicArray<int, 5> list, tail;
    for (int i = 0; i < 8; ++i) {
        values[i] = i;
        (i < 3 ? list : tail).Add(&values[i]);
    }
    list = tail; // blocks of 3, 5: the first part full
    for (int i = 8; i < 13; ++i) {
        values[i] = i;
        list.Add(&values[i]);
    } // blocks of 3, 5, 5
    ASSERT_EQ(list.Head()->count, 3u);
    const struct {
        int from;
        long n;
        int to; // -1: at the end
    } cases[] = {
        {0, 0, 0},   {0, 2, 2},    {0, 3, 3},  {2, 1, 3},   {1, 11, 12}, {0, 12, 12}, {0, 13, -1},
        {12, 1, -1}, {12, -12, 0}, {3, -1, 2}, {9, -7, 2},  {0, -1, -1}, {5, -6, -1}, {7, 40, -1},
    };
    for (const auto& c : cases) {
        Qor::PointerBlockList::Iterator it = list.Find(&values[c.from]);
        it.Move(c.n);
        if (c.to < 0) {
            EXPECT_TRUE(it.AtEnd()) << c.from << " by " << c.n;
            it.Move(-1);
            EXPECT_TRUE(it.AtEnd()) << "stays at the end";
        } else {
            ASSERT_FALSE(it.AtEnd()) << c.from << " by " << c.n;
            EXPECT_EQ(*static_cast<int*>(it.Get()), c.to) << c.from << " by " << c.n;
            it.Next();
            EXPECT_EQ(it.AtEnd(), c.to == 12) << "steps on from where it moved to";
        }
    }
}

TEST(DynamicArray, HoldsCopiesAndGivesThemBack)
{
    const Qor::PString name("array-held-name");
    {
        Qor::DynamicArray<Qor::PString> list;
        for (int i = 0; i < 20; ++i)
            list.Add(name);
        EXPECT_EQ(name.GetNode()->count.load(), 21);
        Qor::DynamicArray<Qor::PString> copy(list);
        EXPECT_EQ(name.GetNode()->count.load(), 41);
        EXPECT_EQ(copy.Head()->count, 13u);
        EXPECT_EQ(copy.Head()->next->count, 7u);
        auto at = copy.Remove(copy.begin());
        EXPECT_TRUE(*at == name);
        EXPECT_EQ(name.GetNode()->count.load(), 40);
    }
    EXPECT_EQ(name.GetNode()->count.load(), 1);
}

TEST(DynamicArray, SortsAndFindsByItsOrdering)
{
    Qor::DynamicArray<int, 4> list;
    for (int v : {5, 3, 9, 1, 7, 3, 8})
        list.Add(v);
    list.Sort();
    std::vector<int> sorted;
    for (int v : list)
        sorted.push_back(v);
    EXPECT_EQ(sorted, (std::vector<int>{1, 3, 3, 5, 7, 8, 9}));
    EXPECT_EQ(list.Head()->count, 4u);
    EXPECT_EQ(*list.Find(7), 7);
    EXPECT_TRUE(list.Find(4) == list.end());

    auto it = list.Find(5); // the last of the first block
    it = list.Remove(it);
    EXPECT_EQ(*it, 7);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.begin() == list.end());
}

// RemoveIf keeps the order of the rest, frees the blocks it leaves empty,
// and gives back what it removes (pooled names' references among them),
// whichever elements go: none, all, runs across block edges, every other.
TEST(DynamicArray, RemoveIfKeepsTheRestInOrderAndFreesEmptyBlocks)
{
    const struct {
        const char* what;
        bool (*drop)(int);
    } cases[] = {
        {"none", [](int) { return false; }},
        {"all", [](int) { return true; }},
        {"odd", [](int v) { return v % 2 == 1; }},
        {"a run across blocks", [](int v) { return v >= 2 && v < 11; }},
        {"the front", [](int v) { return v < 5; }},
        {"the back", [](int v) { return v >= 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Qor::PString name("remove-if-name");
        Qor::DynamicArray<std::pair<int, Qor::PString>, 4> list;
        std::vector<int> kept;
        for (int v = 0; v < 14; ++v) {
            list.Add({v, name});
            if (!c.drop(v))
                kept.push_back(v);
        }
        EXPECT_EQ(list.RemoveIf([&](const std::pair<int, Qor::PString>& e) { return c.drop(e.first); }),
                  14 - kept.size());
        std::vector<int> values;
        for (const auto& e : list)
            values.push_back(e.first);
        EXPECT_EQ(values, kept);
        EXPECT_EQ(list.Count(), kept.size());
        EXPECT_EQ(name.GetNode()->count.load(), int(1 + kept.size()));
        // Full blocks but the last, and no empty one.
        std::size_t blocks = 0;
        for (auto* b = list.Head(); b; b = b->next == list.Head() ? nullptr : b->next, ++blocks)
            EXPECT_NE(b->count, 0u);
        EXPECT_EQ(blocks, (kept.size() + 3) / 4);
        EXPECT_EQ(list.IsEmpty(), kept.empty());
        list.Add({99, name});
        values.clear();
        for (const auto& e : list)
            values.push_back(e.first);
        kept.push_back(99);
        EXPECT_EQ(values, kept);
    }
}
