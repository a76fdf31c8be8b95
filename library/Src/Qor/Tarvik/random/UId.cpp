// Identifiers: text form, byte form and random ids.
#include "Qor/Tarvik/random/UId.h"

#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/random/Rand.h"
#include "Qor/Tarvik/text/DynamicBuffer.h"
#include "host/SystemRandom.h"

#include <cstring>
#include <mutex>

namespace Qor {

// Default-constructed, so every field is zero, equal to UId().
const UId UIdNull;

namespace {

// Only upper-case letters count, which is why the text constructor upper-cases its copy first.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to `digits` hexadecimal digits from `text`, ended early by any other
// character.
std::uint32_t HexNumber(const char* text, int digits)
{
    // Reading stops at the first non-digit, so "1G" gives 1.
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0)
            break;
        v = (v << 4) | std::uint32_t(d);
    }
    return v;
}

// Least significant byte first: a value of 0x1234 over 2 bytes writes 0x34 then 0x12.
void PutLittle(unsigned char* out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t GetLittle(const unsigned char* in, int bytes)
{
    std::uint32_t v = 0;
    // The loop walks from the last byte down, so in[0] ends up as the lowest byte.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | in[i];
    return v;
}

// The four words are cut from the same 16-byte layout that Write produces, so the hash follows the
// serialised form, not the field boundaries.
void Words(const UId& id, std::uint32_t w[4])
{
    unsigned char bytes[16];
    PutLittle(bytes, id.data1, 4);
    PutLittle(bytes + 4, id.data2, 2);
    PutLittle(bytes + 6, id.data3, 2);
    std::memcpy(bytes + 8, id.data4, 8);
    for (int i = 0; i < 4; ++i)
        w[i] = GetLittle(bytes + 4 * i, 4);
}

} // namespace

UId::UId(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const unsigned char* d4) : data1(d1), data2(d2), data3(d3)
{
    if (d4)
        std::memcpy(data4, d4, 8);
}

UId::UId(const char* text)
{
    if (!text)
        return;
    // A copy of the first 37 characters, upper-cased, padded with NULs.
    char copy[40] = {};
    // Copying stops at the text's NUL, so the zero-filled tail makes a short text read as zeros.
    // 37 characters cover the 36-character text form.
    for (int i = 0; i < 37 && text[i]; ++i)
        copy[i] = (text[i] >= 'a' && text[i] <= 'z') ? char(text[i] - 'a' + 'A') : text[i];
    // The fields start at 0, 9 and 14, stepping over the hyphens at 8 and 13.
    data1 = HexNumber(copy, 8);
    data2 = std::uint16_t(HexNumber(copy + 9, 4));
    data3 = std::uint16_t(HexNumber(copy + 14, 4));
    // The byte pairs step over the hyphens at 18 and 23.
    static const int pairs[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i)
        data4[i] = static_cast<unsigned char>(HexNumber(copy + pairs[i], 2));
}

PString UId::GetString() const
{
    char text[40];
    // The text form is 36 characters, so 40 bytes hold it with its NUL.
    FormatInto(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, unsigned(data2), unsigned(data3),
               data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return PString(text);
}

std::uint32_t UId::GetHashID() const
{
    std::uint32_t w[4];
    Words(*this, w);
    // The null id hashes to 0.
    return w[0] ^ w[1] ^ w[2] ^ w[3];
}

void UId::SetRnd()
{
    unsigned char bytes[16];
    if (host::systemRandom(bytes, sizeof bytes)) {
        // A version-4 (random) identifier, as the host would make it.
        bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
        data1 = GetLittle(bytes, 4);
        data2 = std::uint16_t(GetLittle(bytes + 4, 2));
        data3 = std::uint16_t(GetLittle(bytes + 6, 2));
        std::memcpy(data4, bytes + 8, 8);
        return;
    }
    // The process's id generator, shared by all threads behind a lock.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // Built on the first fallback call only and kept for the life of the process.
    static Rand* ids = [] {
        auto* r = new Rand();
        r->SetSeed(Time::FrameLockMs() + 10);
        return r;
    }();
    // The clock fills data1, so within one millisecond only the drawn fields tell ids apart.
    data1 = Time::Ms();
    // The ranges are closed: a draw of 0xFFFFFFFF gives 65535 itself.
    data2 = std::uint16_t(detail::DrawCount(ids->GetRandom(), 65535));
    data3 = std::uint16_t(detail::DrawCount(ids->GetRandom(), 65535));
    for (unsigned char& b : data4)
        b = static_cast<unsigned char>(detail::DrawCount(ids->GetRandom(), 255));
}

bool UId::operator==(const UId& o) const
{
    // Field by field, so padding bytes never take part.
    return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && std::memcmp(data4, o.data4, 8) == 0;
}

bool UId::operator<(const UId& o) const
{
    if (data1 != o.data1)
        return data1 < o.data1;
    if (data2 != o.data2)
        return data2 < o.data2;
    if (data3 != o.data3)
        return data3 < o.data3;
    // memcmp compares the bytes as unsigned values.
    return std::memcmp(data4, o.data4, 8) < 0;
}

bool UId::Write(DynamicBuffer& out) const
{
    unsigned char bytes[16];
    PutLittle(bytes, data1, 4);
    PutLittle(bytes + 4, data2, 2);
    PutLittle(bytes + 6, data3, 2);
    std::memcpy(bytes + 8, data4, 8);
    // Write counts whole 16-byte items, so 1 means all bytes went out.
    return out.Write(bytes, 1, sizeof bytes) == 1;
}

bool UId::Read(DynamicBuffer& in)
{
    unsigned char bytes[16];
    // A short read returns false before any field is touched.
    if (in.Read(bytes, 1, sizeof bytes) != 1)
        return false;
    data1 = GetLittle(bytes, 4);
    data2 = std::uint16_t(GetLittle(bytes + 4, 2));
    data3 = std::uint16_t(GetLittle(bytes + 6, 2));
    std::memcpy(data4, bytes + 8, 8);
    return true;
}

} // namespace Qor
