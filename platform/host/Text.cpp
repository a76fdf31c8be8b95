// Windows-1252 <-> UTF-8 and ASCII case folding.
//
// Bytes 0x00-0x7F and 0xA0-0xFF are the code points of the same number; the
// block 0x80-0x9F is the table below. The five bytes that Windows-1252 leaves
// undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the same
// number, so every byte string survives a trip to UTF-8 and back unchanged.
#include "host/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

constexpr char16_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at `at` (no overlongs, surrogates or
// values past U+10FFFF); returns its length, 0 when the bytes are malformed.
std::size_t decodeUtf8(std::string_view s, std::size_t at, char32_t& cp)
{
    auto byte = [&](std::size_t i) { return std::uint8_t(s[i]); };
    std::uint8_t lead = byte(at);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Whether the text is plain ASCII, which both conversions keep byte for
// byte: a file of such lines is copied, not converted byte by byte.
bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::uint8_t(c) < 0x80; });
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes)
{
    if (isAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        std::uint8_t b = std::uint8_t(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            appendUtf8(out, kHighBlock[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view utf8, char replacement)
{
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = 0;
        std::size_t length = decodeUtf8(utf8, at, cp);
        if (length == 0) {
            out += utf8[at++]; // not UTF-8: already a Windows-1252 byte
            continue;
        }
        at += length;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += char(cp);
            continue;
        }
        char mapped = replacement;
        for (int i = 0; i < 32; ++i) {
            if (kHighBlock[i] == cp) {
                mapped = char(0x80 + i);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

bool hasUtf8Bom(std::string_view bytes)
{
    return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

std::string asciiLowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

std::string asciiUppered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

int asciiCompareNoCase(std::string_view a, std::string_view b)
{
    // Folded here rather than through asciiLower: a listing's sort compares
    // every name with many others, and the bytes are most often equal.
    const auto folded = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return unsigned(u) - unsigned('A') < 26u ? unsigned(u + ('a' - 'A')) : unsigned(u);
    };
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const unsigned x = folded(a[i]);
        const unsigned y = folded(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool asciiEqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && asciiCompareNoCase(a, b) == 0;
}

bool asciiStartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trimBlanks(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string_view trimSpaces(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::optional<std::string_view> takeLine(std::string_view& text, bool textEnds)
{
    const std::size_t end = text.find('\n');
    if (text.empty() || (end == std::string_view::npos && !textEnds))
        return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string escapeLineBreaks(std::string_view text)
{
    // A lone CR or LF would end the line in the file as surely as CR LF does,
    // so it is written the same way.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string joinedWithBlank(std::string_view left, std::string_view right)
{
    std::string out(left);
    if (!(!left.empty() && left.back() == ' ') && !(!right.empty() && right.front() == ' '))
        out += ' ';
    out += right;
    return out;
}

std::string_view trimLine(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t\r");
    return last == std::string_view::npos ? std::string_view() : s.substr(first, last - first + 1);
}

std::size_t boundedLength(const char* text, std::size_t limit)
{
    const void* nul = limit ? std::memchr(text, '\0', limit) : nullptr;
    return nul ? std::size_t(static_cast<const char*>(nul) - text) : limit;
}

} // namespace host
