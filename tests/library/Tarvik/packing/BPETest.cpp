// The byte-pair packer's exact stream, its "stored as is" answer, and an
// unpacker that refuses damaged streams instead of reading or writing past the
// areas it is given.
#include "Qor/Tarvik/packing/BPE.h"
#include "library/Tarvik/ByteValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarvik_test::Bytes;

Bytes pack(const Bytes& plain)
{
    Bytes out(plain.size());
    unsigned long n = Qor::BPE::Comp(out.data(), plain.data(), plain.size());
    out.resize(n);
    return out;
}

Bytes unpack(const Bytes& packed, std::size_t room)
{
    Bytes out(room);
    unsigned long n = Qor::BPE::Decomp(out.data(), out.size(), packed.data(), packed.size());
    EXPECT_NE(n, Qor::BPE::Damaged);
    out.resize(n == Qor::BPE::Damaged ? 0 : n);
    return out;
}

TEST(BPE, PacksSixtyFourLettersIntoTheKnownStream)
{
    const Bytes expected = {0xFE, 0xFA, 0x04, 0xFB, 0xFB, 0xFC, 0xFC, 0xFD, 0xFD,
                            0xFE, 0xFE, 0x61, 0x61, 0x80, 0x00, 0x02, 0xFA, 0xFA};
    const Bytes plain(64, 'a');
    EXPECT_EQ(pack(plain), expected);
    EXPECT_EQ(unpack(expected, 64), plain);
}

TEST(BPE, StoresWhatPackingCannotShrink)
{
    Bytes ascending(256);
    for (int i = 0; i < 256; ++i)
        ascending[i] = std::uint8_t(i);
    EXPECT_EQ(pack(ascending), ascending);

    const Bytes three = {7, 7, 7};
    EXPECT_EQ(pack(three), three);

    EXPECT_EQ(Qor::BPE::Comp(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(Qor::BPE::Decomp(nullptr, 0, nullptr, 0), 0u);
}

TEST(BPE, RoundTripsAcrossManyPackedBlocks)
{
    std::mt19937 random(4);
    Bytes text;
    const char* words[] = {"kuid ", "config ", "train ", "bogey ", "livery ", "\r\n"};
    while (text.size() < 16384) {
        const char* w = words[random() % 6];
        text.insert(text.end(), w, w + std::char_traits<char>::length(w));
    }
    text.resize(16384);
    Bytes wide(16384); // more than 210 distinct values: blocks end early
    for (auto& b : wide)
        b = std::uint8_t(random() % 4 == 0 ? random() : 'x');
    const Bytes zeros(16384, 0);

    for (const Bytes* plain : {&std::as_const(text), &std::as_const(wide), &zeros}) {
        Bytes packed = pack(*plain);
        ASSERT_LT(packed.size(), plain->size());
        EXPECT_EQ(unpack(packed, plain->size()), *plain);
    }
    EXPECT_LT(pack(zeros).size(), zeros.size() / 64);
}

TEST(BPE, NeverUsesTwoHundredFiftyFiveAsAPairCode)
{
    // 200 values in a repeating cycle: every neighbour pair repeats, so the
    // packer uses up the free values 200..254 and must then stop rather than
    // take 255. No 255 is in the input, so none may appear in the stream.
    Bytes plain(2048);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = std::uint8_t(i % 200);
    Bytes packed = pack(plain);
    ASSERT_LT(packed.size(), plain.size());
    for (std::uint8_t b : packed)
        ASSERT_NE(b, 0xFF);
    EXPECT_EQ(unpack(packed, plain.size()), plain);
}

TEST(BPE, RefusesDamagedStreams)
{
    const Bytes good = {0xFE, 0xFA, 0x04, 0xFB, 0xFB, 0xFC, 0xFC, 0xFD, 0xFD,
                        0xFE, 0xFE, 0x61, 0x61, 0x80, 0x00, 0x02, 0xFA, 0xFA};
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t room;
    };
    // Value 1 stands for (2, 2) and value 2 for (1, 1): the expansion of 1
    // never ends and would grow without limit.
    const Bytes selfLoop = {0x80, 0x01, 2, 2, 1, 1, 0xFE, 0xFD, 0x00, 0x01, 0x01};
    const Case cases[] = {
        {"table cut short", Bytes(good.begin(), good.begin() + 6), 64},
        {"table without its count", Bytes(good.begin(), good.begin() + 14), 64},
        {"count past the input", Bytes(good.begin(), good.end() - 1), 64},
        {"literal run past value 255", {0xFE, 0xFE, 0x83, 0x00, 0x00}, 64},
        {"pair run past value 255", {0xFE, 0xFE, 0x05, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 0x00, 0x00}, 64},
        {"expansion beyond the output area", good, 63},
        {"pair that contains itself", selfLoop, 1 << 20},
    };
    for (const Case& c : cases) {
        Bytes out(c.room);
        EXPECT_EQ(Qor::BPE::Decomp(out.data(), out.size(), c.stream.data(), c.stream.size()), Qor::BPE::Damaged)
            << c.what;
    }
}

} // namespace
