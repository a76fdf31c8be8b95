// Qor::Crc, the CRC-32 that archives store for their members: generator
// 0x04C11DB7 processed most significant bit first, no bit reflection, the
// register started from the complement of the previous sum and complemented
// at the end. Because of that pre- and post-complement a sum can be carried
// across pieces: Calc(b, Calc(a, 0)) equals the sum of a followed by b.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API Crc {
public:
    // The sum of `length` bytes at `data` continued from `previous` (0 starts
    // a new sum). A length of 0 answers `previous` unchanged. Only the low
    // 32 bits of `previous` take part; the answer always fits 32 bits.
    static unsigned long Calc(const void* data, unsigned long length, unsigned long previous);
};

} // namespace Qor
