// The table-driven CRC-32 of Qor::Crc. The 256-entry table is computed at
// compile time, so the sum needs no initialisation at load and is safe to
// use from static initialisers of other files.
#include "Qor/Tarvik/packing/Crc.h"

#include <array>
#include <cstdint>

namespace Qor {

namespace {

constexpr std::uint32_t kGenerator = 0x04C11DB7u;

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ kGenerator : r << 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

} // namespace

unsigned long Crc::Calc(const void* data, unsigned long length, unsigned long previous)
{
    if (length == 0 || !data)
        return previous;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t r = ~static_cast<std::uint32_t>(previous);
    for (unsigned long i = 0; i < length; ++i)
        r = kTable[((r >> 24) ^ p[i]) & 0xFFu] ^ (r << 8);
    return static_cast<unsigned long>(~r);
}

} // namespace Qor
