// Qor::UId, a 128-bit identifier (the ids of plug-in types and groups):
// data1 (32 bits), data2 and data3 (16 bits each) and 8 bytes. The null id is
// all zeros. Its text form is "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X";
// serialised it is 16 little-endian bytes, data1, data2, data3, data4.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/text/PString.h"

#include <cstdint>

namespace Qor {

class DynamicBuffer;

class QOR_API UId {
public:
    UId() = default;
    // The null id; the argument is ignored.
    explicit UId(int) {}
    UId(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3) : data1(d1), data2(d2), data3(d3) {}
    UId(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const unsigned char* d4);
    // Parses the text form. A character that is not a hexadecimal digit
    // ends the number it belongs to; a short text reads as if padded with
    // NULs.
    explicit UId(const char* text);

    void Zero() { *this = UId(); }
    PString GetString() const;
    // The exclusive or of the id's four 32-bit words.
    std::uint32_t GetHashID() const;
    // A new random id from the host's random source (or, failing that, the
    // process's id generator).
    void SetRnd();

    bool operator==(const UId& o) const;
    bool operator!=(const UId& o) const { return !(*this == o); }
    bool operator<(const UId& o) const;
    bool operator>(const UId& o) const { return o < *this; }
    bool operator<=(const UId& o) const { return !(*this > o); }
    bool operator>=(const UId& o) const { return !(*this < o); }
    explicit operator bool() const { return *this != UId(); }
    bool operator!() const { return *this == UId(); }

    // 16 bytes; Read takes nothing unless all 16 are there.
    bool Write(DynamicBuffer& out) const;
    bool Read(DynamicBuffer& in);

    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    unsigned char data4[8] = {};
};

QOR_API extern const UId UIdNull;

} // namespace Qor
