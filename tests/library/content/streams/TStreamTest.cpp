// The read-ahead of tag file streams: logical positions, writes after
// reads, steps back across a refill and at the end, and which reads bypass
// the buffer.
#include "TempFolder.h"

#include "content/streams/TBuffer.h"
#include "content/streams/TFile.h"

#include "Qor/Tarvik/files/File.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace dapplex;

namespace {

// Remembers the size of every read that reaches the device.
class CountingBuffer : public TBuffer {
public:
    using TBuffer::TBuffer;
    // Each call records its requested size before passing on to TBuffer, so the tests can tell
    // which reads reached the device and which were served from the read-ahead.
    std::uint32_t Read(void* data, std::uint32_t n) override
    {
        asked.push_back(n);
        return TBuffer::Read(data, n);
    }
    std::vector<std::uint32_t> asked;
};

// Byte i is 'a' + i % 26, so neighbouring offsets differ and a read from the wrong position shows
// up; for example, offset 27 holds 'b'.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char('a' + i % 26);
    return s;
}

TEST(TStream, WritesLandAtTheLogicalPosition)
{
    Qor::DynamicBuffer memory;
    memory.Write("0123456789", 10, 1);
    memory.Seek(0);
    TBuffer s(&memory, false);
    char five[5];
    s.ReadBytes(five, 5);
    // Tell reports the logical position, 5, even if the read-ahead pulled more bytes from the
    // device.
    EXPECT_EQ(s.Tell(), 5u);
    // The write must land at offset 5, not where the read-ahead left the device, which gives
    // "01234xy789".
    s.WriteBytes("xy", 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.GetData()), memory.GetSize()), "01234xy789");
}

TEST(TStream, FileStreamsWriteAtTheLogicalPositionAndKnowTheirEnd)
{
    testing_support::TempFolder folder;
    std::ofstream(folder / "ten.bin", std::ios::binary) << "0123456789";
    {
        Qor::File file;
        ASSERT_TRUE(file.Open((folder / "ten.bin").c_str(), Qor::File::ReadStored | Qor::File::WritePlain).Succeeded());
        TFile s(&file, false);
        char five[5];
        s.ReadBytes(five, 5);
        EXPECT_EQ(s.Tell(), 5u);
        EXPECT_FALSE(s.AtEnd());
        s.WriteBytes("xy", 2);
        EXPECT_EQ(s.Tell(), 7u);
        s.ReadBytes(five, 3);
        EXPECT_TRUE(s.AtEnd());
        // At the end of the data, Unget has no byte to step back over, so Tell stays at 10.
        s.Unget(); // nothing at the end
        EXPECT_EQ(s.Tell(), 10u);
    }
    EXPECT_EQ(testing_support::fileBytes(folder / "ten.bin"), "01234xy789");
}

TEST(TStream, LongReadsBypassTheReadAheadAndShortOnesFillIt)
{
    std::string bytes = pattern(20000);
    Qor::DynamicBuffer memory(bytes.data(), bytes.size(), true);
    CountingBuffer s(&memory, false);
    std::string out(5000, '\0');
    // A 5000-byte read is larger than the 4096-byte read-ahead, so it goes to the device as a
    // single request of exactly 5000.
    s.ReadBytes(out.data(), 5000);
    EXPECT_EQ(out, bytes.substr(0, 5000));
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0], 5000u);
    // A short read instead fills the read-ahead with one 4096-byte device read, and Tell still
    // counts only the 100 bytes consumed.
    s.ReadBytes(out.data(), 100);
    EXPECT_EQ(out.substr(0, 100), bytes.substr(5000, 100));
    EXPECT_EQ(s.asked.back(), 4096u);
    EXPECT_EQ(s.Tell(), 5100u);
}

TEST(TStream, StepsBackAcrossARefillInsideTheBuffer)
{
    std::string bytes = pattern(10000);
    Qor::DynamicBuffer memory(bytes.data(), bytes.size(), true);
    CountingBuffer s(&memory, false);
    unsigned char c = 0;
    for (int i = 0; i < 4096; ++i)
        s.ReadByte(c);
    // After 4096 single-byte reads the read-ahead is used up; p is 4093, a byte from the previous
    // fill.
    const std::uint32_t p = s.Tell() - 3;
    s.ReadByte(c); // refills
    EXPECT_EQ(c, static_cast<unsigned char>(bytes[4096]));
    // The device request count is saved here so the later check can prove that neither Unget nor
    // SeekTo(p) reads from the device again.
    const std::size_t reads = s.asked.size();
    s.Unget();
    s.ReadByte(c);
    EXPECT_EQ(c, static_cast<unsigned char>(bytes[4096]));
    s.SeekTo(p);
    s.ReadByte(c);
    EXPECT_EQ(c, static_cast<unsigned char>(bytes[p]));
    EXPECT_EQ(s.asked.size(), reads);
    EXPECT_EQ(s.Tell(), p + 1);
}

TEST(TStream, EndOfDataLeavesBytesAndUngetAlone)
{
    Qor::DynamicBuffer memory(const_cast<char*>("ab"), 2, true);
    TBuffer s(&memory, false);
    unsigned char c = 0;
    s.ReadByte(c);
    s.ReadByte(c);
    EXPECT_TRUE(s.AtEnd());
    s.Unget();
    EXPECT_EQ(s.Tell(), 2u);
    c = 'z';
    // Reading past the end leaves c as it was, so the 'z' survives.
    s.ReadByte(c);
    EXPECT_EQ(c, 'z');

    // A step back over bytes that were never read finds none of them.
    s.SeekTo(0);
    unsigned char three[3] = {0, 0, 0};
    // Only two bytes exist, so three[2] keeps its initial 0.
    s.ReadBytes(three, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(three), 2), "ab");
    EXPECT_EQ(three[2], 0);
    s.SeekTo(1);
    s.ReadByte(c);
    EXPECT_EQ(c, 'b');
}

TEST(TStream, ReadsLittleEndianWords)
{
    Qor::DynamicBuffer memory(const_cast<char*>("\x01\x02\x03\x04\x05"), 5, true);
    TBuffer s(&memory, false);
    std::uint32_t v = 0;
    s.ReadUInt32(v);
    // Words are little-endian, so bytes 01 02 03 04 become 0x04030201; the fifth byte is left
    // unread.
    EXPECT_EQ(v, 0x04030201u);
    Qor::DynamicBuffer out;
    TBuffer w(&out, false);
    w.WriteUInt32(0xA1B2C3D4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.GetData()), 4), "\xD4\xC3\xB2\xA1");
}

} // namespace
