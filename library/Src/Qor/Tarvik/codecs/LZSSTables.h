// The fixed tables of the LZSS stream format, shared by its encoder and
// decoder: the three windows, the nine packing levels, and the sixteen length
// codes of the Huffman levels. Changing any value changes the stream.
#pragma once

#include <cstdint>

namespace Qor::LZSSTables {

struct Window {
    unsigned offsetBits;
    unsigned distanceCodes;   // Huffman levels
    unsigned rawDistanceBits; // Huffman levels
};
inline constexpr Window Windows[3] = {{8, 16, 4}, {12, 64, 6}, {14, 64, 8}};

struct Level {
    unsigned window;
    unsigned niceLength;
    bool huffman;
};
// Index = level; level 0 stores and has no entry of its own.
inline constexpr Level Levels[10] = {{0, 0, false}, {1, 8, false},  {1, 16, false}, {1, 32, false}, {2, 64, false},
                                     {2, 128, false}, {2, 256, false}, {2, 64, true},  {2, 128, true}, {2, 256, true}};

// Length v = L - 3 is coded as the code k with LengthBase[k] <= v <
// LengthBase[k + 1], followed by v - LengthBase[k] in LengthExtraBits[k] bits.
inline constexpr unsigned LengthCodes = 16;
inline constexpr std::uint16_t LengthBase[LengthCodes] = {0, 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129};
inline constexpr std::uint8_t LengthExtraBits[LengthCodes] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 7};

inline constexpr unsigned LiteralSymbols = 256 + 17; // literals, length codes, end
inline constexpr unsigned FirstLengthSymbol = 256;
inline constexpr unsigned EndSymbol = 272;

inline constexpr unsigned LengthCodeOf(unsigned v)
{
    unsigned k = LengthCodes - 1;
    while (LengthBase[k] > v)
        --k;
    return k;
}

} // namespace Qor::LZSSTables
