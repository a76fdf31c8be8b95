// The rules of Qor::BFEncrypt: key schedule, round function, blocks and the
// last partial block of a buffer. Blocks are read and written as two
// little-endian words whatever the host's byte order.
#include "Qor/Tarvik/cipher/BFEncrypt.h"

#include <cstring>

namespace Qor {

namespace {

std::uint32_t LoadWord(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

void StoreWord(unsigned char* at, std::uint32_t word)
{
    at[0] = static_cast<unsigned char>(word);
    at[1] = static_cast<unsigned char>(word >> 8);
    at[2] = static_cast<unsigned char>(word >> 16);
    at[3] = static_cast<unsigned char>(word >> 24);
}

} // namespace

BFEncrypt::BFEncrypt()
{
    SetKey(DefaultKey(), DefaultKeyLength);
}

BFEncrypt::~BFEncrypt() = default;

Encrypt::Result BFEncrypt::GetInfo(Info& info)
{
    info = {1, MaxKeyLength, BlockSize, 0xFFFFFFFFu, DefaultKeyLength};
    return OK;
}

Encrypt::Result BFEncrypt::SetKey(const void* key, unsigned length)
{
    if (!key)
        return INVALID_PARAMETERS;
    if (length == 0)
        return KEY_TOO_SHORT;
    if (length > MaxKeyLength)
        return KEY_TOO_LONG;

    // The key repeated whole, then the start of one more copy, up to 56
    // bytes; a longer key is cut.
    unsigned char buffer[KeyBufferSize];
    const auto* bytes = static_cast<const unsigned char*>(key);
    for (unsigned i = 0; i < KeyBufferSize; ++i)
        buffer[i] = bytes[i % length];
    std::uint32_t words[KeyBufferSize / 4];
    for (unsigned i = 0; i < KeyBufferSize / 4; ++i)
        words[i] = LoadWord(buffer + 4 * i);

    std::memcpy(p, BFTables::InitialP, sizeof p);
    std::memcpy(s, BFTables::InitialS, sizeof s);
    for (unsigned i = 0; i < BFTables::PWords; ++i)
        p[i] ^= words[i % (KeyBufferSize / 4)];

    std::uint32_t left = 0, right = 0;
    for (unsigned j = 0; j < BFTables::PWords / 2; ++j) {
        EncryptBlock(left, right);
        p[2 * j] = left;
        p[2 * j + 1] = right;
    }
    // Only entry 0 of the first two boxes and entry 1 of the last two are
    // rewritten, each 256 times over.
    for (unsigned k = 0; k < 256; ++k) {
        EncryptBlock(left, right);
        s[0][0] = left;
        s[1][0] = right;
        EncryptBlock(left, right);
        s[2][1] = left;
        s[3][1] = right;
    }
    return OK;
}

unsigned BFEncrypt::RoundSize(unsigned size)
{
    const unsigned rest = size % BlockSize;
    return rest ? size + (BlockSize - rest) : size;
}

Encrypt::Result BFEncrypt::EncryptBuffer(void* buffer, unsigned size)
{
    if (!buffer)
        return INVALID_PARAMETERS;
    if (size < BlockSize)
        return BUFFER_TOO_SMALL;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const unsigned whole = size - size % BlockSize;
    for (unsigned at = 0; at < whole; at += BlockSize)
        EncryptAt(bytes + at);
    // The tail shares bytes with the last whole block, which is thereby
    // encrypted twice; decryption undoes the tail first.
    if (whole != size)
        EncryptAt(bytes + size - BlockSize);
    return OK;
}

Encrypt::Result BFEncrypt::DecryptBuffer(void* buffer, unsigned size)
{
    if (!buffer)
        return INVALID_PARAMETERS;
    if (size < BlockSize)
        return BUFFER_TOO_SMALL;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const unsigned whole = size - size % BlockSize;
    if (whole != size)
        DecryptAt(bytes + size - BlockSize);
    for (unsigned at = 0; at < whole; at += BlockSize)
        DecryptAt(bytes + at);
    return OK;
}

std::uint32_t BFEncrypt::Round(std::uint32_t x) const
{
    std::uint32_t t = (s[1][(x >> 8) & 0xFF] & 1u) + s[0][x & 0xFF];
    t ^= 0x20u;
    t = t + (s[3][x >> 24] & 1u) + s[2][(x >> 16) & 0xFF];
    return t ^ 0x20u;
}

void BFEncrypt::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    for (unsigned i = 0; i < 16; ++i) {
        l ^= p[i];
        r ^= Round(l);
        const std::uint32_t swap = l;
        l = r;
        r = swap;
    }
    // Undo the last swap.
    const std::uint32_t swap = l;
    l = r;
    r = swap;
    r ^= p[16];
    l ^= p[17];
    left = l;
    right = r;
}

void BFEncrypt::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    // Undo the output whitening, then the swap that encryption undid.
    std::uint32_t l = right ^ p[16], r = left ^ p[17];
    for (int i = 15; i >= 0; --i) {
        // Each round starts with the swap that ended it on the way in.
        const std::uint32_t swap = l;
        l = r;
        r = swap;
        r ^= Round(l);
        l ^= p[i];
    }
    left = l;
    right = r;
}

void BFEncrypt::EncryptAt(unsigned char* block) const
{
    std::uint32_t left = LoadWord(block), right = LoadWord(block + 4);
    EncryptBlock(left, right);
    StoreWord(block, left);
    StoreWord(block + 4, right);
}

void BFEncrypt::DecryptAt(unsigned char* block) const
{
    std::uint32_t left = LoadWord(block), right = LoadWord(block + 4);
    DecryptBlock(left, right);
    StoreWord(block, left);
    StoreWord(block + 4, right);
}

} // namespace Qor
