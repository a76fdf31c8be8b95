// TStream, the byte stream under the tag file readers and writers: a device
// (a file, a memory buffer) behind a 4096-byte read-ahead, with small typed
// reads and writes. Byte-wise parsing goes through the read-ahead; reads of
// 4080 bytes or more go straight to the device.
//
// Invariants:
// - the logical position is the device position less `count`, the
//   read-ahead bytes not yet consumed;
// - the read-ahead holds `filled` valid bytes; `position` + `count` never
//   exceeds `filled`, so stepping back inside the buffer only ever meets
//   bytes that were really read;
// - a refill keeps the last 16 valid bytes in front of the new ones, so one
//   byte or a short step back stays inside the buffer across a refill;
// - a write first drops the read-ahead, so it lands at the logical position.
#pragma once

#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdint>

namespace dapplex {

class TStream {
public:
    static constexpr unsigned kBufferSize = 4096;
    static constexpr unsigned kKeptOnRefill = 16;

    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream();

    // Starts the device over for writing.
    virtual void Reset();
    virtual bool AtEnd();
    virtual std::uint32_t Tell();
    virtual bool IsOpen();
    // Unbuffered device transfers; both return the bytes moved.
    virtual std::uint32_t Write(const void* data, std::uint32_t n);
    virtual std::uint32_t Read(void* data, std::uint32_t n);
    // Origin 0 from the start, 1 from the logical position, 2 back from the
    // end. The read-ahead is left as it is; callers drop it.
    virtual void Seek(std::int64_t offset, int origin);
    // The device's whole size in bytes when it tells it without a transfer,
    // else 0; only a hint (a file may change), for sizing a buffer.
    virtual std::uint64_t SizeHint();

    // Reads at the end of the data move fewer bytes than asked and leave the
    // rest of `out` as it was.
    void ReadBytes(void* out, std::uint32_t n);
    void ReadByte(unsigned char& out)
    {
        if (count > 0) {
            out = buffer[position++];
            --count;
            return;
        }
        ReadBuffered(&out, 1);
    }
    void ReadUInt32(std::uint32_t& out);
    void WriteBytes(const void* data, std::uint32_t n);
    void WriteByte(unsigned char value);
    void WriteUInt32(std::uint32_t value);
    // Steps back one byte; nothing at the end of the data.
    void Unget();
    // Returns to the logical position `p`.
    void SeekTo(std::uint32_t p);

    QOR_ALLOCATED_CLASS

protected:
    // Bytes of read-ahead not yet consumed, for the devices' Tell and Seek.
    std::uint32_t Pending() const { return count; }

private:
    void ReadBuffered(unsigned char* out, std::uint32_t n);
    void DropReadAhead();

    std::uint32_t count = 0;
    std::uint32_t position = 0;
    std::uint32_t filled = 0;
    unsigned char buffer[kBufferSize];
};

} // namespace dapplex
