// Cutting one record out of a container's bytes, checked against the bytes
// that are there before anything of it is used.
#include "content/BinaryTagFile.h"

#include <cstring>

bool ReadBinaryTagRecord(const unsigned char* p, const unsigned char* end, BinaryTagRecord& out)
{
    // The rest field and the name length.
    if (p >= end || std::size_t(end - p) < 5)
        return false;
    const std::uint32_t rest = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    const unsigned nameLength = p[4];
    // The rest covers the name length byte, the name and the type byte.
    if (rest > std::size_t(end - p) - 4 || rest < nameLength + 2u)
        return false;
    const char* name = reinterpret_cast<const char*>(p + 5);
    const void* nul = std::memchr(name, 0, nameLength);
    out.name = std::string_view(name, nul ? std::size_t(static_cast<const char*>(nul) - name) : nameLength);
    out.type = p[5 + nameLength];
    out.payload = p + 6 + nameLength;
    out.payloadSize = rest - nameLength - 2;
    out.next = p + 4 + rest;
    return true;
}
