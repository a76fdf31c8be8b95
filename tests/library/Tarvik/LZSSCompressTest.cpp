// The LZSS codec: the exact choices of byte 0, the flag-word coding of runs and
// long matches, round trips at every level in one call and in pieces, a
// receiver that stops a stream, and decoding that stays inside its areas.
#include "Qor/Tarvik/LZSSCompress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compress(const Bytes& plain, int level, std::size_t room = 0)
{
    Qor::LZSSCompress codec;
    Bytes out(room ? room : plain.size() + plain.size() / 8 + 64);
    unsigned n = codec.CompressBuffer(out.data(), unsigned(out.size()), plain.data(), unsigned(plain.size()), level);
    out.resize(n);
    return out;
}

Bytes decompress(const Bytes& stream, std::size_t plainSize)
{
    Qor::LZSSCompress codec;
    Bytes out(plainSize);
    unsigned n = codec.DecompressBuffer(out.data(), unsigned(out.size()), stream.data(), unsigned(stream.size()));
    out.resize(n);
    return out;
}

Bytes mixed(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    const char* words[] = {"kuid", "<kuid:523:1000>", "config", "mesh-table", "  ", "\n", "asset-filename"};
    Bytes out;
    while (out.size() < size) {
        switch (random() % 4) {
        case 0:
            for (int i = int(random() % 40); i > 0; --i)
                out.push_back(std::uint8_t(random()));
            break;
        case 1:
            out.insert(out.end(), std::size_t(random() % 600), std::uint8_t(random()));
            break;
        default: {
            const char* w = words[random() % 7];
            while (*w)
                out.push_back(std::uint8_t(*w++));
        }
        }
    }
    out.resize(size);
    return out;
}

class Collect : public Qor::CallBack {
public:
    void Receive(Qor::CompressPiece& piece) override
    {
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
        if (refuseAfter && bytes.size() > refuseAfter)
            piece.ok = false;
    }
    Bytes bytes;
    std::size_t refuseAfter = 0;
};

TEST(LZSSCompress, ChoosesLevelAndWindowForTheInput)
{
    struct Case {
        std::size_t size;
        int level;
        std::uint8_t byte0;
    };
    const Case cases[] = {
        {200, 9, 0x06},  // under 256 bytes: window 0, and no Huffman coding there
        {256, 9, 0x19},  // a smaller window covers it: one step down only
        {300, 9, 0x19},
        {5000, 9, 0x29},
        {5000, 1, 0x11},
        {200, 2, 0x02},
        {256, 1, 0x01},
        {5000, 12, 0x29}, // the level is cut to 9
    };
    for (const Case& c : cases) {
        const Bytes plain = mixed(c.size, unsigned(c.size));
        const Bytes stream = compress(plain, c.level);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream[0], c.byte0) << c.size << " at " << c.level;
        EXPECT_EQ(decompress(stream, plain.size()), plain) << c.size << " at " << c.level;
    }
    const Bytes zeros(5000, 0);
    const Bytes packed = compress(zeros, 1);
    EXPECT_EQ(packed[0], 0x11);
    EXPECT_LT(packed.size(), 500u);
    EXPECT_EQ(decompress(packed, zeros.size()), zeros);
}

TEST(LZSSCompress, StoresSmallInputsAndReportsNoRoom)
{
    const Bytes six = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(compress(six, 9, 7), Bytes({0, 1, 2, 3, 4, 5, 6}));

    const Bytes plain = mixed(1000, 5);
    EXPECT_EQ(compress(plain, 0)[0], 0);
    EXPECT_EQ(decompress(compress(plain, 0), plain.size()), plain);

    // Random bytes fit neither packed nor stored into their own size.
    Bytes noise(1000);
    std::mt19937 random(2);
    for (auto& b : noise)
        b = std::uint8_t(random());
    Qor::LZSSCompress codec;
    Bytes out(noise.size());
    EXPECT_EQ(codec.CompressBuffer(out.data(), unsigned(out.size()), noise.data(), unsigned(noise.size()), 9),
              noise.size());
}

TEST(LZSSCompress, CodesRunsAndLongMatchesUnderFlagWords)
{
    // Six literals make a run (flags 0 1, count - 3); a 294-byte match is one
    // of 258 (length code 15 and the byte 255) and one of 36.
    Bytes six = {1, 2, 3, 4, 5};
    six.insert(six.end(), 295, 6);
    EXPECT_EQ(compress(six, 5), Bytes({0x15, 0x0E, 0x00, 0x00, 0x00, 3, 1, 2, 3, 4, 5, 6, 0x01, 0xF0, 0xFF, 0x01,
                                       0xF0, 0x21}));
    // Five literals are five single literals, flags 0 0 each.
    Bytes five = {1, 2, 3, 4};
    five.insert(five.end(), 296, 5);
    EXPECT_EQ(compress(five, 5), Bytes({0x15, 0x00, 0x0C, 0x00, 0x00, 1, 2, 3, 4, 5, 0x01, 0xF0, 0xFF, 0x01, 0xF0,
                                        0x22}));

    // In window 2 a 258-byte match has the length code 3 and the byte 255.
    Bytes plain(5000);
    std::mt19937 random(8);
    for (auto& b : plain)
        b = std::uint8_t(random());
    plain.insert(plain.end(), plain.begin(), plain.begin() + 258);
    const Bytes stream = compress(plain, 4);
    ASSERT_EQ(stream[0], 0x24);
    const unsigned token = 5000u | 3u << 14;
    EXPECT_EQ(Bytes(stream.end() - 3, stream.end()), Bytes({std::uint8_t(token), std::uint8_t(token >> 8), 0xFF}));
    EXPECT_EQ(decompress(stream, plain.size()), plain);
}

TEST(LZSSCompress, RoundTripsEveryLevel)
{
    // Random bytes code one symbol each: enough of them cross the rebuild of
    // the literal tree at levels 7 to 9.
    Bytes noise(40000);
    std::mt19937 random(6);
    for (auto& b : noise)
        b = std::uint8_t(random());
    const Bytes inputs[] = {mixed(100000, 1), mixed(7, 2), mixed(4097, 3), Bytes(70000, 'z'), noise};
    for (const Bytes& plain : inputs)
        for (int level = 0; level <= 9; ++level)
            EXPECT_EQ(decompress(compress(plain, level), plain.size()), plain)
                << plain.size() << " bytes at level " << level;
}

TEST(LZSSCompress, StreamsInPiecesMatchOneCall)
{
    const Bytes plain = mixed(100000, 7);
    for (unsigned level : {1u, 5u, 9u}) {
        for (std::size_t piece : {std::size_t(1), std::size_t(777), plain.size()}) {
            Collect packed;
            Qor::LZSSCompress encoder;
            ASSERT_TRUE(encoder.InitStreamCompress(packed, level));
            for (std::size_t at = 0; at < plain.size(); at += piece)
                ASSERT_TRUE(encoder.StreamCompress(plain.data() + at, unsigned(std::min(piece, plain.size() - at))));
            ASSERT_TRUE(encoder.DoneStreamCompress());
            ASSERT_EQ(decompress(packed.bytes, plain.size()), plain) << level << " in " << piece;

            Collect unpacked;
            Qor::LZSSCompress decoder;
            ASSERT_TRUE(decoder.InitStreamDecompress(unpacked));
            for (std::size_t at = 0; at < packed.bytes.size(); at += piece)
                ASSERT_TRUE(decoder.StreamDecompress(packed.bytes.data() + at,
                                                     unsigned(std::min(piece, packed.bytes.size() - at))));
            ASSERT_TRUE(decoder.DoneStreamDecompress());
            EXPECT_EQ(unpacked.bytes, plain) << level << " in " << piece;
        }
    }
    // A one-shot stream (a smaller window, and the stored form) unpacks in pieces too.
    for (const Bytes& stream : {compress(mixed(300, 4), 9), compress(mixed(300, 4), 0)}) {
        Collect unpacked;
        Qor::LZSSCompress decoder;
        ASSERT_TRUE(decoder.InitStreamDecompress(unpacked));
        for (std::uint8_t b : stream)
            ASSERT_TRUE(decoder.StreamDecompress(&b, 1));
        ASSERT_TRUE(decoder.DoneStreamDecompress());
        EXPECT_EQ(unpacked.bytes, mixed(300, 4));
    }
}

TEST(LZSSCompress, ReceiverCanStopAStream)
{
    const Bytes plain = mixed(50000, 9);
    Collect packed;
    packed.refuseAfter = 1000;
    Qor::LZSSCompress encoder;
    ASSERT_TRUE(encoder.InitStreamCompress(packed, 5));
    bool ok = encoder.StreamCompress(plain.data(), unsigned(plain.size()));
    ok = encoder.DoneStreamCompress() && ok;
    EXPECT_FALSE(ok);

    Qor::LZSSCompress idle;
    EXPECT_FALSE(idle.StreamCompress(plain.data(), 10));
}

TEST(LZSSCompress, DamagedStreamsStayInsideTheirAreas)
{
    const Bytes plain = mixed(20000, 11);
    for (int level : {3, 6, 9}) {
        const Bytes stream = compress(plain, level);
        // Cut short: what decodes is a prefix of the plain bytes.
        const Bytes cut(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2));
        const Bytes got = decompress(cut, plain.size());
        EXPECT_LT(got.size(), plain.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));
        // Too little room: decoding stops at the end of the area.
        EXPECT_EQ(decompress(stream, 100), Bytes(plain.begin(), plain.begin() + 100));
    }
    // A match that reaches back before the first byte ends the output.
    EXPECT_TRUE(decompress(Bytes({0x15, 0x01, 0, 0, 0, 0x05, 0x00}), 100).empty());
    // Unknown levels and windows give nothing.
    EXPECT_TRUE(decompress(Bytes({0x0A, 1, 2, 3}), 100).empty());
    EXPECT_TRUE(decompress(Bytes({0x35, 1, 2, 3}), 100).empty());

    Collect sink;
    Qor::LZSSCompress decoder;
    ASSERT_TRUE(decoder.InitStreamDecompress(sink));
    const Bytes stream = compress(plain, 9);
    ASSERT_TRUE(decoder.StreamDecompress(stream.data(), unsigned(stream.size() / 2)));
    EXPECT_FALSE(decoder.DoneStreamDecompress());
}

} // namespace
