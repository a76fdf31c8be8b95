// Qor::BFEncrypt, the library's built-in cipher: a 16-round Feistel network
// on 8-byte blocks with an 18-word P-array and four 256-word S-boxes that
// start from the fixed tables of BFTables.h. Its key schedule (a 56-byte key
// buffer read as little-endian words, and only two entries of each S-box
// rewritten), its round function (two box values cut to their lowest bit, two
// XORs with 0x20) and its last partial block (the last 8 bytes of the buffer
// encrypted once more) are part of the stored format: data encrypted by it
// decrypts only by the same rules, so none of them may change.
//
// Blocks are taken alone (electronic codebook, no chaining), and the weakened
// round function leaves little of the cipher's strength. It keeps data
// readable by the programs that share the format and out of plain sight; it
// does not protect anything from someone who wants to read it.
//
// A buffer of any size from 8 bytes up round-trips in place without padding.
#pragma once

#include "Qor/Tarvik/cipher/BFTables.h"
#include "Qor/Tarvik/cipher/Encrypt.h"

#include <cstdint>

namespace Qor {

class QOR_API BFEncrypt : public Encrypt {
public:
    static constexpr unsigned BlockSize = 8;
    static constexpr unsigned MaxKeyLength = 256;
    // Key bytes past this many have no effect.
    static constexpr unsigned KeyBufferSize = 56;
    static constexpr unsigned DefaultKeyLength = 64;

    // Keyed with DefaultKey().
    BFEncrypt();
    ~BFEncrypt() override;

    Result GetInfo(Info& info) override;
    Result SetKey(const void* key, unsigned length) override;
    unsigned RoundSize(unsigned size) override;
    Result EncryptBuffer(void* buffer, unsigned size) override;
    Result DecryptBuffer(void* buffer, unsigned size) override;

    // The default key, DefaultKeyLength bytes: a setting of the build (see
    // the library's CMakeLists.txt), the same wherever data encrypted with it
    // is to be read.
    static const unsigned char* DefaultKey();

    // One block (L, R), as the buffer operations use it.
    void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
    void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;

private:
    std::uint32_t Round(std::uint32_t x) const;
    void EncryptAt(unsigned char* block) const;
    void DecryptAt(unsigned char* block) const;

    std::uint32_t p[BFTables::PWords];
    std::uint32_t s[BFTables::Boxes][BFTables::BoxWords];
};

} // namespace Qor
