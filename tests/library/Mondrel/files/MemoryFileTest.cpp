// The memory file: typed little-endian reads, seeks from each origin,
// pooled-string records in 8-bit and UTF-16 form, writes that never grow
// the block, reads that stop at its end, and the openers' ownership.
#include "Qor/Mondrel/files/MemoryFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Qor;
using testing_support::TempFolder;

namespace {

// Writes the bytes as they are; the stream closes when it leaves scope, so the file is complete
// before the test opens it.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(MemoryFile, ReadsTypedValuesAndSeeks)
{
    // Little-endian: bytes 1 and 2 read as 0x0201, and Peek shows the next byte without moving, so
    // Tell stays at 2.
    std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    MemoryFile f(bytes, 5);
    EXPECT_EQ(f.Readuword(), 0x0201);
    EXPECT_EQ(f.Peek(), 0x03);
    EXPECT_EQ(f.Tell(), 2u);
    EXPECT_EQ(f.Readsbyte(), 3);
    EXPECT_EQ(f.Tell(), 3u);
    EXPECT_FALSE(f.Eof());
    // SeekEnd counts back from the end, so 5 - 2 gives 3. An origin that is none of the three,
    // FileSeek(7), leaves the position at 4.
    EXPECT_EQ(f.SeekEnd(0), 5u);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.SeekEnd(2), 3u);
    EXPECT_EQ(f.Seek(1, FileSeekStart), 1u);
    EXPECT_EQ(f.Seek(2, FileSeekCurrent), 3u);
    EXPECT_EQ(f.Seek(1, FileSeekEnd), 4u);
    EXPECT_EQ(f.Seek(0, FileSeek(7)), 4u);
    EXPECT_EQ(f.Tell(), 4u);
    // The block is the caller's own array: Data and CurrentPosition point into bytes itself.
    EXPECT_EQ(f.CurrentPosition(), bytes + 4);
    EXPECT_EQ(f.Data(), bytes);

    // The typed Reads take 2 + 4 + 4 + 4 of these fourteen bytes, so Eof holds after the long,
    // read as 32 bits even where long is wider.
    std::uint8_t numbers[] = {0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF};
    MemoryFile g(numbers, sizeof numbers);
    short s = 0;
    g.Read(s);
    EXPECT_EQ(s, -2);
    unsigned long ul = 0;
    g.Read(ul);
    EXPECT_EQ(ul, 0x12345678ul);
    float x = 0;
    g.Read(x);
    EXPECT_EQ(x, 1.5f);
    long l = 0;
    g.Read(l);
    EXPECT_EQ(l, -1); // 32 bits, as stored
    EXPECT_TRUE(g.Eof());
}

TEST(MemoryFile, ReadsPooledStringRecords)
{
    // Each record is a 4-byte length followed by that many bytes, so 4 + 3 brings Tell to 7. The
    // second record's 6 bytes hold three 16-bit units, moving Tell to 17. The third reads as "x"
    // because it stops at its zero byte, yet all 5 bytes are passed, reaching 26.
    const std::uint8_t bytes[] = {3, 0, 0, 0, 'a', 'b', 'c',                         // 8-bit
                                  6, 0, 0, 0x40, 'a', 0, 'b', 0, 'c', 0,             // UTF-16
                                  5, 0, 0, 0, 'x', 0, 'y', 'z', 'w',                 // zero inside
                                  0, 0, 0, 0};                                       // empty
    MemoryFile f;
    f.Open(static_cast<const void*>(bytes), sizeof bytes);
    PString text;
    f.Read(text);
    EXPECT_STREQ(text.Text(), "abc");
    EXPECT_EQ(f.Tell(), 7u);
    f.Read(text, true);
    EXPECT_STREQ(text.Text(), "abc");
    EXPECT_EQ(f.Tell(), 17u);
    f.Read(text);
    EXPECT_STREQ(text.Text(), "x");
    EXPECT_EQ(f.Tell(), 26u);
    f.Read(text);
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_TRUE(f.Eof());
}

// A UTF-16 record with units that make no character keeps the rest of its
// text, a '?' standing in for each of them, up to its first zero unit.
TEST(MemoryFile, AUtf16RecordThatDoesNotConvertKeepsItsText)
{
    // The first record's 12 bytes hold six units. Each lone half becomes '?', and 0xFC arrives as
    // its two-byte UTF-8 form. The second record stops at its zero unit, but its 8 bytes are still
    // consumed, which ends the block at 28.
    const std::uint8_t bytes[] = {12, 0, 0, 0x40, '{', 0, 0x00, 0xD8, 'a', 0, 0x00, 0xDC, '}', 0, 0xFC, 0, // lone halves
                                  8, 0, 0, 0x40, 'b', 0, 0x00, 0xD8, 0, 0, 'c', 0};                      // zero inside
    MemoryFile f;
    f.Open(static_cast<const void*>(bytes), sizeof bytes);
    PString text;
    f.Read(text);
    EXPECT_STREQ(text.Text(), "{?a?}\xC3\xBC");
    EXPECT_EQ(f.Tell(), 16u);
    f.Read(text);
    EXPECT_STREQ(text.Text(), "b?");
    EXPECT_TRUE(f.Eof());
}

TEST(MemoryFile, StopsAtTheEndOfTheBlock)
{
    // A length of 0xFFFFFFFF, and one just past what remains.
    for (const std::uint32_t word : {0xFFFFFFFFu, 0xBFFFFFFFu, 5u}) {
        // Each length word reaches past the four bytes that are left: the read leaves the text as
        // it was and moves to the end.
        std::uint8_t bytes[8] = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
                                 std::uint8_t(word >> 24), 'a', 'b', 'c', 'd'};
        MemoryFile f(bytes, 8);
        PString text("kept");
        f.Read(text);
        EXPECT_STREQ(text.Text(), "kept") << word;
        EXPECT_TRUE(f.Eof());
    }
    std::uint8_t three[] = {1, 2, 3};
    MemoryFile f(three, 3);
    f.SeekSet(2);
    // From position 2 only one byte remains, too few for a 4-byte value, so kept is untouched and
    // the position goes to the end.
    unsigned long kept = 77;
    f.Read(kept);
    EXPECT_EQ(kept, 77ul);
    EXPECT_TRUE(f.Eof());
    f.SeekSet(1);
    // A Readudword cut short returns 0, and Peek at the end returns 0.
    EXPECT_EQ(f.Readudword(), 0u);
    EXPECT_EQ(f.Tell(), 3u);
    EXPECT_EQ(f.Peek(), 0);
    char buffer[4] = {9, 9, 9, 9};
    f.SeekSet(0);
    // Two items of two bytes need four, but the block holds three, so nothing is copied and the
    // position still goes to the end.
    f.Read(buffer, 2, 2);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_TRUE(f.Eof());
    // Seeks stay within the block.
    EXPECT_EQ(f.SeekSet(-4), 0u);
    EXPECT_EQ(f.SeekCur(100), 3u);
    EXPECT_EQ(f.SeekEnd(100), 0u);
}

TEST(MemoryFile, WritesWithinTheBlock)
{
    // Makes its own 8-byte block under that name. Its bytes are zeroed here so the test does not
    // rely on what the block holds.
    MemoryFile f("scratch", 8);
    EXPECT_STREQ(f.Name(), "scratch");
    ASSERT_NE(f.Data(), nullptr);
    std::memset(const_cast<std::uint8_t*>(f.Data()), 0, 8);
    f.SeekSet(6);
    const std::uint8_t two[] = {0xAA, 0xBB};
    f.Write(two, 2);
    EXPECT_EQ(f.Tell(), 8u);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Data()[6], 0xAA);
    EXPECT_EQ(f.Data()[7], 0xBB);
    f.SeekSet(7);
    f.Write(two, 2); // would grow the block: nothing is written
    EXPECT_EQ(f.Data()[7], 0xBB);
    EXPECT_EQ(f.Size(), 8u);

    const std::uint8_t constant[2] = {1, 2};
    MemoryFile lent;
    // Memory lent as const is read-only: the write leaves it unchanged.
    lent.Open(static_cast<const void*>(constant), 2);
    lent.Write(two, 1);
    EXPECT_EQ(constant[0], 1);
}

TEST(MemoryFile, OpensFilesAndSharesBlocksWithCopies)
{
    TempFolder dir;
    WriteFile(dir / "data.bin", {10, 20, 30, 40, 50, 60});
    MemoryFile f;
    EXPECT_TRUE(f.Open((dir / "data.bin").c_str(), File::ReadDetect).Succeeded());
    EXPECT_EQ(f.Size(), 6u);
    EXPECT_EQ(f.Readubyte(), 10);
    EXPECT_EQ(std::string(f.Name()), dir / "data.bin");

    // A copy points at the same block, but it has its own position, so reading through it does not
    // move f.
    const MemoryFile copy = f;
    EXPECT_EQ(copy.Data(), f.Data());
    EXPECT_EQ(copy.Readubyte(), 20);
    EXPECT_EQ(f.Tell(), 1u); // a copy has its own position

    File file;
    ASSERT_TRUE(file.Open((dir / "data.bin").c_str(), File::ReadDetect).Succeeded());
    file.SeekSet(2);
    // Built from a File, the block holds what lies from the file's position to its end, or at most
    // the count given, whichever is shorter.
    MemoryFile rest(file);
    EXPECT_EQ(rest.Size(), 4u);
    EXPECT_EQ(rest.Readubyte(), 30);
    file.SeekSet(1);
    MemoryFile part(file, 3);
    EXPECT_EQ(part.Size(), 3u);
    EXPECT_EQ(part.Readubyte(), 20);
    file.SeekSet(4);
    MemoryFile shortRead(file, 10); // only two bytes remain
    EXPECT_EQ(shortRead.Size(), 2u);

    MemoryFile missing;
    // A file that does not open leaves no block, so Data is null.
    EXPECT_EQ(missing.Open((dir / "none.bin").c_str(), File::ReadDetect), File::RES_FILENOTFOUND);
    EXPECT_EQ(missing.Data(), nullptr);

    // Lent memory is not released by Close.
    std::uint8_t mine[2] = {5, 6};
    MemoryFile lent(mine, 2);
    lent.Close();
    EXPECT_EQ(lent.Data(), nullptr);
    EXPECT_EQ(mine[0], 5);
}
