// The read-ahead of tag file streams.
#include "content/streams/TStream.h"

#include <cstring>

namespace dapplex {

TStream::~TStream() = default;

// The base stream has no device: it reads and writes nothing and is never open.
void TStream::Reset() {}

bool TStream::AtEnd()
{
    return false;
}

std::uint32_t TStream::Tell()
{
    return 0;
}

bool TStream::IsOpen()
{
    return false;
}

std::uint32_t TStream::Write(const void*, std::uint32_t)
{
    return 0;
}

std::uint32_t TStream::Read(void*, std::uint32_t)
{
    return 0;
}

void TStream::Seek(std::int64_t, int) {}

std::uint64_t TStream::SizeHint()
{
    return 0;
}

void TStream::ReadBuffered(unsigned char* out, std::uint32_t n)
{
    // First hand over whatever the read-ahead still holds.
    if (count > 0) {
        std::memcpy(out, buffer + position, count);
        out += count;
        n -= count;
        position += count;
        count = 0;
    }
    if (n == 0)
        return;
    // 4080 is the buffer less the 16 kept bytes. Such reads bypass the buffer, which is then
    // emptied.
    if (n >= kBufferSize - kKeptOnRefill) {
        Read(out, n);
        count = position = filled = 0;
        return;
    }
    // Keep the last valid bytes in front so that a step back across the
    // refill stays inside the buffer.
    std::uint32_t keep = 0;
    // Bytes are kept only when the read-ahead was consumed up to its end.
    if (position == filled && filled > 0) {
        keep = filled < kKeptOnRefill ? filled : kKeptOnRefill;
        std::memmove(buffer, buffer + filled - keep, keep);
    }
    // For example, with 4000 valid bytes, the last 16 move to the front and up to 4080 new bytes
    // follow them.
    const std::uint32_t got = Read(buffer + keep, kBufferSize - keep);
    const std::uint32_t copied = n < got ? n : got;
    std::memcpy(out, buffer + keep, copied);
    filled = keep + got;
    position = keep + copied;
    // A short device read copies fewer than n bytes and leaves the rest of `out` untouched.
    count = got - copied;
}

void TStream::ReadBytes(void* out, std::uint32_t n)
{
    if (n == 0)
        return;
    // The whole request is served from the read-ahead.
    if (n <= count) {
        std::memcpy(out, buffer + position, n);
        position += n;
        count -= n;
        return;
    }
    ReadBuffered(static_cast<unsigned char*>(out), n);
}

void TStream::ReadUInt32(std::uint32_t& out)
{
    unsigned char bytes[4];
    // Bytes a short read leaves unfilled come from `out`'s own prior bytes.
    std::memcpy(bytes, &out, 4);
    ReadBytes(bytes, 4);
    out = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
}

void TStream::DropReadAhead()
{
    // The device is ahead by `count` bytes. Seek(0, 1) takes Pending() off and moves it back, so
    // count must be cleared only afterwards.
    if (count != 0)
        Seek(0, 1);
    count = position = filled = 0;
}

void TStream::WriteBytes(const void* data, std::uint32_t n)
{
    if (n == 0)
        return;
    DropReadAhead();
    Write(data, n);
}

void TStream::WriteByte(unsigned char value)
{
    DropReadAhead();
    Write(&value, 1);
}

void TStream::WriteUInt32(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    DropReadAhead();
    Write(bytes, 4);
}

void TStream::Unget()
{
    if (AtEnd())
        return;
    // The byte is given back inside the buffer; otherwise the device steps back one and the
    // read-ahead is dropped.
    if (position > 0) {
        --position;
        ++count;
        return;
    }
    Seek(-1, 1);
    count = position = filled = 0;
}

void TStream::SeekTo(std::uint32_t p)
{
    const std::int64_t delta = std::int64_t(p) - std::int64_t(Tell());
    // The move stays in the buffer only when the target lies between the buffer's start and the
    // end of the unconsumed bytes. With position 10, count 5 and Tell 100, p = 95 gives position 5
    // and count 10, while p = 106 seeks the device.
    if (std::int64_t(position) + delta >= 0 && delta <= std::int64_t(count)) {
        position = std::uint32_t(std::int64_t(position) + delta);
        count = std::uint32_t(std::int64_t(count) - delta);
        return;
    }
    Seek(delta, 1);
    count = position = filled = 0;
}

} // namespace dapplex
