// UTF-8 <-> UTF-16 for the kernel's text classes.
#include "Qor/Tarvik/text/Utf16.h"

#include <cstdint>

namespace Qor::detail {

// Counts units up to the first zero unit, so the text must be zero-terminated; an empty text gives
// 0.
std::size_t Utf16Length(const unsigned short* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

bool Utf16IsHighSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool Utf16IsLowSurrogate(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

namespace {

// Units of the character that begins at in[i]: 2 for a surrogate pair, 0
// for an unpaired surrogate, else 1.
std::size_t CharacterUnits(const unsigned short* in, std::size_t units, std::size_t i)
{
    // A high surrogate in the last unit, or one followed by anything but a low surrogate, counts
    // as unpaired (0), and so does a lone low surrogate.
    if (Utf16IsHighSurrogate(in[i]))
        return i + 1 < units && Utf16IsLowSurrogate(in[i + 1]) ? 2 : 0;
    return Utf16IsLowSurrogate(in[i]) ? 0 : 1;
}

// The UTF-8 of the units; an unpaired surrogate stops the conversion (-1),
// or with `standIn` becomes '?' and is counted in `standIns`.
long encodeUtf8(const unsigned short* in, std::size_t units, char* out, bool standIn, std::size_t& standIns)
{
    long written = 0;
    // put counts every byte even when out is null, so a null out measures the length without
    // writing.
    auto put = [&](unsigned v) {
        if (out)
            out[written] = char(v);
        ++written;
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = in[i];
        const std::size_t n = CharacterUnits(in, units, i);
        if (n == 0) {
            if (!standIn)
                return -1;
            ++standIns;
            put('?');
            continue;
        }
        if (n == 2)
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00u);
        // Below 0x80 one byte, below 0x800 two, below 0x10000 three, else four. For example, 0xE9
        // becomes C3 A9.
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return written;
}

} // namespace

long Utf16ToUtf8(const unsigned short* in, std::size_t units, char* out)
{
    std::size_t standIns = 0;
    return encodeUtf8(in, units, out, false, standIns);
}

std::string Utf16ToUtf8WithStandIns(const unsigned short* in, std::size_t units, std::size_t* standIns)
{
    std::size_t count = 0;
    std::string text(std::size_t(encodeUtf8(in, units, nullptr, true, count)), '\0');
    count = 0;
    encodeUtf8(in, units, text.data(), true, count);
    if (standIns)
        *standIns = count;
    return text;
}

long Utf8ToUtf16(const char* text, std::size_t bytes, unsigned short* out, std::size_t maxUnits)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    std::size_t written = 0;
    for (std::size_t i = 0; i < bytes;) {
        const unsigned b = in[i];
        std::uint32_t c;
        std::size_t extra;
        std::uint32_t least;
        if (b < 0x80) {
            c = b, extra = 0, least = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3, least = 0x10000;
        } else {
            return -1;
        }
        // A lead byte whose continuation bytes would run past `bytes` is malformed.
        if (extra && i + extra >= bytes)
            return -1;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((in[i + k] & 0xC0) != 0x80)
                return -1;
            c = (c << 6) | (in[i + k] & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, which is below least 0x80), values past
        // U+10FFFF and encoded surrogates.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return -1;
        i += extra + 1;
        const std::size_t need = c >= 0x10000 ? 2 : 1;
        // Stops at the first character that does not fit whole and returns the units written so
        // far, so a pair is never split. Bytes after that point are not checked.
        if (written + need > maxUnits)
            break;
        if (out) {
            if (need == 2) {
                out[written] = static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10));
                out[written + 1] = static_cast<unsigned short>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out[written] = static_cast<unsigned short>(c);
            }
        }
        written += need;
    }
    return long(written);
}

} // namespace Qor::detail
