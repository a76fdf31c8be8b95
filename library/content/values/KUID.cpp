// Reading and writing KUIDs: the text forms and the packed form.
//
// Numbers in the text forms are read as the C library's "%d" reads them; a
// number beyond the 32-bit range is held at the nearest 32-bit value, which
// then falls outside every valid user range and version range.
#include "content/values/KUID.h"

#include "content/values/NumberScan.h"
#include "host/Text.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace dapplex {

namespace {

constexpr KUID kStartingValue = KUID::FromFields(KUID::kMaxUser, -1, 0);

// One "%d" conversion at `at`; false, leaving `value` alone, when no number
// stands there.
bool scanInt(std::string_view text, std::size_t& at, int& value)
{
    std::size_t used = 0;
    if (!dapplex::scanInt(text.substr(at), used, value))
        return false;
    at += used;
    return true;
}

// The scan of "%d:%d" or "%d:%d:%d" into the fields, stopping at the first
// thing that does not fit. True when every field was read; `at` is left
// behind the last field read.
bool scanFields(std::string_view text, int* const* fields, int count, std::size_t& at)
{
    at = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ':')
                return false;
            ++at;
        }
        if (!scanInt(text, at, *fields[i]))
            return false;
    }
    return true;
}

// True when `text` holds the ">" that closes a form opened with "<" at `at`,
// right behind its last field.
bool closesAt(std::string_view text, std::size_t at)
{
    return at < text.size() && text[at] == '>';
}

bool onlyDigitsMinusColon(std::string_view text, int& colons)
{
    colons = 0;
    for (char c : text) {
        if (c == ':')
            ++colons;
        else if (!(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

// The parse of every text form. `whole` tells whether the text is a KUID
// written whole: each field of its form read, and a form opened with "<"
// closed by a ">" right behind its last field. A text cut short keeps the
// starting value in the fields it lacks, which reads as an ordinary KUID
// (user 33554431 packs to -1): those who take a KUID as an item's identity
// ask for the whole text.
KUID parse(std::string_view text, bool& whole)
{
    whole = false;
    if (host::asciiEqualNoCase(text, "<NULL>")) {
        whole = true;
        return kNullKUID;
    }

    KUID k = kStartingValue;
    int* userContent[2] = {&k.user, &k.content};
    int* all[3] = {&k.user, &k.content, &k.version};
    int colons = 0;
    std::size_t at = 0;

    // The letters of the prefix may come in any case, the rest exactly.
    auto prefixed = [&](std::string_view prefix) {
        return text.size() >= prefix.size() && text[0] == '<' && host::asciiStartsWithNoCase(text.substr(1, 4), "kuid")
            && text.substr(5, prefix.size() - 5) == prefix.substr(5);
    };
    if (prefixed("<kuid:")) {
        whole = scanFields(text.substr(6), userContent, 2, at) && closesAt(text.substr(6), at);
        k.version = k.user < 0 ? 127 : 0;
    } else if (prefixed("<kuid2:")) {
        // Every valid user, negative ones included, so that each "<kuid2:"
        // text the writer makes reads back as the KUID it was made from.
        whole = scanFields(text.substr(7), all, 3, at) && closesAt(text.substr(7), at);
    } else if (!text.empty() && onlyDigitsMinusColon(text, colons) && colons == 1) {
        whole = scanFields(text, userContent, 2, at) && at == text.size();
        k.version = k.user < 0 ? 127 : 0;
    } else if (!text.empty() && text[0] == '<'
               && onlyDigitsMinusColon(text.substr(1, text.size() - 1 - (text.size() > 1 && text.back() == '>')), colons)
               && colons == 1) {
        whole = scanFields(text.substr(1), userContent, 2, at) && closesAt(text.substr(1), at);
        k.version = k.user < 0 ? 127 : 0;
    } else if (onlyDigitsMinusColon(text, colons) && colons == 0) {
        k.user = -1;
        k.version = 127;
        whole = scanInt(text, at, k.content) && at == text.size();
    } else {
        return kNullKUID;
    }

    if (k.user < KUID::kMinUser || k.user > KUID::kMaxUser || k.version < 0 || k.version > 127)
        return kNullKUID;
    return k;
}

const Qor::PString& nullText()
{
    static const Qor::PString* text = new Qor::PString("<NULL>");
    return *text;
}

} // namespace

KUID::KUID(int user, int content)
{
    if (user < kMinUser || user > kMaxUser)
        return;
    this->user = user;
    this->content = content;
    version = user < 0 ? 127 : 0;
}

KUID::KUID(const char* text) : KUID(Parse(text ? std::string_view(text) : std::string_view())) {}

KUID KUID::Parse(std::string_view text, bool* whole)
{
    bool read = false;
    const KUID k = parse(text, read);
    if (whole)
        *whole = read;
    return k;
}

bool KUID::IsWholeText(std::string_view text)
{
    bool whole = false;
    parse(text, whole);
    return whole;
}

bool KUID::IsNull() const
{
    return *this == kNullKUID;
}

Qor::PString KUID::GetText() const
{
    if (IsNull())
        return nullText();
    char text[kTextMax];
    return Qor::PString(text, unsigned(WriteText(text) - text));
}

char* KUID::WriteText(char* out) const
{
    const auto put = [&out](std::string_view piece) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    };
    const auto number = [&out](int value) { out = std::to_chars(out, out + 11, value).ptr; };
    if (IsNull()) {
        put("<NULL>");
        return out;
    }
    put(HasShortForm() ? "<kuid:" : "<kuid2:");
    number(user);
    *out++ = ':';
    number(content);
    if (!HasShortForm()) {
        *out++ = ':';
        number(version);
    }
    *out++ = '>';
    return out;
}

Qor::String KUID::GetString() const
{
    Qor::String text;
    if (IsNull())
        text = "NULLKUID";
    else if (HasShortForm())
        text.Setf("kuid %d %d", user, content);
    else
        text.Setf("kuid2 %d %d %d", user, content, version);
    return text;
}

void KUID::Pack(std::uint32_t words[2]) const
{
    words[0] = ((std::uint32_t(version) & 0x7F) << 25) | (std::uint32_t(user) & 0x1FFFFFF);
    words[1] = std::uint32_t(content);
}

void KUID::Pack(unsigned char bytes[8]) const
{
    std::uint32_t words[2];
    Pack(words);
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<unsigned char>(words[w] >> (8 * b));
}

KUID KUID::Unpack(const std::uint32_t words[2])
{
    std::uint32_t user = words[0] & 0x1FFFFFF;
    if (user & 0x1000000)
        user |= 0xFE000000;
    return FromFields(int(user), int(words[1]), int(words[0] >> 25));
}

KUID KUID::Unpack(const unsigned char bytes[8])
{
    std::uint32_t words[2] = {0, 0};
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            words[w] |= std::uint32_t(bytes[w * 4 + b]) << (8 * b);
    return Unpack(words);
}

bool KUID::FromTagData(const unsigned char* bytes, std::uint32_t size, KUID& out)
{
    if (!bytes || size != kPackedBytes)
        return false;
    out = Unpack(bytes);
    return true;
}

} // namespace dapplex
