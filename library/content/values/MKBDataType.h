// The data type of a tag: what its data bytes mean. Stored files carry these
// codes, so the numbers are fixed.
#pragma once

#include <cstdint>

namespace dapplex {

using MKBDataType = std::uint32_t;

enum : MKBDataType {
    kMKBEmpty = 0,      // present without a value; no bytes
    kMKBContainer = 1,  // named children; no bytes
    kMKBRaw = 2,        // any bytes
    kMKBFloat = 3,      // little-endian 32-bit floats, 4 bytes each
    kMKBText = 4,       // 8-bit text and one NUL; the empty text has no bytes
    kMKBBinaryText = 5, // text of the binary form, written like kMKBText
    kMKBInt = 6,        // little-endian signed 32-bit values, 4 bytes each
    kMKBKUID = 7,       // the 8-byte packed KUID
};

} // namespace dapplex
