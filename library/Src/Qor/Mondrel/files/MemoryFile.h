// Qor::MemoryFile reads and writes typed values in a block of memory with
// the vocabulary of the kernel's buffered file: a position, little-endian
// bytes, 16- and 32-bit numbers and floats, length-prefixed pooled strings,
// seeks from the start, the current position or the end, and a name. The
// block is lent by the caller, allocated for writing, or filled from a file
// in one read, so that a file is parsed without a file call per value.
//
// Invariants:
// - current always lies within [data, data + size]: a seek is held to the
//   block's ends, so the position never leaves it;
// - a read or write that does not fit in what remains of the block stores
//   nothing (a value read gives 0, a target is left as it was) and moves
//   the position to the end, where Eof is true, so a parser of outside
//   data stops instead of reading past the block;
// - an owned block comes from the kernel allocator and is released by
//   Close and the destructor; a lent block, and every copy's block, is
//   never released by this object;
// - "long" values are 32 bits, as in the files the block holds.
//
// Not locked: one thread per memory file.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

#include <cstdint>

namespace Qor {

class QOR_API MemoryFile {
public:
    MemoryFile() = default;
    MemoryFile(const char* name, unsigned size);
    MemoryFile(void* memory, unsigned size);
    MemoryFile(File& file, unsigned size);
    explicit MemoryFile(File& file);
    ~MemoryFile();
    // A copy shares the source's block and never owns it: the source must
    // outlive the copy.
    MemoryFile(const MemoryFile& other);
    MemoryFile& operator=(const MemoryFile& other);

    // A new owned block of that size, not cleared; false when the allocator
    // has no memory (there is no block then).
    bool Open(unsigned size);
    // Lends the memory; an owned block held before is released.
    void Open(void* memory, unsigned size);
    // Reads only: the block is never written through.
    void Open(const void* memory, unsigned size) const;
    // The rest of the file, from its position to its end, in an owned block.
    void Open(File& file);
    File::Result Open(const char* name, unsigned long mode);
    File::Result Open(const PString& subst, const char* name, unsigned long mode);
    void Close();

    void Read(signed char& v) const;
    void Read(unsigned char& v) const;
    void Read(short& v) const;
    void Read(unsigned short& v) const;
    void Read(long& v) const;
    void Read(unsigned long& v) const;
    void Read(int& v) const;
    void Read(unsigned int& v) const;
    void Read(float& v) const;
    std::int8_t Readsbyte() const;
    std::uint8_t Readubyte() const;
    std::int16_t Readsword() const;
    std::uint16_t Readuword() const;
    std::int32_t Readsdword() const;
    std::uint32_t Readudword() const;
    float Readfloat() const;
    // The byte at the position, which does not move; 0 at the end.
    std::uint8_t Peek() const;
    void Read(void* destination, unsigned size, unsigned count) const;
    // One pooled-string record: a 32-bit length word (bit 30: UTF-16 text
    // counted in bytes), then the text. The text ends at its first zero
    // character; the position passes the whole record. The bool is unused.
    void Read(PString& text, bool unused = false) const;
    // The block never grows; a block lent as constant memory is not written.
    void Write(const void* source, unsigned bytes);

    unsigned SeekSet(long offset) const;
    unsigned SeekCur(long offset) const;
    // A positive offset counts back from the end.
    unsigned SeekEnd(long offset) const;
    // Any origin but 0, 1 and 2 leaves the position and returns it.
    unsigned Seek(long offset, FileSeek origin) const;
    unsigned Tell() const { return unsigned(current - data); }
    unsigned Size() const { return size; }
    bool Eof() const { return Tell() >= size; }
    const std::uint8_t* Data() const { return data; }
    const std::uint8_t* CurrentPosition() const { return current; }
    const char* Name() const { return name; }
    void SetName(const char* text) { name = text; }
    void SetName(const String& text) { name = text; }

protected:
    void ReadData(File& file, unsigned bytes);

private:
    // The next `bytes` bytes, or null (and the position at the end) when
    // fewer remain.
    const std::uint8_t* Take(unsigned bytes) const;
    std::uint32_t Little32() const;
    void Release();
    void Lend(const void* memory, unsigned bytes) const;

    mutable const std::uint8_t* current = nullptr;
    mutable const std::uint8_t* data = nullptr;
    mutable unsigned size = 0;
    mutable bool ownsData = false;
    // False for a block lent through the constant Open, and for none.
    mutable bool writable = false;
    String name;
};

} // namespace Qor
