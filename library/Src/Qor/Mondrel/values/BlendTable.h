// Qor::BlendTable, the products of two 8-bit fractions: the entry of row i,
// column j is i/255 times j/255 expressed again in 0 to 255, that is
// (i * j + 127) / 255 with integer division, i * j / 255 rounded to the
// nearest whole number. The bitmap code multiplies a colour channel by an
// alpha value through it: row alpha, column channel value.
//
// Invariants:
// - 256 rows of 256 bytes, row after row, in storage aligned to 256 bytes,
//   so row i starts at Table() + i * 256 and the entry of row i, column j
//   is Table()[i * 256 + j];
// - the table is symmetric;
// - it is made by constant initialisation, so it is complete before the
//   library's first caller runs and never changes afterwards.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstdint>

namespace Qor {

class QOR_API BlendTable {
public:
    static constexpr int kSide = 256;

    // The start of the table, 256-byte aligned.
    static const std::uint8_t* Table() { return table; }
    // The 256 products of alpha with every channel value.
    static const std::uint8_t* Row(std::uint8_t alpha) { return table + alpha * kSide; }
    static std::uint8_t Get(std::uint8_t alpha, std::uint8_t value) { return table[alpha * kSide + value]; }

private:
    // The process-wide pointer to the table's start.
    static const std::uint8_t* const table;
};

} // namespace Qor
