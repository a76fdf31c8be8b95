// Qor::File::Time and Qor::File::Entry: the stamp and the record of one
// directory entry. The entry is also the stored record of an archive member,
// so its layout is that of the archive file: 288 bytes, little-endian fields
// in the order below, the name NUL-terminated inside its 260 bytes.
#pragma once

#include "Qor/Tarvik/files/FileClass.h"

#include <cstdint>

namespace Qor {

// Seconds since 1970 as a signed 32-bit number, compared as signed values.
class QOR_API File::Time {
public:
    Time() = default;
    explicit Time(std::int32_t seconds) : seconds_(seconds) {}

    void SetSeconds(long seconds) { seconds_ = std::int32_t(seconds); }
    std::int32_t Seconds() const { return seconds_; }

    // A stamp of the host clock, held to the 32-bit range.
    static Time FromSystem(std::int64_t seconds);

    bool operator<(const Time& o) const { return seconds_ < o.seconds_; }
    bool operator>(const Time& o) const { return seconds_ > o.seconds_; }
    bool operator<=(const Time& o) const { return seconds_ <= o.seconds_; }
    bool operator>=(const Time& o) const { return seconds_ >= o.seconds_; }
    bool operator==(const Time& o) const { return seconds_ == o.seconds_; }

private:
    std::int32_t seconds_ = 0;
};

class QOR_API File::Entry {
public:
    enum Attributes : std::uint16_t {
        AttrReadOnly = 0x01,
        AttrHidden = 0x02,
        AttrFolder = 0x10,
        AttrCompressed = 0x80,
    };
    static constexpr unsigned kNameSize = 260;

    Entry() = default;
    Entry(const Entry&) = default;
    Entry& operator=(const Entry&) = default;

    bool IsDir() const { return (attributes & AttrFolder) != 0; }
    bool IsHidden() const { return (attributes & AttrHidden) != 0; }
    bool IsCompressed() const { return (attributes & AttrCompressed) != 0; }

    char name[kNameSize] = {};
    std::uint32_t storedSize = 0;
    std::uint32_t crc = 0;
    Time created;
    Time accessed;
    Time modified;
    std::uint16_t attributes = 0;
    std::uint16_t reserved = 0;
    std::uint32_t size = 0;
};

static_assert(sizeof(File::Time) == 4);
static_assert(sizeof(File::Entry) == 288, "the entry is stored as it is in archive files");

} // namespace Qor
