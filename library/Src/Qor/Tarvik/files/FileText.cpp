// Typed values, text lines, stored strings and tagged blocks of Qor::File,
// all built on Read and Write. Stored forms are little-endian and "long" is
// 32 bits, as in the files the system wrote on 32-bit Windows. A length read
// from a file is never trusted beyond the bytes the file still holds.
#include "Qor/Tarvik/files/File.h"

#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"
#include "Qor/Tarvik/text/Utf16.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Qor {

namespace {

constexpr std::uint32_t kUtf16Bit = 0x40000000u;
constexpr unsigned kLineArea = 4096;

template <class T>
bool readLittle(File& f, T& v)
{
    std::uint8_t bytes[sizeof(T)];
    if (f.Read(bytes, 1, sizeof bytes) != 1)
        return false;
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < sizeof bytes; ++i)
        bits |= std::uint64_t(bytes[i]) << (8 * i);
    if constexpr (sizeof(T) == 4)
        v = T(std::uint32_t(bits));
    else if constexpr (sizeof(T) == 2)
        v = T(std::uint16_t(bits));
    else
        v = T(std::uint8_t(bits));
    return true;
}

template <class T>
bool writeLittle(File& f, T v, unsigned size = sizeof(T))
{
    std::uint8_t bytes[8];
    std::uint64_t bits = std::uint64_t(v);
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(bits >> (8 * i));
    return f.Write(bytes, 1, size) == 1;
}

// A work area on the stack, or on the heap when a text needs more.
class WorkArea {
public:
    WorkArea(std::size_t size, std::uint8_t* stack, std::size_t stackSize)
        : data_(size <= stackSize ? stack : (heap_ = std::make_unique<std::uint8_t[]>(size)).get())
    {
    }
    std::uint8_t* data() { return data_; }

private:
    std::unique_ptr<std::uint8_t[]> heap_;
    std::uint8_t* data_;
};

} // namespace

bool File::Read(char& v) { return Read(&v, 1, 1) == 1; }
bool File::Read(signed char& v) { return Read(&v, 1, 1) == 1; }
bool File::Read(unsigned char& v) { return Read(&v, 1, 1) == 1; }
bool File::Read(short& v) { return readLittle(*this, v); }
bool File::Read(unsigned short& v) { return readLittle(*this, v); }

bool File::Read(long& v)
{
    std::int32_t word = 0;
    bool ok = readLittle(*this, word);
    if (ok)
        v = word;
    return ok;
}

bool File::Read(unsigned long& v)
{
    std::uint32_t word = 0;
    bool ok = readLittle(*this, word);
    if (ok)
        v = word;
    return ok;
}

bool File::Read(float& v)
{
    std::uint32_t bits = 0;
    bool ok = readLittle(*this, bits);
    if (ok)
        std::memcpy(&v, &bits, sizeof v);
    return ok;
}

bool File::Read32(int& v)
{
    v = 0;
    return readLittle(*this, v);
}

bool File::Read32(unsigned int& v)
{
    v = 0;
    return readLittle(*this, v);
}

bool File::Write(char v) { return Write(&v, 1, 1) == 1; }
bool File::Write(signed char v) { return Write(&v, 1, 1) == 1; }
bool File::Write(unsigned char v) { return Write(&v, 1, 1) == 1; }
bool File::Write(short v) { return writeLittle(*this, std::uint16_t(v)); }
bool File::Write(unsigned short v) { return writeLittle(*this, v); }
bool File::Write(long v) { return writeLittle(*this, std::uint32_t(v)); }
bool File::Write(unsigned long v) { return writeLittle(*this, std::uint32_t(v)); }

bool File::Write(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return writeLittle(*this, bits);
}

bool File::Write32(int v) { return writeLittle(*this, std::uint32_t(v)); }
bool File::Write32(unsigned int v) { return writeLittle(*this, std::uint32_t(v)); }

// ---------------------------------------------------------------- lines

unsigned long File::ReadLine(void* buffer, unsigned long size, int encoding)
{
    if (IsUtf16(encoding)) {
        bool converted = true;
        return ReadLineUtf16(static_cast<char*>(buffer), size, converted);
    }
    if (size < 2)
        return 0;
    if (!IsOpen())
        Fail("Read() File is not open");
    if (ReadBits() == 0)
        Fail("Read() File not open for reading");
    char* out = static_cast<char*>(buffer);
    const unsigned long room = size - 2;
    unsigned long stored = 0;
    for (;;) {
        unsigned have = FillBuffer();
        if (have == 0)
            break;
        const std::uint8_t* from = buffer_ + cursor_;
        const void* feed = std::memchr(from, '\n', have);
        unsigned take = feed ? unsigned(static_cast<const std::uint8_t*>(feed) - from) + 1 : have;
        unsigned keep = unsigned(std::min<unsigned long>(take, room - stored));
        std::memcpy(out + stored, from, keep);
        stored += keep;
        cursor_ += take;
        position_ += take;
        if (feed)
            break;
    }
    out[stored] = 0;
    return stored;
}

File::LineRead File::ReadTextLine(void* buffer, unsigned long size, int encoding)
{
    const unsigned long before = Tell();
    unsigned long stored;
    if (IsUtf16(encoding)) {
        bool converted = true;
        stored = ReadLineUtf16(static_cast<char*>(buffer), size, converted);
        if (!converted)
            return LineRead::Unconverted;
    } else {
        stored = ReadLine(buffer, size, encoding);
    }
    // A line too long for a buffer of one byte or two is consumed unstored.
    return stored > 0 || Tell() != before ? LineRead::Line : LineRead::End;
}

// Stores the line, a '?' standing in for each unit that makes no character
// (an unpaired surrogate; `converted` false then), so that every other
// character of it stands where it was.
unsigned long File::ReadLineUtf16(char* out, unsigned long size, bool& converted)
{
    converted = true;
    const unsigned long roomBytes = (size & ~1ul) >= 2 ? (size & ~1ul) - 2 : 0;
    if (size == 0)
        return 0;
    out[0] = 0;
    alignas(unsigned short) std::uint8_t stack[kLineArea];
    WorkArea area(roomBytes + 2, stack, sizeof stack);
    auto* units = reinterpret_cast<unsigned short*>(area.data());
    unsigned long count = 0;
    bool any = false;
    bool cut = false;
    unsigned short firstLeftOut = 0;
    for (;;) {
        std::uint8_t pair[2];
        if (Read(pair, 1, 2) != 1)
            break;
        any = true;
        unsigned short unit = std::uint16_t(pair[0] | pair[1] << 8);
        if ((count + 1) * 2 <= roomBytes) {
            std::memcpy(units + count, &unit, 2);
            ++count;
        } else if (!cut) {
            cut = true;
            firstLeftOut = unit;
        }
        if (unit == 0x000A)
            break;
    }
    if (!any || count == 0)
        return 0;
    // A cut between the halves of a pair falls back to the character's
    // start: the high half kept alone would not convert.
    if (cut && detail::Utf16IsHighSurrogate(units[count - 1]) && detail::Utf16IsLowSurrogate(firstLeftOut))
        --count;
    std::size_t standIns = 0;
    const std::string text = detail::Utf16ToUtf8WithStandIns(units, count, &standIns);
    converted = standIns == 0;
    // Cut at a character boundary when the caller's buffer is smaller.
    std::size_t keep = std::min<std::size_t>(text.size(), size - 1);
    while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    std::memcpy(out, text.data(), keep);
    out[keep] = 0;
    return keep;
}

unsigned long File::WriteLine(const char* text, int encoding)
{
    if (!text || !*text)
        return 0;
    const std::size_t length = std::strlen(text);
    if (!IsUtf16(encoding))
        return Write(text, length, 1);
    // Each 8-bit byte gives at most one unit. A text that is not UTF-8 (a
    // Windows-1252 "caf\xE9", a character cut short) writes nothing: the
    // conversion's failure is no count of units, and taken as one it would
    // ask to write 2^64 - 2 bytes from the work area.
    alignas(unsigned short) std::uint8_t stack[kLineArea];
    WorkArea area(2 * length + 2, stack, sizeof stack);
    auto* wide = reinterpret_cast<unsigned short*>(area.data());
    const long units = detail::Utf8ToUtf16(text, length, wide, length);
    if (units <= 0)
        return 0;
    std::uint8_t* bytes = area.data();
    for (long i = 0; i < units; ++i) {
        unsigned short unit = wide[i];
        bytes[2 * i] = std::uint8_t(unit);
        bytes[2 * i + 1] = std::uint8_t(unit >> 8);
    }
    return Write(bytes, std::size_t(units) * 2, 1);
}

void File::DetectEncoding()
{
    const std::uint32_t start = position_;
    std::uint8_t mark[2] = {0, 0};
    unsigned long got = Read(mark, 2, 1);
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        encoding_ = 2;
        return;
    }
    encoding_ = 1;
    if (position_ != start)
        MoveTo(start);
}

// ---------------------------------------------------------------- strings

bool File::Write(const PString& text)
{
    std::uint32_t length = text.Length();
    if (!Write32(length))
        return true;
    if (length)
        Write(text.Text(), length, 1);
    return true;
}

bool File::Write(const String& text)
{
    std::uint32_t length = text.Length();
    if (!Write32(length))
        return true;
    if (length)
        Write(static_cast<const char*>(text), length, 1);
    return true;
}

namespace {

// The characters of a stored string: at most what the file still holds,
// and whether they are UTF-16.
struct StoredText {
    std::vector<std::uint8_t> bytes;
    bool utf16 = false;
    // The length word gave no characters at all.
    bool none = false;

    // The bytes as little-endian UTF-16 units (an odd last byte dropped),
    // converted with stand-ins for the units that make no character.
    std::string Converted() const
    {
        std::vector<unsigned short> units(bytes.size() / 2);
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return detail::Utf16ToUtf8WithStandIns(units.data(), units.size());
    }
};

StoredText readStoredText(File& f)
{
    StoredText text;
    std::uint32_t word = 0;
    if (!f.Read32(word))
        return text;
    text.utf16 = (word & kUtf16Bit) != 0;
    std::uint64_t length = word & ~kUtf16Bit;
    text.none = length == 0;
    const std::uint64_t left = f.Size() > f.Tell() ? f.Size() - f.Tell() : 0;
    if (length > left)
        length = left;
    // A compressed file's size is what its header claims, so the length is
    // read a piece at a time: the text takes no more memory than the bytes
    // that are really there.
    constexpr std::uint64_t kPiece = 64 * 1024;
    std::uint64_t got = 0;
    while (got < length) {
        const std::uint64_t ask = std::min(length - got, std::max(kPiece, got));
        text.bytes.resize(std::size_t(got + ask));
        const unsigned long read = f.Read(text.bytes.data() + got, std::size_t(ask), 1);
        got += read;
        if (read < ask)
            break;
    }
    text.bytes.resize(std::size_t(got));
    return text;
}

} // namespace

bool File::Read(String& text)
{
    StoredText stored = readStoredText(*this);
    if (stored.utf16) {
        const std::string converted = stored.Converted();
        text.SetANSI(converted.c_str(), int(converted.size()));
    } else {
        const char* characters = stored.bytes.empty() ? "" : reinterpret_cast<const char*>(stored.bytes.data());
        text.SetANSI(characters, int(stored.bytes.size()));
    }
    return true;
}

bool File::Read(PString& text)
{
    StoredText stored = readStoredText(*this);
    if (stored.none) {
        // A stored text of length 0 is the null handle.
        text = PString();
    } else if (stored.utf16) {
        const std::string converted = stored.Converted();
        text = PString(converted.c_str(), unsigned(converted.size()));
    } else {
        const char* characters = stored.bytes.empty() ? "" : reinterpret_cast<const char*>(stored.bytes.data());
        text = PString(characters, unsigned(stored.bytes.size()));
    }
    return true;
}

// ---------------------------------------------------------------- blocks

unsigned long File::WriteBlock(const char* id, const void* data, unsigned long size)
{
    std::uint8_t head[8] = {};
    if (id)
        std::memcpy(head, id, strnlen(id, 4));
    const std::uint32_t length = std::uint32_t(size);
    for (unsigned i = 0; i < 4; ++i)
        head[4 + i] = std::uint8_t(length >> (8 * i));
    if (Write(head, 1, 8) != 1)
        return 0;
    return size ? Write(data, size, 1) : 0;
}

unsigned long File::ReadBlock(const char* id, void* buffer, unsigned long size)
{
    char want[4] = {};
    if (id)
        std::memcpy(want, id, strnlen(id, 4));
    for (;;) {
        std::uint8_t head[8];
        if (Read(head, 1, 8) != 1)
            return 0;
        const std::uint32_t length = std::uint32_t(head[4] | head[5] << 8 | head[6] << 16 | std::uint32_t(head[7]) << 24);
        const std::uint64_t after = std::uint64_t(position_) + length;
        if (std::memcmp(head, want, 4) == 0) {
            if (!buffer)
                return length;
            const unsigned long take = std::min<unsigned long>(length, size);
            const unsigned long got = take ? Read(buffer, take, 1) : 0;
            if (after <= length_)
                MoveTo(std::uint32_t(after));
            return got;
        }
        if (after > length_)
            return 0;
        MoveTo(std::uint32_t(after));
    }
}

} // namespace Qor
