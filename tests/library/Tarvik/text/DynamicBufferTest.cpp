// The byte stream: growth, whole-item reads, stored texts and the guards
// against counts that pass the data or the memory.
#include "Qor/Tarvik/text/DynamicBuffer.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using Qor::DynamicBuffer;

namespace {
// Copies only the first GetSize bytes, the ones written so far, so the checks ignore the spare
// room that runs up to GetLength.
std::vector<unsigned char> BufferBytes(const DynamicBuffer& b)
{
    return std::vector<unsigned char>(b.GetData(), b.GetData() + b.GetSize());
}
} // namespace

TEST(DynamicBuffer, GrowsByItsIncrementAndKeepsWhatItHeld)
{
    // Built with zeros, the buffer holds no room and steps by 512, so one 4-byte write already
    // claims a full 512.
    DynamicBuffer zero(0, 0);
    EXPECT_EQ(zero.GetIncrement(), 512u);
    EXPECT_EQ(zero.GetLength(), 0u);
    EXPECT_TRUE(zero.Write32(std::uint32_t(7)));
    EXPECT_EQ(zero.GetLength(), 512u);

    DynamicBuffer b(512, 512);
    std::vector<unsigned char> pattern(510);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<unsigned char>(i);
    // A write takes a pointer, an item count and an item size, and answers the number of items
    // written; these 510 bytes leave 2 of the 512 free.
    ASSERT_EQ(b.Write(pattern.data(), pattern.size(), 1), pattern.size());
    EXPECT_EQ(b.Write("0123456789", 10, 1), 10u);
    // The next 10 bytes need 520, more than the 512 held, so the room grows by one step of 512 to
    // 1024 and the memcmp checks show the old bytes kept.
    EXPECT_EQ(b.GetLength(), 1024u);
    EXPECT_EQ(b.GetSize(), 520u);
    EXPECT_EQ(std::memcmp(b.GetData(), pattern.data(), pattern.size()), 0);
    EXPECT_EQ(std::memcmp(b.GetData() + 510, "0123456789", 10), 0);
}

TEST(DynamicBuffer, ReadsWholeItemsAndSeeksWithinItsLength)
{
    DynamicBuffer b;
    b.Write("abcdefghij", 10, 1);
    b.Rewind();
    char out[12] = {};
    // Three items of 4 bytes are asked from 10 bytes, so only 2 whole items (8 bytes) are copied
    // and the position moves to 8.
    EXPECT_EQ(b.Read(out, 3, 4), 2u);
    EXPECT_EQ(std::string(out, 8), "abcdefgh");
    EXPECT_EQ(b.Read(out, 1, 4), 0u); // 2 bytes left: no partial item
    EXPECT_EQ(b.GetCurrentPos(), 8u);
    // A seek past the length fails, and the position is then found at the length.
    EXPECT_FALSE(b.Seek(b.GetLength() + 1));
    EXPECT_EQ(b.GetCurrentPos(), b.GetLength());
    EXPECT_TRUE(b.Seek(3));
    EXPECT_FALSE(b.SetSize(b.GetLength() + 1));
    EXPECT_EQ(b.GetSize(), b.GetLength());
}

TEST(DynamicBuffer, TypedValuesUseTheirFixedWidths)
{
    DynamicBuffer b;
    EXPECT_TRUE(b.Write(static_cast<unsigned char>(0xAB)));
    EXPECT_TRUE(b.Write(static_cast<short>(-2)));
    EXPECT_TRUE(b.Write(std::int32_t(0x01020304)));
    EXPECT_TRUE(b.Write(true));
    EXPECT_TRUE(b.Write(1.0f));
    // The 15 bytes are little-endian: 1 for the char, 2 for the short, 4 for the int, 4 for the
    // bool (written as a 32-bit value) and 4 for the float.
    const std::vector<unsigned char> want = {0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(BufferBytes(b), want);

    b.Rewind();
    unsigned char c = 0;
    short s = 0;
    std::int32_t i = 0;
    bool flag = false;
    float f = 0;
    EXPECT_TRUE(b.Read(c) && b.Read(s) && b.Read32(i) && b.Read(flag) && b.Read(f));
    EXPECT_EQ(c, 0xAB);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_TRUE(flag);
    EXPECT_EQ(f, 1.0f);
    short untouched = 5;
    // With all 15 bytes read, a failed Read of a short leaves its target as it was, while a failed
    // Read32 sets its target to 0.
    EXPECT_FALSE(b.Read(untouched));
    EXPECT_EQ(untouched, 5);
    std::int32_t cleared = 5;
    EXPECT_FALSE(b.Read32(cleared));
    EXPECT_EQ(cleared, 0);
}

TEST(DynamicBuffer, StoredTextsAreACountAndTheirBytes)
{
    DynamicBuffer b;
    EXPECT_TRUE(b.Write(Qor::String("hello")));
    // A text is stored as a 4-byte little-endian count followed by its bytes, with no terminator.
    EXPECT_EQ(BufferBytes(b), (std::vector<unsigned char>{0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(b.Write(Qor::String()));
    EXPECT_TRUE(b.Write(Qor::PString("kuid")));
    EXPECT_TRUE(b.Write(Qor::PString()));
    // That is 9 for hello, 4 for the empty String, 8 for kuid and 4 for the null PString, since
    // both empty forms store a count of 0 alone.
    EXPECT_EQ(b.GetSize(), 9u + 4u + 8u + 4u);

    b.Rewind();
    Qor::String text;
    Qor::PString pooled;
    ASSERT_TRUE(b.Read(text));
    EXPECT_STREQ(text, "hello");
    ASSERT_TRUE(b.Read(text));
    EXPECT_NE(static_cast<const char*>(text), nullptr); // the empty text, with a buffer
    EXPECT_EQ(text.Length(), 0u);
    ASSERT_TRUE(b.Read(pooled));
    EXPECT_TRUE(pooled == Qor::PString("kuid"));
    ASSERT_TRUE(b.Read(pooled));
    EXPECT_TRUE(pooled == Qor::PString(""));
    // A stored count of 0 reads back as the empty node, not as the null handle that was written.
    EXPECT_FALSE(pooled.IsNull());
}

TEST(DynamicBuffer, AStoredCountBeyondTheDataIsRefused)
{
    const unsigned char lying[] = {0x09, 0x00, 0x00, 0x00, 'a', 'b'};
    const DynamicBuffer b(const_cast<unsigned char*>(lying), sizeof lying, true);
    Qor::String text("unchanged");
    EXPECT_FALSE(b.Read(text));
    EXPECT_STREQ(text, "unchanged");
    // The count 9 runs past the 2 bytes that follow, so Read fails after taking only the 4-byte
    // count, and the target keeps its text.
    EXPECT_EQ(b.GetCurrentPos(), 4u);
    Qor::PString pooled("unchanged");
    b.Rewind();
    EXPECT_FALSE(b.Read(pooled));
    EXPECT_TRUE(pooled == Qor::PString("unchanged"));

    const unsigned char withNul[] = {0x04, 0x00, 0x00, 0x00, 'a', 0, 'b', 'c'};
    const DynamicBuffer cut(const_cast<unsigned char*>(withNul), sizeof withNul, true);
    ASSERT_TRUE(cut.Read(text));
    EXPECT_STREQ(text, "a");
    // The count of 4 takes all four bytes and moves the position to 8, but read as a C string the
    // text ends at the NUL and gives a.
    EXPECT_EQ(cut.GetCurrentPos(), 8u);
}

TEST(DynamicBuffer, ReadOnlyBuffersNeverWriteAndOverflowingCountsMoveNothing)
{
    unsigned char wrapped[4] = {1, 2, 3, 4};
    DynamicBuffer b(wrapped, sizeof wrapped, true);
    EXPECT_EQ(b.Write("x", 1, 1), 0u);
    EXPECT_FALSE(b.Write(std::int32_t(1)));
    // Clean keeps the read-only mark and leaves the wrapped bytes alone; only ReInit makes the
    // buffer writable again.
    b.Clean();
    EXPECT_TRUE(b.IsReadOnly());
    EXPECT_EQ(b.Write("x", 1, 1), 0u);
    EXPECT_EQ(wrapped[0], 1);
    b.ReInit(0);
    EXPECT_EQ(b.Write("x", 1, 1), 1u);

    DynamicBuffer owned;
    constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();
    // huge / 2 items of 4 bytes overflow size_t, and huge single bytes cannot be held, so both
    // writes answer 0.
    EXPECT_EQ(owned.Write("abcd", huge / 2, 4), 0u);
    EXPECT_EQ(owned.Write("abcd", huge, 1), 0u);
    owned.Write("ab", 2, 1);
    // An added length that would overflow is refused: the length stays at the first step of 512
    // and the size at the 2 bytes written.
    owned.AddLength(huge - 1);
    EXPECT_EQ(owned.GetLength(), 512u);
    EXPECT_EQ(owned.GetSize(), 2u);
}

TEST(DynamicBuffer, CopiesOwnTheirBytesWhileReadOnlyCopiesShare)
{
    DynamicBuffer a;
    a.Write("abc", 3, 1);
    DynamicBuffer copy(a);
    EXPECT_NE(copy.GetData(), a.GetData());
    EXPECT_EQ(BufferBytes(copy), BufferBytes(a));
    EXPECT_EQ(copy.GetCurrentPos(), 3u);
    const DynamicBuffer& itself = copy;
    copy = itself;
    EXPECT_EQ(BufferBytes(copy), BufferBytes(a));

    unsigned char wrapped[2] = {9, 8};
    const DynamicBuffer view(wrapped, 2, true);
    DynamicBuffer shared;
    // Assigning a read-only view shares the wrapped array and its read-only mark, while a buffer
    // built from the array with false holds its own copy.
    shared = view;
    EXPECT_EQ(shared.GetData(), wrapped);
    EXPECT_TRUE(shared.IsReadOnly());

    const DynamicBuffer cloned(wrapped, 2, false);
    EXPECT_NE(cloned.GetData(), wrapped);
    EXPECT_EQ(BufferBytes(cloned), (std::vector<unsigned char>{9, 8}));
}
