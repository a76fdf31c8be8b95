// The keyed hash of the tables that texts from outside fill: the pooled
// strings and the names of a tag file being read. It is SipHash-1-3 under a
// key of 128 bits drawn once per process from the system's source, made to
// withstand texts chosen to collide by someone who does not know the key: a
// hash fixed in the code lets a file be made whose texts all take one place
// of a table, and a table read in such an order costs time quadratic in the
// texts. Every byte goes through the key, eight bytes a step.
#pragma once

#include <cstdint>
#include <cstring>

namespace Qor {

struct TextHashKey {
    std::uint64_t k0 = 0, k1 = 0;
};

// The process's key, drawn at its first use.
const TextHashKey& TheTextHashKey();

// The hash of `length` bytes at `text`. The low `ignoredLastBits` bits (0
// to 8) of the last byte take no part, for a table that places texts which
// differ only there side by side itself.
[[gnu::always_inline]] inline std::uint64_t KeyedTextHash(const char* text, std::uint32_t length, unsigned ignoredLastBits = 0)
{
    const TextHashKey& key = TheTextHashKey();
    std::uint64_t v0 = key.k0 ^ 0x736F6D6570736575ull, v1 = key.k1 ^ 0x646F72616E646F6Dull;
    std::uint64_t v2 = key.k0 ^ 0x6C7967656E657261ull, v3 = key.k1 ^ 0x7465646279746573ull;
    const auto rotl = [](std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); };
    auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    auto absorb = [&](std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    };
    const std::uint64_t ignored = (std::uint64_t(1) << ignoredLastBits) - 1;
    std::uint32_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + at, 8);
        if (at + 8 == length)
            word &= ~(ignored << 56);
        absorb(word);
    }
    std::uint64_t last = std::uint64_t(length) << 56;
    if (const std::uint32_t rest = length - at; rest > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + at, rest);
        last |= word & ~(ignored << (8 * (rest - 1)));
    }
    absorb(last);
    v2 ^= 0xFF;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace Qor
