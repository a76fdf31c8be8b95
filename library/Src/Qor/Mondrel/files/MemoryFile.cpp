// The memory file's openers, its bounded reads and writes, and its seeks.
// Every read goes through Take, which hands out the next bytes only when
// the block still holds them all.
#include "Qor/Mondrel/files/MemoryFile.h"

#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/text/PStringCache.h"
#include "Qor/Tarvik/text/Utf16.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Qor {

namespace {

// In a string record's four-byte length word, this bit marks the text as UTF-16. The remaining
// bits give the record's length in bytes.
constexpr std::uint32_t kUtf16Bit = 0x40000000u;

} // namespace

// Allocates a writable block of its own of the given size. If the allocation fails, the file stays
// empty with size 0, but the name is still set.
MemoryFile::MemoryFile(const char* name, unsigned bytes)
{
    Open(bytes);
    SetName(name);
}

MemoryFile::MemoryFile(void* memory, unsigned bytes) { Open(memory, bytes); }

// Copies from the source file's current position. The size becomes however many bytes that read
// actually returned.
MemoryFile::MemoryFile(File& file, unsigned bytes) : name(file.Name())
{
    ReadData(file, bytes);
}

MemoryFile::MemoryFile(File& file) { Open(file); }

MemoryFile::~MemoryFile() { Close(); }

// Shares the source's block and position instead of copying its bytes. ownsData is not part of the
// copy.
MemoryFile::MemoryFile(const MemoryFile& other)
    : current(other.current), data(other.data), size(other.size), writable(other.writable), name(other.name)
{
}

// Close frees this file's own block, if it owns one, before the other file's block is shared.
MemoryFile& MemoryFile::operator=(const MemoryFile& other)
{
    if (this == &other)
        return *this;
    Close();
    current = other.current;
    data = other.data;
    size = other.size;
    writable = other.writable;
    name = other.name;
    return *this;
}

// Frees the block only when this file allocated it. Lent memory stays with its owner. Afterwards
// the file has no block, size 0 and no write access, so every read and write is refused.
void MemoryFile::Release()
{
    if (ownsData && data)
        Alloc::Delete(const_cast<std::uint8_t*>(data));
    current = data = nullptr;
    size = 0;
    ownsData = false;
    writable = false;
}

void MemoryFile::Close() { Release(); }

bool MemoryFile::Open(unsigned bytes)
{
    Release();
    auto* block = static_cast<std::uint8_t*>(Alloc::New(bytes));
    if (!block)
        return false;
    current = data = block;
    size = bytes;
    ownsData = true;
    writable = true;
    return true;
}

// Assigns position, block and size inside a const method. A null block gives size 0 whatever bytes
// says. Release has already cleared ownership and write access.
void MemoryFile::Lend(const void* memory, unsigned bytes) const
{
    const_cast<MemoryFile*>(this)->Release();
    current = data = static_cast<const std::uint8_t*>(memory);
    size = memory ? bytes : 0;
}

void MemoryFile::Open(void* memory, unsigned bytes)
{
    Lend(memory, bytes);
    writable = memory != nullptr;
}

void MemoryFile::Open(const void* memory, unsigned bytes) const { Lend(memory, bytes); }

// Any earlier block is released first. If the new allocation fails, the file is left empty.
void MemoryFile::ReadData(File& file, unsigned bytes)
{
    Release();
    auto* block = static_cast<std::uint8_t*>(Alloc::New(bytes));
    if (!block)
        return;
    current = data = block;
    ownsData = true;
    writable = true;
    // The block holds what was read: a short read leaves no bytes that
    // nobody wrote.
    size = bytes ? unsigned(file.Read(block, bytes, 1)) : 0;
}

// Takes everything from the source's position to its end. For example, Size 1000 and Tell 200 give
// an 800-byte block. A position at or past the end gives 0 bytes.
void MemoryFile::Open(File& file)
{
    name = file.Name();
    const unsigned long length = file.Size();
    const unsigned long position = file.Tell();
    ReadData(file, length > position ? unsigned(length - position) : 0);
}

File::Result MemoryFile::Open(const char* fileName, unsigned long mode)
{
    // Releasing first means a failed open leaves this file empty. The open's result is returned
    // either way, and the disk file is closed once it has been copied.
    Release();
    File file;
    const File::Result result = file.Open(fileName, mode);
    if (result.Succeeded()) {
        Open(file);
        file.Close();
    }
    return result;
}

File::Result MemoryFile::Open(const PString& subst, const char* fileName, unsigned long mode)
{
    Release();
    File file;
    const File::Result result = file.Open(subst, fileName, mode);
    if (result.Succeeded()) {
        Open(file);
        file.Close();
    }
    return result;
}

// When fewer than bytes remain, the position jumps to the end and null comes back. For example,
// with size 10 at position 8, Take(4) moves to 10. Every later read then fails as well.
const std::uint8_t* MemoryFile::Take(unsigned bytes) const
{
    const unsigned left = size - Tell();
    if (bytes > left) {
        current = data + size;
        return nullptr;
    }
    const std::uint8_t* at = current;
    current += bytes;
    return at;
}

// Assembles a little-endian value: the bytes 01 02 03 04 give 0x04030201. A short read gives 0.
std::uint32_t MemoryFile::Little32() const
{
    const std::uint8_t* p = Take(4);
    return p ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
             : 0;
}

std::uint8_t MemoryFile::Readubyte() const
{
    const std::uint8_t* p = Take(1);
    return p ? *p : 0;
}

std::int8_t MemoryFile::Readsbyte() const { return std::int8_t(Readubyte()); }

std::uint16_t MemoryFile::Readuword() const
{
    const std::uint8_t* p = Take(2);
    return p ? std::uint16_t(p[0] | p[1] << 8) : 0;
}

std::int16_t MemoryFile::Readsword() const { return std::int16_t(Readuword()); }
std::uint32_t MemoryFile::Readudword() const { return Little32(); }
std::int32_t MemoryFile::Readsdword() const { return std::int32_t(Little32()); }

// Copies the bits of the 32-bit word into the float unchanged. A short read gives the bits 0,
// which is 0.0f.
float MemoryFile::Readfloat() const
{
    const std::uint32_t bits = Little32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Does not advance. At the end it returns 0, which looks the same as a stored zero byte.
std::uint8_t MemoryFile::Peek() const { return Tell() < size ? *current : 0; }

// A target is stored only when the whole value was there.
#define QOR_MEMORYFILE_READ(Type, bytes, reader)                                                                \
    void MemoryFile::Read(Type& v) const                                                                       \
    {                                                                                                          \
        if (size - Tell() < (bytes)) {                                                                         \
            current = data + size;                                                                             \
            return;                                                                                            \
        }                                                                                                      \
        v = static_cast<Type>(reader());                                                                       \
    }
// The remaining length is checked before the reader runs, so a short read leaves v unchanged. long
// and unsigned long take 4 bytes whatever sizeof(long) is.
QOR_MEMORYFILE_READ(signed char, 1, Readsbyte)
QOR_MEMORYFILE_READ(unsigned char, 1, Readubyte)
QOR_MEMORYFILE_READ(short, 2, Readsword)
QOR_MEMORYFILE_READ(unsigned short, 2, Readuword)
QOR_MEMORYFILE_READ(long, 4, Readsdword)
QOR_MEMORYFILE_READ(unsigned long, 4, Readudword)
QOR_MEMORYFILE_READ(int, 4, Readsdword)
QOR_MEMORYFILE_READ(unsigned int, 4, Readudword)
QOR_MEMORYFILE_READ(float, 4, Readfloat)
#undef QOR_MEMORYFILE_READ

void MemoryFile::Read(void* destination, unsigned elementSize, unsigned count) const
{
    // The product is taken in 64 bits so it cannot wrap. For example, 0x10000 × 0x10000 would be 0
    // in 32 bits. On a short read the destination is untouched.
    const std::uint64_t total = std::uint64_t(elementSize) * count;
    if (total > size - Tell()) {
        current = data + size;
        return;
    }
    if (total)
        std::memcpy(destination, Take(unsigned(total)), std::size_t(total));
}

// The bool parameter is not used. Without a full length word, the position moves to the end and
// text keeps its old value.
void MemoryFile::Read(PString& text, bool) const
{
    if (size - Tell() < 4) {
        current = data + size;
        return;
    }
    const std::uint32_t word = Little32();
    const bool utf16 = (word & kUtf16Bit) != 0;
    const std::uint32_t length = word & ~kUtf16Bit;
    // A record longer than the block is refused whole.
    const std::uint8_t* bytes = Take(length);
    // When length is greater than what remains, Take has already moved to the end and text is left
    // unchanged.
    if (!bytes && length)
        return;
    PStringCache* cache = PString::Init();
    if (utf16) {
        // Up to the first zero unit; a unit that makes no character becomes
        // a stand-in, the rest of the text kept.
        std::vector<unsigned short> units;
        // Takes length / 2 units, so an odd trailing byte is dropped. For example, length 7 reads
        // 3 units.
        for (std::uint32_t i = 0; i < length / 2; ++i) {
            const auto unit = std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        const std::string converted = detail::Utf16ToUtf8WithStandIns(units.data(), units.size());
        text = PString::Adopt(cache->CreateANSI(reinterpret_cast<const unsigned char*>(converted.c_str()), -1));
    } else {
        // A terminator is appended because the record's bytes carry none.
        std::vector<unsigned char> characters(bytes, bytes + length);
        characters.push_back(0);
        text = PString::Adopt(cache->CreateANSI(characters.data(), -1));
    }
}

void MemoryFile::Write(const void* source, unsigned bytes)
{
    // Refused when the memory is lent without write access, the file has been released, or the
    // bytes do not all fit. The refusal moves to the end and writes nothing, so there is never a
    // partial write.
    if (!writable || bytes > size - Tell()) {
        current = data + size;
        return;
    }
    if (bytes)
        std::memcpy(const_cast<std::uint8_t*>(current), source, bytes);
    current += bytes;
}

unsigned MemoryFile::SeekSet(long offset) const
{
    // The position is clamped to the range 0 to size. With size 100, SeekSet(150) gives 100 and
    // SeekSet(-5) gives 0.
    current = data + std::clamp<long>(offset, 0, long(size));
    return Tell();
}

unsigned MemoryFile::SeekCur(long offset) const { return SeekSet(long(Tell()) + offset); }
// The offset counts back from the end. With size 100, SeekEnd(10) gives 90, and a negative offset
// clamps to the end.
unsigned MemoryFile::SeekEnd(long offset) const { return SeekSet(long(size) - offset); }

unsigned MemoryFile::Seek(long offset, FileSeek origin) const
{
    switch (origin) {
    case FileSeekStart: return SeekSet(offset);
    case FileSeekCurrent: return SeekCur(offset);
    case FileSeekEnd: return SeekEnd(offset);
    // An unknown origin leaves the position where it is.
    default: return Tell();
    }
}

} // namespace Qor
