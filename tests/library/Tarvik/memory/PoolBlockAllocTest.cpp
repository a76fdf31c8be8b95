// Slot pools: layout of slots, order of reuse and release of empty chunks.
#include "Qor/Tarvik/memory/PoolBlockAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using Qor::PoolBlockAlloc;

TEST(PoolBlockAlloc, SlotLayoutFollowsSizeAndAlignment)
{
    struct Case {
        unsigned size, alignment, wantAlignment, wantSlot;
    };
    // Requested alignments of 4, 6 and 0 all come out as 8, and size 100 at alignment 32 rounds up
    // to a 128-byte slot.
    for (Case c : {Case{16, 4, 8, 24}, {16, 6, 8, 24}, {16, 0, 8, 24}, {1, 16, 16, 16}, {40, 64, 64, 64}, {100, 32, 32, 128}}) {
        PoolBlockAlloc pool(c.size, 10, c.alignment);
        EXPECT_EQ(pool.Alignment(), c.wantAlignment) << c.size << "/" << c.alignment;
        EXPECT_EQ(pool.SlotSize(), c.wantSlot) << c.size << "/" << c.alignment;
        // Twenty-five slots at ten per chunk reach a third chunk, and each one must be aligned and
        // writable over its whole size.
        for (int i = 0; i < 25; ++i) {
            void* p = pool.Alloc();
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.wantAlignment, 0u);
            std::memset(p, 0x5A, c.size);
        }
    }
}

TEST(PoolBlockAlloc, NeverUsedSlotsComeBeforeFreedOnes)
{
    PoolBlockAlloc pool(16, 4, 8);
    auto* a = static_cast<unsigned char*>(pool.Alloc());
    auto* b = static_cast<unsigned char*>(pool.Alloc());
    pool.Free(a);
    EXPECT_EQ(pool.FreedSlots(), 1u);
    // With four slots per chunk, slots never handed out follow b in address order before the freed
    // a is reused.
    auto* c = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_EQ(c, b + pool.SlotSize());
    auto* d = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_EQ(d, c + pool.SlotSize());
    // The chunk is used up: now the freed slot comes back.
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.FreedSlots(), 0u);
    pool.Free(nullptr);
}

TEST(PoolBlockAlloc, AChunkWhoseSlotsAreAllFreedIsReleased)
{
    PoolBlockAlloc pool(24, 3, 8);
    std::vector<void*> slots;
    // With three slots per chunk, the slots go 0 to 2, then 3 to 5, then 6 alone.
    for (int i = 0; i < 7; ++i) // two full chunks and one started
        slots.push_back(pool.Alloc());
    pool.Free(slots[0]);
    pool.Free(slots[1]);
    EXPECT_EQ(pool.FreedSlots(), 2u);
    pool.Free(slots[2]); // the first chunk is empty again
    // Releasing the emptied chunk also drops its two freed slots from the count.
    EXPECT_EQ(pool.FreedSlots(), 0u);
    pool.Free(slots[4]);
    EXPECT_EQ(pool.FreedSlots(), 1u);
    // The last chunk's two untouched slots are handed out before the freed slots[4].
    EXPECT_EQ(pool.Alloc(), static_cast<unsigned char*>(slots[6]) + pool.SlotSize());
    EXPECT_EQ(pool.Alloc(), static_cast<unsigned char*>(slots[6]) + 2 * pool.SlotSize());
    EXPECT_EQ(pool.Alloc(), slots[4]);
    pool.ReleaseMemory();
    EXPECT_EQ(pool.FreedSlots(), 0u);
    EXPECT_NE(pool.Alloc(), nullptr);
}
