// The built-in cipher. Its initial tables are checked by running the
// published standard cipher over them against the standard's published
// vectors; its own key schedule, round function and last partial block are
// held to golden vectors worked out independently of this code, for every
// length of a last partial block.
#include "Qor/Tarvik/cipher/BFEncrypt.h"
#include "library/Tarvik/ByteValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tarvik_test::Bytes;

// Reads two hex digits at a time. A trailing odd digit is dropped, and std::stoi throws on
// anything that is not hex.
Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    // Upper-case digits match the golden strings, which are written in capitals.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The terminating zero is not part of the bytes.
Bytes BytesOf(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// The standard cipher (big-endian key words cycled over the P-array, all S
// entries rewritten, its own round function), over the library's tables.
class StandardCipher {
public:
    // The key must not be empty, since its bytes are cycled with a modulo of key.size(). Four key
    // bytes are packed high byte first into each of the 18 words.
    explicit StandardCipher(const Bytes& key)
    {
        for (unsigned i = 0; i < 18; ++i)
            p[i] = Qor::BFTables::InitialP[i];
        for (unsigned b = 0; b < 4; ++b)
            for (unsigned i = 0; i < 256; ++i)
                s[b][i] = Qor::BFTables::InitialS[b][i];
        std::size_t at = 0;
        for (unsigned i = 0; i < 18; ++i) {
            std::uint32_t word = 0;
            for (int k = 0; k < 4; ++k)
                word = word << 8 | key[at++ % key.size()];
            p[i] ^= word;
        }
        // Starting from an all-zero block, each encryption's output replaces the next pair of
        // entries. Later encryptions therefore use the tables already rewritten: 9 calls cover P
        // and 512 cover the four S tables.
        std::uint32_t l = 0, r = 0;
        for (unsigned i = 0; i < 18; i += 2) {
            Encrypt(l, r);
            p[i] = l;
            p[i + 1] = r;
        }
        for (unsigned b = 0; b < 4; ++b)
            for (unsigned i = 0; i < 256; i += 2) {
                Encrypt(l, r);
                s[b][i] = l;
                s[b][i + 1] = r;
            }
    }
    // There are sixteen rounds, each mixing the left half through the four S tables into the right
    // half. The swap after the last round is undone before the final two P entries are applied.
    void Encrypt(std::uint32_t& l, std::uint32_t& r) const
    {
        for (unsigned i = 0; i < 16; ++i) {
            l ^= p[i];
            r ^= ((s[0][l >> 24] + s[1][(l >> 16) & 255]) ^ s[2][(l >> 8) & 255]) + s[3][l & 255];
            std::swap(l, r);
        }
        std::swap(l, r);
        r ^= p[16];
        l ^= p[17];
    }

private:
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

TEST(BFEncrypt, InitialTablesGiveTheStandardsPublishedVectors)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Case& c : cases) {
        const StandardCipher cipher(FromHex(c.key));
        const Bytes plain = FromHex(c.plain);
        // Plain bytes are packed high byte first into the two halves. The result is then printed
        // the same way, so it can be compared with the vector text.
        std::uint32_t l = std::uint32_t(plain[0]) << 24 | plain[1] << 16 | plain[2] << 8 | plain[3];
        std::uint32_t r = std::uint32_t(plain[4]) << 24 | plain[5] << 16 | plain[6] << 8 | plain[7];
        cipher.Encrypt(l, r);
        char text[17];
        std::snprintf(text, sizeof text, "%08X%08X", l, r);
        EXPECT_EQ(std::string(text), c.cipher) << c.key;
    }
    // These pin the first and last table entries, so a shift or truncation of either table also
    // fails.
    EXPECT_EQ(Qor::BFTables::InitialP[0], 0x243F6A88u);
    EXPECT_EQ(Qor::BFTables::InitialS[3][255], 0x3AC372E6u);
}

// data is taken by value, so the caller's bytes stay as they were. The OK check runs on every use.
Bytes Encrypted(Qor::BFEncrypt& cipher, Bytes data)
{
    EXPECT_EQ(cipher.EncryptBuffer(data.data(), unsigned(data.size())), Qor::Encrypt::OK);
    return data;
}

TEST(BFEncrypt, GoldenVectorsForEveryLengthOfALastPartialBlock)
{
    // Entry size - 8 holds the expected ciphertext for the first size bytes of the plain sequence.
    // That covers 8 through 24 bytes, one full block up to three.
    const char* golden[] = {
        "F6233E422AF6EB10", "F67AB5CC6D6A62BC08", "F6238112C4E8E7B7B3CD", "F6233E8E1104F4510FD908",
        "F6233E42C916BFDB09803BF9", "F6233E422AA3D1B5BC763ECD69", "F6233E422AF635979A6FD3B65D7A",
        "F6233E422AF6EBC3909F25AA0A210F", "F6233E422AF6EB10743D12A966B42982",
        "F6233E422AF6EB1074625AD72B6CDCC7FE", "F6233E422AF6EB10743D7EF10E25BB325B8A",
        "F6233E422AF6EB10743D12CA7BE9948A0A7CD8", "F6233E422AF6EB10743D12A96013F5CC73696C22",
        "F6233E422AF6EB10743D12A966A1195E4F927BF3DD", "F6233E422AF6EB10743D12A966B418904BD121E33E05",
        "F6233E422AF6EB10743D12A966B4294153F1EA0ECE627C", "F6233E422AF6EB10743D12A966B42982302270736DADB382",
    };
    Qor::BFEncrypt cipher;
    const Bytes key = BytesOf("plug-in cipher");
    ASSERT_EQ(cipher.SetKey(key.data(), unsigned(key.size())), Qor::Encrypt::OK);
    Bytes plain;
    for (unsigned char c = 0x30; c < 0x30 + 24; ++c)
        plain.push_back(c);
    for (unsigned size = 8; size <= 24; ++size) {
        const Bytes piece(plain.begin(), plain.begin() + size);
        Bytes data = Encrypted(cipher, piece);
        EXPECT_EQ(ToHex(data), golden[size - 8]) << size;
        // Decryption runs in place on the ciphertext and must restore the exact prefix for every
        // size.
        ASSERT_EQ(cipher.DecryptBuffer(data.data(), size), Qor::Encrypt::OK);
        EXPECT_EQ(data, piece) << size;
    }
}

TEST(BFEncrypt, KeyScheduleGoldenVectorsAndItsKeyBuffer)
{
    Bytes ramp20, ramp56, ramp57, spread256;
    for (int i = 1; i <= 20; ++i)
        ramp20.push_back(static_cast<unsigned char>(i));
    for (int i = 100; i < 156; ++i)
        ramp56.push_back(static_cast<unsigned char>(i));
    for (int i = 0; i < 57; ++i)
        ramp57.push_back(static_cast<unsigned char>(i));
    for (int i = 0; i < 256; ++i)
        spread256.push_back(static_cast<unsigned char>(i * 7));
    // The key lengths cover the smallest key (1), keys shorter and longer than the 56-byte buffer
    // (20, 57), exactly 56, and the largest accepted key (256).
    const struct {
        Bytes key;
        const char* cipher;
    } cases[] = {
        {{0x5A}, "4B42857EF4DFBE7A4AE77908ADE86E6C"},
        {ramp20, "6692A7696C906055D432C890340B083F"},
        {ramp56, "4550AD45DA3F21EDE35F8B0BD7312C07"},
        {ramp57, "19B29BB03A30C6A783960E4CA4157AF1"},
        {spread256, "8841A8FFB6E76D1E8E4CBFC00C9D823E"},
    };
    const Bytes plain = BytesOf("ZeroOneTwoThree!");
    for (const auto& c : cases) {
        Qor::BFEncrypt cipher;
        ASSERT_EQ(cipher.SetKey(c.key.data(), unsigned(c.key.size())), Qor::Encrypt::OK);
        EXPECT_EQ(ToHex(Encrypted(cipher, plain)), c.cipher) << c.key.size();
    }

    // Whatever reaches the 56-byte buffer decides the cipher.
    auto same = [&](const Bytes& a, const Bytes& b) {
        Qor::BFEncrypt x, y;
        x.SetKey(a.data(), unsigned(a.size()));
        y.SetKey(b.data(), unsigned(b.size()));
        return Encrypted(x, plain) == Encrypted(y, plain);
    };
    Bytes long120 = ramp56;
    for (int i = 0; i < 64; ++i)
        long120.push_back(static_cast<unsigned char>(0xEE));
    // The comparisons show how the key fills the 56-byte buffer. Bytes past 56 are ignored, and a
    // shorter key is repeated to fill it. For example, 20 + 20 + 16 bytes of ramp20 act exactly
    // like ramp20. Keys whose first 56 bytes differ give different ciphers.
    EXPECT_TRUE(same(ramp56, long120));
    EXPECT_TRUE(same({0x5A}, Bytes(56, 0x5A)));
    Bytes twice20 = ramp20;
    twice20.insert(twice20.end(), ramp20.begin(), ramp20.end());
    twice20.insert(twice20.end(), ramp20.begin(), ramp20.begin() + 16);
    EXPECT_TRUE(same(ramp20, twice20));
    EXPECT_FALSE(same(ramp56, ramp57));
}

// The cipher is used unkeyed here. The expectation depends only on whatever key it starts with.
TEST(BFEncrypt, ATwelveByteBufferEncryptsItsMiddleTwice)
{
    Qor::BFEncrypt cipher;
    Bytes data = BytesOf("abcdefghijkl");
    Bytes expected = data;
    auto block = [&](unsigned char* at) {
        auto word = [](unsigned char* w) {
            // Words are read low byte first, unlike the standard cipher above.
            return std::uint32_t(w[0]) | std::uint32_t(w[1]) << 8 | std::uint32_t(w[2]) << 16 | std::uint32_t(w[3]) << 24;
        };
        std::uint32_t l = word(at), r = word(at + 4);
        cipher.EncryptBlock(l, r);
        for (int i = 0; i < 4; ++i) {
            at[i] = static_cast<unsigned char>(l >> (8 * i));
            at[4 + i] = static_cast<unsigned char>(r >> (8 * i));
        }
    };
    // Encrypting bytes 0 to 7 and then bytes 4 to 11 models the short tail. The last partial block
    // is handled as the final 8 bytes, overlapping the block before it, so the middle four bytes
    // are encrypted twice.
    block(expected.data());
    block(expected.data() + 4);
    EXPECT_EQ(Encrypted(cipher, data), expected);
}

TEST(BFEncrypt, RoundTripsEveryKeyLengthAndSize)
{
    Bytes plain;
    for (int i = 0; i < 40; ++i)
        plain.push_back(static_cast<unsigned char>(i * 37 + 11));
    Bytes key;
    for (unsigned length = 1; length <= 256; ++length) {
        // The key grows by one byte per pass, so every length from 1 to 256 is keyed. length % 33
        // + 8 spans 8 to 40 bytes, which fits the 40-byte plain buffer.
        key.push_back(static_cast<unsigned char>(length * 13));
        Qor::BFEncrypt cipher;
        ASSERT_EQ(cipher.SetKey(key.data(), length), Qor::Encrypt::OK);
        for (unsigned size : {8u, 9u, 15u, 16u, 17u, length % 33 + 8}) {
            Bytes data(plain.begin(), plain.begin() + size);
            ASSERT_EQ(cipher.EncryptBuffer(data.data(), size), Qor::Encrypt::OK);
            // The check that the data changed catches an encryption that does nothing.
            EXPECT_NE(data, Bytes(plain.begin(), plain.begin() + size));
            ASSERT_EQ(cipher.DecryptBuffer(data.data(), size), Qor::Encrypt::OK);
            EXPECT_EQ(data, Bytes(plain.begin(), plain.begin() + size)) << length << " " << size;
        }
    }
}

TEST(BFEncrypt, RefusalsChangeNothing)
{
    Qor::BFEncrypt cipher;
    const Bytes key = BytesOf("first key");
    ASSERT_EQ(cipher.SetKey(key.data(), unsigned(key.size())), Qor::Encrypt::OK);
    const Bytes plain = BytesOf("sixteen bytes!!!");
    const Bytes before = Encrypted(cipher, plain);

    const Bytes tooLong(257, 1);
    // None of the refused calls may replace the first key, which the identical ciphertext
    // afterwards proves.
    EXPECT_EQ(cipher.SetKey(nullptr, 8), Qor::Encrypt::INVALID_PARAMETERS);
    EXPECT_EQ(cipher.SetKey(key.data(), 0), Qor::Encrypt::KEY_TOO_SHORT);
    EXPECT_EQ(cipher.SetKey(tooLong.data(), 257), Qor::Encrypt::KEY_TOO_LONG);
    EXPECT_EQ(Encrypted(cipher, plain), before);

    for (unsigned size = 0; size < 8; ++size) {
        Bytes data = BytesOf("1234567");
        // Buffers of 0 to 7 bytes are refused in both directions and left untouched.
        EXPECT_EQ(cipher.EncryptBuffer(data.data(), size), Qor::Encrypt::BUFFER_TOO_SMALL);
        EXPECT_EQ(cipher.DecryptBuffer(data.data(), size), Qor::Encrypt::BUFFER_TOO_SMALL);
        EXPECT_EQ(data, BytesOf("1234567"));
    }
    EXPECT_EQ(cipher.EncryptBuffer(nullptr, 16), Qor::Encrypt::INVALID_PARAMETERS);
    EXPECT_EQ(Qor::Encrypt::Result(Qor::Encrypt::BUFFER_TOO_LARGE).Text(), std::string("Buffer is too lagre"));

    Qor::Encrypt::Info info{};
    EXPECT_EQ(cipher.GetInfo(info), Qor::Encrypt::OK);
    EXPECT_EQ(info.minKeyLength, 1u);
    EXPECT_EQ(info.maxKeyLength, 256u);
    EXPECT_EQ(info.blockSize, 8u);
    EXPECT_EQ(info.largestBuffer, 0xFFFFFFFFu);
    EXPECT_EQ(info.defaultKeyLength, 64u);
    // RoundSize rounds up to a whole number of 8-byte blocks. For example, 9 becomes 16, and 0
    // stays 0.
    EXPECT_EQ(cipher.RoundSize(0), 0u);
    EXPECT_EQ(cipher.RoundSize(8), 8u);
    EXPECT_EQ(cipher.RoundSize(9), 16u);
}

TEST(BFEncrypt, TheDefaultFormIsKeyedWithTheDefaultKeysFirst56Bytes)
{
    // Each call returns its own instance, so keying the second cannot affect the first. Both are
    // freed with Release.
    Qor::Encrypt* first = Qor::Encrypt::CreateInstance();
    Qor::Encrypt* second = Qor::Encrypt::CreateInstance();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    Qor::BFEncrypt keyed;
    keyed.SetKey(Qor::BFEncrypt::DefaultKey(), 56);
    Bytes a = BytesOf("default key data"), b = a, c = a;
    first->EncryptBuffer(a.data(), 16);
    const Bytes keyedOut = Encrypted(keyed, b);
    // A fresh instance encrypts exactly as one keyed with the first 56 bytes of the default key.
    EXPECT_EQ(a, keyedOut);
    const Bytes other = BytesOf("another key");
    second->SetKey(other.data(), unsigned(other.size()));
    second->EncryptBuffer(c.data(), 16);
    EXPECT_NE(c, a);
    first->Release();
    second->Release();
}

} // namespace
