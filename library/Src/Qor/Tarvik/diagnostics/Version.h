// Qor::Version, a packed version number (major in bits 24 to 31, minor in
// 16 to 23, build in 0 to 15) that orders as one unsigned number, and
// Qor::BuildVersion, the kernel's fixed build texts.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstdint>

namespace Qor {

class QOR_API Version {
public:
    Version() = default;
    Version(unsigned char major, unsigned char minor, unsigned short build)
        : packed((std::uint32_t(major) << 24) | (std::uint32_t(minor) << 16) | build)
    {
    }
    explicit Version(std::uint32_t value) : packed(value) {}

    unsigned Major() const { return packed >> 24; }
    unsigned Minor() const { return (packed >> 16) & 0xFF; }
    unsigned Build() const { return packed & 0xFFFF; }
    std::uint32_t Packed() const { return packed; }

    bool operator<(const Version& o) const { return packed < o.packed; }
    bool operator>(const Version& o) const { return packed > o.packed; }
    bool operator<=(const Version& o) const { return packed <= o.packed; }
    bool operator>=(const Version& o) const { return packed >= o.packed; }
    bool operator==(const Version& o) const { return packed == o.packed; }
    bool operator!=(const Version& o) const { return packed != o.packed; }

private:
    std::uint32_t packed = 0;
};

class QOR_API BuildVersion {
public:
    static float GetQorBuildVersion() { return 1234.5f; }
    static const char* GetQorBuildVersionString() { return "1234.5"; }
    static const char* GetQorBuildString() { return "RRRRR.RR"; }
    static const char* GetQorBuildChangeNumString() { return "QQQQQ"; }
};

} // namespace Qor
