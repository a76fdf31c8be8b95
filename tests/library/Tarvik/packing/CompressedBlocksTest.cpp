// Compressed-file headers and blocks: the exact header a writer gives, the
// choice between stored and packed blocks, and block words that lie about
// their sizes.
#include "Qor/Tarvik/packing/BPE.h"
#include "Qor/Tarvik/packing/CompressedBlocks.h"
#include "library/Tarvik/ByteValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace cb = Qor::CompressedBlocks;
using tarvik_test::Bytes;

// Builds a 16-bit word from two bytes, low byte first: the bytes 0x01 then 0x80 give 0x8001. The
// caller must keep at + 1 inside the file.
std::uint16_t wordAt(const Bytes& file, std::size_t at) { return std::uint16_t(file[at] | file[at + 1] << 8); }

TEST(CompressedBlocks, ZerosGiveTheKnownHeaderAndThreeBlocks)
{
    // The comment below counts two whole blocks and one extra byte, so the plain length is two
    // blocks plus one. Header bytes 8 to 11 read 0x01, 0x80, 0x00, 0x00 as a little-endian length,
    // which is 0x8001, or 32769.
    const Bytes plain(32769, 0);
    const Bytes file = cb::EncodeFile(plain);
    const Bytes header = {0x43, 0x46, 0x49, 0x4C, 0x01, 0xF1, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00};
    ASSERT_GE(file.size(), header.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 12), header);
    EXPECT_EQ(cb::ReadHeaderLength(file), 32769u);

    // Two packed blocks of a whole block each, then the last byte stored.
    std::size_t at = cb::HeaderSize;
    // Each packed word is followed by StoredSize(word) bytes of payload, so the walk steps over
    // the 2-byte word plus that payload. Zeros pack so well that each word stays under 1000.
    for (int k = 0; k < 2; ++k) {
        const std::uint16_t word = wordAt(file, at);
        EXPECT_FALSE(cb::IsStored(word));
        EXPECT_LT(word, 1000u);
        at += 2 + cb::StoredSize(word);
    }
    // 0x8001 has the high bit set, which marks a stored block, and its low bits give a size of 1.
    // The file then ends after the word and that single byte.
    EXPECT_EQ(wordAt(file, at), 0x8001);
    EXPECT_EQ(file.size(), at + 3);
    EXPECT_EQ(file.back(), 0);

    EXPECT_EQ(cb::DecodeFile(file), plain);
}

TEST(CompressedBlocks, RoundTripsMixedContent)
{
    std::mt19937 random(9);
    Bytes plain;
    // Stretches of 7000 bytes are added until the length reaches 50000. Seven stretches give
    // 49000, which is short, so eight are added, giving 56000 bytes.
    while (plain.size() < 50000) {
        // Alternating stretches of text-like and random bytes, so that some
        // blocks pack and some are stored.
        bool noisy = random() % 2;
        for (int i = 0; i < 7000; ++i)
            plain.push_back(noisy ? std::uint8_t(random()) : std::uint8_t("tag value\n"[i % 10]));
    }
    const Bytes file = cb::EncodeFile(plain);
    EXPECT_EQ(cb::DecodeFile(file), plain);
    // An empty input must still give a file that decodes back to nothing.
    EXPECT_EQ(cb::DecodeFile(cb::EncodeFile({})), Bytes());
}

TEST(CompressedBlocks, EncodeBlockStoresWhatDoesNotShrink)
{
    Bytes plain(300);
    std::mt19937 random(1);
    for (auto& b : plain)
        b = std::uint8_t(random());
    Bytes out(plain.size());
    const std::uint16_t word = cb::EncodeBlock(out.data(), plain);
    // Random bytes do not shrink, so the word is the stored flag ORed with the length: 0x8000 |
    // 300 = 0x812C. The output area then holds the input unchanged.
    EXPECT_EQ(word, 0x8000 | 300);
    EXPECT_EQ(out, plain);

    Bytes whole(cb::BlockSize, 'q');
    Bytes packed(whole.size());
    const std::uint16_t packedWord = cb::EncodeBlock(packed.data(), whole);
    ASSERT_FALSE(cb::IsStored(packedWord));
    // A packed word covers a whole block whatever its value. A stored word covers only the size in
    // its low bits.
    EXPECT_EQ(cb::PlainCover(packedWord), cb::BlockSize);
    EXPECT_EQ(cb::PlainCover(0x8005), 5u);
}

TEST(CompressedBlocks, DecodeBlockChecksEveryWord)
{
    Bytes zeros(cb::BlockSize, 0);
    Bytes packed(zeros.size());
    const std::uint16_t word = cb::EncodeBlock(packed.data(), zeros);
    // The packed buffer is trimmed to exactly the payload its word announces, so the cases below
    // can cut it one byte short.
    packed.resize(cb::StoredSize(word));
    Bytes big(40000, 1);
    Bytes out(cb::BlockSize);

    struct Case {
        const char* what;
        std::uint16_t word;
        Bytes stored;
        std::uint64_t plainLeft;
        cb::BlockError error;
        std::size_t plainSize;
    };
    // plainLeft is the number of plain bytes the file still owes. A block that would give more
    // than that is refused. This is why the same packed block is accepted with 20000 left but
    // damaged with 100 left.
    const Case cases[] = {
        {"empty stored block", 0x8000, {}, 100, cb::BlockError::None, 0},
        {"stored block", 0x8003, {1, 2, 3}, 100, cb::BlockError::None, 3},
        {"whole stored block", 0x8000 | 16384, Bytes(16384, 7), 20000, cb::BlockError::None, 16384},
        {"stored block past 16384", 0x8000 | 16385, Bytes(16385, 7), 40000, cb::BlockError::StoredTooLong, 0},
        {"largest stored word", 0xFFFF, Bytes(32767, 7), 40000, cb::BlockError::StoredTooLong, 0},
        {"stored block past the plain length", 0x8003, {1, 2, 3}, 2, cb::BlockError::StoredTooLong, 0},
        {"stored bytes cut short", 0x8003, {1, 2}, 100, cb::BlockError::Truncated, 0},
        {"packed block", word, packed, 20000, cb::BlockError::None, cb::BlockSize},
        {"packed block longer than the last", word, packed, 100, cb::BlockError::PackedDamaged, 0},
        {"packed bytes cut short", word, Bytes(packed.begin(), packed.end() - 1), 20000, cb::BlockError::Truncated, 0},
        {"packed garbage", 5, {200, 1, 2, 3, 4}, 20000, cb::BlockError::PackedDamaged, 0},
    };
    for (const Case& c : cases) {
        // The output area always has room for one whole block.
        const cb::DecodedBlock got = cb::DecodeBlock(c.word, c.stored, out.data(), c.plainLeft);
        EXPECT_EQ(got.error, c.error) << c.what;
        EXPECT_EQ(got.plainSize, c.plainSize) << c.what;
    }

    // A packed block that unpacks cleanly but to fewer bytes than a whole block
    // is refused in the middle of a file.
    Bytes half(1000, 0);
    Bytes halfPacked(half.size());
    const std::uint16_t halfWord = cb::EncodeBlock(halfPacked.data(), half);
    ASSERT_FALSE(cb::IsStored(halfWord));
    // Here the packed word's own value is used as its payload length.
    halfPacked.resize(halfWord);
    // With 20000 bytes still owed, a packed block that is not the last must give a whole block, so
    // 1000 bytes is the wrong size. With exactly 1000 owed, the next call treats it as the final
    // block and accepts it.
    EXPECT_EQ(cb::DecodeBlock(halfWord, halfPacked, out.data(), 20000).error, cb::BlockError::PackedWrongSize);
    EXPECT_EQ(cb::DecodeBlock(halfWord, halfPacked, out.data(), 1000).plainSize, 1000u);
}

TEST(CompressedBlocks, DecodeFileRefusesDamage)
{
    const Bytes good = cb::EncodeFile(Bytes(20000, 'z'));
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes longer = good;
    // The plain length 20000 is 0x4E20, stored little-endian at byte 8. Setting byte 8 to 0x21
    // claims 20001 bytes.
    longer[8] = 0x21; // header claims more plain bytes than the blocks hold
    Bytes shorter = good;
    // 0x4E10 claims 19984 bytes, 16 fewer than the blocks hold.
    shorter[8] = 0x10; // and fewer: the last packed block no longer fits
    shorter[9] = 0x4E;
    Bytes badMagic = good;
    badMagic[0] = 'X';
    const Case cases[] = {
        {"header cut short", Bytes(good.begin(), good.begin() + 11)},
        {"wrong magic", badMagic},
        {"last block cut short", Bytes(good.begin(), good.end() - 1)},
        {"header longer than the blocks", longer},
        {"header shorter than the blocks", shorter},
    };
    // Each damaged file must give no result at all, rather than a partial decode.
    for (const Case& c : cases)
        EXPECT_FALSE(cb::DecodeFile(c.file).has_value()) << c.what;
    EXPECT_TRUE(cb::HasMagic(good));
    // Three bytes are too few to hold the whole magic.
    EXPECT_FALSE(cb::HasMagic(Bytes{'C', 'F', 'I'}));
}

} // namespace
