// The ZOVT chunk file: the byte layout that nested scoped writers leave,
// padded strings with null and empty kept apart, header and block reads
// with their results, truncated files read as outside data, and the scoped
// writers refused on a file that cannot be patched in place.
#include "Qor/Mondrel/files/ZOVTFile.h"
#include "Qor/Tarvik/diagnostics/Exception.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Qor;
using testing_support::TempFolder;

namespace {

using testing_support::fileByteValues;
using testing_support::writeByteValues;

const unsigned long kWrite = File::WritePlain | File::CreateTruncate;

} // namespace

TEST(ZOVTFile, ScopedWritersFillInTheirSizes)
{
    TempFolder dir;
    const std::string path = dir / "one.zovt";
    {
        ZOVTFile f;
        ASSERT_TRUE(f.Open(path.c_str(), kWrite).Succeeded());
        {
            ZOVTWriteHeader header(f, 7);
            ZOVTWriteBlock block(f, 1);
            const std::uint8_t content[] = {1, 2, 3, 4};
            f.Write(content, 4, 1);
        }
        f.Close();
    }
    EXPECT_EQ(fileByteValues(path), std::vector<std::uint8_t>({'Z', 'O', 'V', 'T', 16, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 4, 0,
                                                      0, 0, 1, 2, 3, 4}));

    ZOVTFile f;
    ASSERT_TRUE(f.Open(path.c_str(), File::ReadDetect).Succeeded());
    unsigned size = 0;
    EXPECT_EQ(f.ReadHeader(7, size), ZOVTFile::RES_OK);
    EXPECT_EQ(size, 12u);
    f.SeekSet(0);
    EXPECT_EQ(f.ReadHeader(8, size), ZOVTFile::RES_IDMISMATCH);
    EXPECT_STREQ(ZOVTFile::Result(ZOVTFile::RES_IDMISMATCH).Text(), "Identifer not the same as the supplied id");
    EXPECT_STREQ(ZOVTFile::Result(ZOVTFile::RES_NOTZOVTFILE).Text(), "Not a ZOVT file");

    unsigned capacity = 4;
    std::uint8_t data[4] = {};
    EXPECT_EQ(f.ReadBlock(2, capacity, data), ZOVTFile::RES_IDMISMATCH);
    EXPECT_EQ(capacity, 4u);
    EXPECT_EQ(f.Tell(), 20ul);
    f.SeekSet(12);
    capacity = 2;
    EXPECT_EQ(f.ReadBlock(1, capacity, data), ZOVTFile::RES_OK);
    EXPECT_EQ(capacity, 4u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 2);
    EXPECT_EQ(data[2], 0);
    EXPECT_EQ(f.Tell(), 24ul); // the rest was skipped
    f.SeekSet(12);
    unsigned long id = 0;
    EXPECT_EQ(f.ReadBlockHeader(id, size), ZOVTFile::RES_OK);
    EXPECT_EQ(id, 1ul);
    EXPECT_EQ(size, 4u);
    f.SeekSet(12);
    EXPECT_EQ(f.ReadBlock(1, capacity, nullptr), ZOVTFile::RES_OK);
    EXPECT_EQ(f.Tell(), 20ul);
}

TEST(ZOVTFile, NestedBlocksCountTheirContent)
{
    TempFolder dir;
    const std::string path = dir / "nested.zovt";
    {
        ZOVTFile f;
        ASSERT_TRUE(f.Open(path.c_str(), kWrite).Succeeded());
        ZOVTWriteHeader header(f, 3);
        {
            ZOVTWriteBlock outer(f, 10);
            {
                ZOVTWriteBlock inner(f, 11);
                f.WritePadded(PString("abc"));
            }
            f.WriteBlock(12, 2, "xy");
        }
    } // the header's scope ends before the file closes
    const std::vector<std::uint8_t> b = fileByteValues(path);
    ASSERT_EQ(b.size(), 12u + 8 + (8 + 8) + (8 + 2));
    EXPECT_EQ(b[4], 4 + 8 + 16 + 10);  // header: type id and all blocks
    EXPECT_EQ(b[16], 16 + 10);         // outer block
    EXPECT_EQ(b[24], 8);               // inner block
}

TEST(ZOVTFile, PaddedStringsRoundTrip)
{
    TempFolder dir;
    const std::string path = dir / "texts.zovt";
    {
        ZOVTFile f;
        ASSERT_TRUE(f.Open(path.c_str(), kWrite).Succeeded());
        f.WritePadded(PString("abc"));
        f.WritePadded(String("abcd"));
        f.WritePadded(PString(""));
        f.WritePadded(PString());
        f.WritePadded(String());
        f.WritePadded(String(""));
        f.Close();
    }
    EXPECT_EQ(fileByteValues(path),
              std::vector<std::uint8_t>({4, 0, 0, 0, 'a', 'b', 'c', 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd', 0xFF, 0xFF,
                                         0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    ZOVTFile f;
    ASSERT_TRUE(f.Open(path.c_str(), File::ReadDetect).Succeeded());
    PString p("old");
    String s("old");
    EXPECT_EQ(f.ReadPadded(p), ZOVTFile::RES_OK);
    EXPECT_STREQ(p.Text(), "abc");
    f.ReadPadded(s);
    EXPECT_STREQ(static_cast<const char*>(s), "abcd");
    f.ReadPadded(p);
    EXPECT_FALSE(p.IsNull());
    EXPECT_EQ(p.Length(), 0u);
    f.ReadPadded(p);
    EXPECT_TRUE(p.IsNull());
    f.ReadPadded(s);
    EXPECT_EQ(static_cast<const char*>(s), nullptr);
    f.ReadPadded(s);
    ASSERT_NE(static_cast<const char*>(s), nullptr);
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_TRUE(f.Eof());
}

TEST(ZOVTFile, TruncatedFilesAreReadAsOutsideData)
{
    TempFolder dir;
    // A header shorter than its fields.
    writeByteValues(dir / "short.zovt", {'Z', 'O', 'V', 'T', 4, 0});
    ZOVTFile f;
    ASSERT_TRUE(f.Open((dir / "short.zovt").c_str(), File::ReadDetect).Succeeded());
    unsigned size = 99;
    EXPECT_EQ(f.ReadHeader(0, size), ZOVTFile::RES_NOTZOVTFILE);
    f.Close();
    writeByteValues(dir / "wrong.zovt", {'Z', 'O', 'V', 'X', 4, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_TRUE(f.Open((dir / "wrong.zovt").c_str(), File::ReadDetect).Succeeded());
    EXPECT_EQ(f.ReadHeader(1), ZOVTFile::RES_NOTZOVTFILE);
    f.Close();

    // A padded string claiming four thousand million characters, and one
    // cut short: the text holds what was there, no more.
    writeByteValues(dir / "long.zovt", {0xFE, 0xFF, 0xFF, 0xFF, 'h', 'i'});
    ASSERT_TRUE(f.Open((dir / "long.zovt").c_str(), File::ReadDetect).Succeeded());
    String s;
    EXPECT_EQ(f.ReadPadded(s), ZOVTFile::RES_OK);
    EXPECT_STREQ(static_cast<const char*>(s), "hi");
    EXPECT_TRUE(f.Eof());
    f.Close();
}

TEST(ZOVTFile, AScopedWriterWhoseFileClosedEndsQuietly)
{
    TempFolder dir;
    ZOVTFile f;
    ASSERT_TRUE(f.Open((dir / "closed.zovt").c_str(), kWrite).Succeeded());
    EXPECT_NO_THROW({
        ZOVTWriteBlock block(f, 1);
        f.Close(); // the size can no longer be written
    });
    EXPECT_EQ(fileByteValues(dir / "closed.zovt"), std::vector<std::uint8_t>({1, 0, 0, 0, 0, 0, 0, 0}));
    // Plain writes to a file not open for writing still throw.
    EXPECT_ANY_THROW(f.WritePadded(PString("x")));
}

// A file compressed as it is written cannot have its sizes patched in place:
// the scoped writers refuse it as they are made, before they write a byte,
// instead of leaving every size 0 in a file that closes as a success.
// Blocks whose size is given still go in.
TEST(ZOVTFile, ScopedWritersRefuseAFileCompressedAsItIsWritten)
{
    TempFolder dir;
    const std::string path = dir / "packed.zovt";
    ZOVTFile f;
    ASSERT_TRUE(f.Open(path.c_str(), File::WriteCompressed | File::CreateTruncate).Succeeded());
    EXPECT_THROW(ZOVTWriteHeader(f, 7), FileEx);
    EXPECT_THROW(ZOVTWriteBlock(f, 1), FileEx);
    EXPECT_EQ(f.Tell(), 0ul);
    f.WriteBlock(1, 2, "xy");
    ASSERT_TRUE(f.Close().Succeeded());

    ASSERT_TRUE(f.Open(path.c_str(), File::ReadDetect).Succeeded());
    EXPECT_TRUE(f.IsCompressed());
    char data[2] = {};
    unsigned size = sizeof data;
    EXPECT_EQ(f.ReadBlock(1, size, data), ZOVTFile::RES_OK);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::string(data, 2), "xy");
}
