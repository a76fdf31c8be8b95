// The LZSS codec: the exact choices of byte 0, the flag-word coding of runs and
// long matches, round trips at every level in one call and in pieces, a
// receiver that stops a stream, and decoding that stays inside its areas.
#include "Qor/Tarvik/codecs/AdaptiveHuffmanTree.h"
#include "Qor/Tarvik/codecs/LZSSCompress.h"
#include "Qor/Tarvik/packing/Crc.h"
#include "library/Tarvik/ByteValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using tarvik_test::Bytes;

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
        case 1: {
            // One draw after the other: the order in which a call's
            // arguments are worked out differs between compilers.
            const auto byte = std::uint8_t(random());
            const auto count = std::size_t(random() % 600);
            out.insert(out.end(), count, byte);
            break;
        }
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

// A level 9 stream (window 2) of the given literal/length symbols coded in
// fresh adaptive trees; a length symbol is followed by no extra bits (code
// 256) and the distance `distance`, split into the tree's high part and 8 raw
// bits. No end symbol is added.
Bytes huffmanStream(std::initializer_list<unsigned> symbols, unsigned distance = 0)
{
    Qor::AdaptiveHuffmanTree literals(256 + 17), distances(64);
    std::vector<unsigned> bits;
    auto code = [&](Qor::AdaptiveHuffmanTree& tree, unsigned symbol) {
        std::uint8_t path[64];
        const unsigned n = tree.Code(symbol, path, sizeof path);
        bits.insert(bits.end(), path, path + n);
        tree.Update(symbol);
    };
    for (unsigned symbol : symbols) {
        code(literals, symbol);
        if (symbol == 256) {
            code(distances, distance >> 8);
            for (unsigned b = 0; b < 8; ++b)
                bits.push_back((distance >> b) & 1u);
        }
    }
    Bytes out = {0x29};
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (std::size_t b = 0; b < 8 && i + b < bits.size(); ++b)
            byte = std::uint8_t(byte | bits[i + b] << b);
        out.push_back(byte);
    }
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

    // Random bytes fit neither packed nor stored into their own size: the
    // answer is the input's size, which is not below the area's.
    Bytes noise(1000);
    std::mt19937 random(2);
    for (auto& b : noise)
        b = std::uint8_t(random());
    Qor::LZSSCompress codec;
    Bytes out(noise.size() + 1);
    EXPECT_EQ(codec.CompressBuffer(out.data(), unsigned(noise.size()), noise.data(), unsigned(noise.size()), 9), 1000u);
    EXPECT_EQ(codec.CompressBuffer(out.data(), 0, noise.data(), unsigned(noise.size()), 0), 1000u);
    EXPECT_EQ(codec.CompressBuffer(out.data(), 6, six.data(), unsigned(six.size()), 9), 6u);
    EXPECT_EQ(codec.CompressBuffer(out.data(), 0, out.data(), 0, 9), 0u);
    // One byte more than the input always takes a stream: here the stored form.
    EXPECT_EQ(codec.CompressBuffer(out.data(), unsigned(out.size()), noise.data(), unsigned(noise.size()), 9),
              noise.size() + 1);
    EXPECT_EQ(out[0], 0);

    // A packed stream that fills its area exactly is a stream, not a failure,
    // and one byte less is too little for it.
    const Bytes packed = compress(plain, 9);
    ASSERT_LT(packed.size(), plain.size());
    EXPECT_EQ(compress(plain, 9, packed.size()), packed);
    Bytes tooSmall(packed.size() - 1);
    EXPECT_EQ(codec.CompressBuffer(tooSmall.data(), unsigned(tooSmall.size()), plain.data(), unsigned(plain.size()), 9),
              plain.size());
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

// Streams pinned byte for byte (by length and CRC-32) for the format's edge
// cases at every level. The long streams of levels 7 to 9 code far more than
// 32768 symbols, so their trees are rebuilt several times on the way: a
// rebuild that moved one node differently would change every byte after it.
TEST(LZSSCompress, GoldenStreams)
{
    Bytes noise(100000);
    std::mt19937 random(12);
    for (auto& b : noise)
        b = std::uint8_t(random());
    Bytes ab;
    for (int i = 0; i < 300; ++i)
        ab.push_back(std::uint8_t("ab"[i % 2]));
    const Bytes zeros(5000, 0);
    const Bytes text = mixed(20000, 13);
    const Bytes longText = mixed(100000, 14);
    const Bytes small = mixed(200, 15);
    const Bytes exact256 = mixed(256, 16);

    struct Case {
        const char* what;
        const Bytes* plain;
        int level;
        std::size_t length;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"200 bytes", &small, 9, 75, 0x765E65A9},
        {"256 bytes", &exact256, 9, 193, 0xF9504871},
        {"300 bytes ab", &ab, 9, 11, 0xE197F22E},
        {"zeros", &zeros, 1, 66, 0x103B603B},
        {"text", &text, 1, 2204, 0x7E834D69},
        {"text", &text, 2, 2199, 0xC648580E},
        {"text", &text, 3, 2200, 0x7AF581DF},
        {"text", &text, 4, 2229, 0xCCC9CE42},
        {"text", &text, 5, 2226, 0x0AD5FFB9},
        {"text", &text, 6, 2223, 0xC612B674},
        {"text", &text, 7, 2151, 0xAA9DCCA6},
        {"text", &text, 8, 2147, 0x92D50B3B},
        {"text", &text, 9, 2145, 0x39884A1A},
        {"noise", &noise, 7, 100135, 0x15515EE5},
        {"noise", &noise, 9, 100135, 0x1327CB83},
        {"long text", &longText, 7, 8531, 0x3F7F58F2},
        {"long text", &longText, 8, 8493, 0x0CF0D262},
        {"long text", &longText, 9, 8449, 0x72C62354},
    };
    for (const Case& c : cases) {
        const Bytes stream = compress(*c.plain, c.level);
        const auto crc = std::uint32_t(Qor::Crc::Calc(stream.data(), stream.size(), 0));
        EXPECT_EQ(stream.size(), c.length) << c.what << " at " << c.level;
        EXPECT_EQ(crc, c.crc) << c.what << " at " << c.level;
        EXPECT_EQ(decompress(stream, c.plain->size()), *c.plain) << c.what << " at " << c.level;
    }
    // A short Huffman stream in full: two literals of a fresh tree, then a
    // match of 298 bytes at distance 2, coded as 258 and 40, and the end.
    EXPECT_EQ(compress(ab, 9), Bytes({0x19, 0xBC, 0x7C, 0xD7, 0x7E, 0x40, 0x38, 0xA7, 0x5F, 0xE0, 0x03}));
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

// Mostly random input makes flag groups of long literal runs; the item that
// sets a word's last flag puts its run into the next group, which can then
// carry 16 runs and a match. A stream packs such input whole at every level,
// as one call does.
TEST(LZSSCompress, StreamsTakeTheLargestFlagGroups)
{
    // Inputs (random bytes; with an 8-byte repeat every 5,000; with an 'a'
    // every 97) that each make such a group at some of the levels 1 to 6.
    enum Kind { Noise, Repeats, Marked };
    const struct Input {
        Kind kind;
        unsigned seed;
    } inputs[] = {{Noise, 15}, {Noise, 178}, {Repeats, 33}, {Repeats, 34}, {Marked, 96}};
    for (const Input& input : inputs) {
        std::mt19937 random(input.seed);
        Bytes plain(input.kind == Repeats ? 50000 : 25000);
        for (std::uint8_t& b : plain)
            b = std::uint8_t(random());
        if (input.kind == Repeats)
            for (std::size_t at = 5000; at + 8 < plain.size(); at += 5000)
                std::copy(plain.begin(), plain.begin() + 8, plain.begin() + long(at));
        if (input.kind == Marked)
            for (std::size_t at = 0; at < plain.size(); at += 97)
                plain[at] = 'a';
        for (unsigned level = 1; level <= 9; ++level) {
            SCOPED_TRACE(testing::Message() << "input " << int(input.kind) << " seed " << input.seed << " level " << level);
            Collect packed;
            Qor::LZSSCompress encoder;
            ASSERT_TRUE(encoder.InitStreamCompress(packed, level));
            const bool fed = encoder.StreamCompress(plain.data(), unsigned(plain.size()));
            EXPECT_TRUE(encoder.DoneStreamCompress() && fed) << packed.bytes.size() << " bytes received";
            EXPECT_EQ(decompress(packed.bytes, plain.size()), plain);
        }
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
    // Hand-built damage: each stream holds the literal 'x' and then an item
    // the format cannot hold; decoding gives the 'x' and stops there, in one
    // call and in pieces.
    struct Case {
        const char* what;
        Bytes stream;
        Bytes expected;
    };
    const Case cases[] = {
        {"distance 0", {0x15, 0x04, 0, 0, 0, 'x', 0x00, 0x00}, {'x'}},
        {"distance beyond the output", {0x15, 0x04, 0, 0, 0, 'x', 0x02, 0x00}, {'x'}},
        {"window 0, distance 0", {0x01, 0x02, 0, 0, 0, 'x', 0x00}, {'x'}},
        {"window 0, distance beyond the output", {0x01, 0x02, 0, 0, 0, 'x', 0x07}, {'x'}},
        {"match before the first byte", {0x15, 0x01, 0, 0, 0, 0x05, 0x00}, {}},
        {"Huffman symbol past the length table", huffmanStream({'x', 273}), {'x'}},
        {"Huffman distance 0", huffmanStream({'x', 256}, 0), {'x'}},
        {"Huffman distance beyond the output", huffmanStream({'x', 256}, 5), {'x'}},
        {"Huffman stream without its end", huffmanStream({'x', 'y'}), {'x', 'y'}},
        {"level with no table entry", {0x0A, 1, 2, 3}, {}},
        {"window with no table entry", {0x35, 1, 2, 3}, {}},
        {"Huffman level, window with no table entry", {0x39, 1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decompress(c.stream, 100), c.expected) << c.what;
        Collect sink;
        Qor::LZSSCompress decoder;
        ASSERT_TRUE(decoder.InitStreamDecompress(sink));
        for (std::uint8_t b : c.stream)
            decoder.StreamDecompress(&b, 1);
        EXPECT_FALSE(decoder.DoneStreamDecompress()) << c.what;
        EXPECT_EQ(sink.bytes, c.expected) << c.what;
    }

    Collect sink;
    Qor::LZSSCompress decoder;
    ASSERT_TRUE(decoder.InitStreamDecompress(sink));
    const Bytes stream = compress(plain, 9);
    ASSERT_TRUE(decoder.StreamDecompress(stream.data(), unsigned(stream.size() / 2)));
    EXPECT_FALSE(decoder.DoneStreamDecompress());
}

} // namespace

namespace {

class CountedCollect : public Qor::CallBack {
public:
    explicit CountedCollect(Bytes& into, bool& gone) : into(into), gone(gone) {}
    ~CountedCollect() override { gone = true; }
    void Receive(Qor::CompressPiece& piece) override { into.insert(into.end(), piece.data, piece.data + piece.size); }
    Bytes& into;
    bool& gone;
};

TEST(LZSSCompress, InstancesAndReceiversAreCounted)
{
    Qor::Compress* one = Qor::Compress::CreateInstance();
    Qor::Compress* two = Qor::Compress::CreateInstance();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_EQ(one->RefCount(), 1);

    // The stream holds its receiver: the creator may let go of it at once.
    Bytes packed;
    bool gone = false;
    auto* receiver = new CountedCollect(packed, gone);
    ASSERT_TRUE(one->InitStreamCompress(*receiver, 9));
    receiver->Release();
    EXPECT_FALSE(gone);
    const Bytes plain = mixed(30000, 21);
    ASSERT_TRUE(one->StreamCompress(plain.data(), unsigned(plain.size())));
    ASSERT_TRUE(one->DoneStreamCompress());
    EXPECT_TRUE(gone);
    EXPECT_EQ(decompress(packed, plain.size()), plain);

    // One instance's stream does not disturb another's one-shot call.
    Bytes out(plain.size() + 64);
    const unsigned n = two->CompressBuffer(out.data(), unsigned(out.size()), plain.data(), unsigned(plain.size()), 5);
    out.resize(n);
    EXPECT_EQ(decompress(out, plain.size()), plain);
    EXPECT_TRUE(one->Release());
    EXPECT_TRUE(two->Release());
}

} // namespace
