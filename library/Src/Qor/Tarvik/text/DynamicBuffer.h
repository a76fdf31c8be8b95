// Qor::DynamicBuffer, the library's growable in-memory byte stream: memory
// with a read/write position, a count of valid bytes and a growth step, and
// typed little-endian reads and writes (see the stream encoding below).
//
// Invariants:
// - position <= length and size <= length, where length is the bytes at
//   data and size the bytes of valid data;
// - a write never goes past the memory the buffer holds: growth is checked
//   for overflow, and a write that cannot get room moves nothing;
// - a read-only buffer wraps memory it does not own and never writes to,
//   grows or frees it; memory the buffer owns comes from Qor::Alloc.
//
// Stream encoding: 1 byte for chars; 2 for shorts; 4 for 32-bit integers and
// floats; 4 for a bool (0 or 1 in the first byte); a text is an unsigned
// 32-bit byte count and the bytes without terminator (the count 0 alone for
// an empty text). The 32-bit forms take std::int32_t / std::uint32_t, so a
// 64-bit long must be narrowed by its caller.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/DynamicPtr.h"

#include <cstddef>
#include <cstdint>

namespace Qor {

class TextValue;
class PString;

class QOR_API DynamicBuffer : public DynamicPtr {
public:
    static constexpr std::size_t kDefaultIncrement = 512;

    explicit DynamicBuffer(std::size_t length = 0, std::size_t increment = kDefaultIncrement);
    // Read-only: wraps `data` without copying; otherwise copies `size` bytes.
    // Null data wraps or copies nothing.
    DynamicBuffer(void* data, std::size_t size, bool readOnly);
    DynamicBuffer(const DynamicBuffer& other);
    DynamicBuffer& operator=(const DynamicBuffer& other);
    ~DynamicBuffer();

    // Frees owned memory; position, length and size 0. The read-only flag
    // and the increment stay.
    void Clean();
    void ReInit(std::size_t length, std::size_t increment = kDefaultIncrement);
    void SetData(void* data, std::size_t size, bool readOnly);
    void Reset()
    {
        size = 0;
        position = 0;
    }
    // Position = min(pos, length); true when pos <= length.
    bool Seek(std::size_t pos) const;
    // Size = min(n, length); true when n <= length.
    bool SetSize(std::size_t n);
    // Makes room for n bytes at the position (nothing for a read-only
    // buffer, or when the room cannot be had).
    void AddLength(std::size_t n);

    unsigned char* GetData() const { return data; }
    unsigned char* GetCurrentData() const { return data + position; }
    std::size_t GetCurrentPos() const { return position; }
    std::size_t GetLength() const { return length; }
    std::size_t GetSize() const { return size; }
    std::size_t GetIncrement() const { return increment; }
    bool IsReadOnly() const { return readOnly; }

    // Writes count items of `itemSize` bytes; returns count, or 0 when
    // nothing was written.
    std::size_t Write(const void* source, std::size_t count, std::size_t itemSize);
    // Reads whole items only; returns the items read.
    std::size_t Read(void* out, std::size_t count, std::size_t itemSize) const;

    bool Write(char v) { return WriteBytes(&v, 1); }
    bool Write(signed char v) { return WriteBytes(&v, 1); }
    bool Write(unsigned char v) { return WriteBytes(&v, 1); }
    bool Write(short v) { return WriteBytes(&v, 2); }
    bool Write(unsigned short v) { return WriteBytes(&v, 2); }
    bool Write(std::int32_t v) { return WriteBytes(&v, 4); }
    bool Write(std::uint32_t v) { return WriteBytes(&v, 4); }
    bool Write(float v) { return WriteBytes(&v, 4); }
    bool Write(bool v);
    bool Write32(std::int32_t v) { return WriteBytes(&v, 4); }
    bool Write32(std::uint32_t v) { return WriteBytes(&v, 4); }
    bool Write(const TextValue& text);
    bool Write(const PString& text);
    // A C text would otherwise be written as a bool.
    bool Write(const char*) = delete;

    bool Read(char& v) const { return ReadBytes(&v, 1); }
    bool Read(signed char& v) const { return ReadBytes(&v, 1); }
    bool Read(unsigned char& v) const { return ReadBytes(&v, 1); }
    bool Read(short& v) const { return ReadBytes(&v, 2); }
    bool Read(unsigned short& v) const { return ReadBytes(&v, 2); }
    bool Read(std::int32_t& v) const { return ReadBytes(&v, 4); }
    bool Read(std::uint32_t& v) const { return ReadBytes(&v, 4); }
    bool Read(float& v) const { return ReadBytes(&v, 4); }
    // The bool read and Read32 clear the target first.
    bool Read(bool& v) const;
    bool Read32(std::int32_t& v) const
    {
        v = 0;
        return ReadBytes(&v, 4);
    }
    bool Read32(std::uint32_t& v) const
    {
        v = 0;
        return ReadBytes(&v, 4);
    }
    // A stored text: false when the count is missing or larger than the
    // bytes left (the position then stays behind the count). The text is cut
    // at its first NUL; the count 0 gives the empty text (with a buffer, or
    // the length-0 pooled node).
    bool Read(TextValue& text) const;
    bool Read(PString& text) const;

    QOR_ALLOCATED_CLASS

private:
    bool WriteBytes(const void* source, std::size_t n) { return Write(source, 1, n) == 1; }
    bool ReadBytes(void* out, std::size_t n) const { return Read(out, 1, n) == 1; }
    // The count and the bytes of a stored text, or false.
    bool ReadStoredText(const char*& bytes, std::uint32_t& n) const;
    void Own(const void* source, std::size_t n);

    std::size_t length = 0;
    std::size_t size = 0;
    std::size_t increment = kDefaultIncrement;
    bool readOnly = false;
};

} // namespace Qor
