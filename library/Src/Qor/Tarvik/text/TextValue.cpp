// The text value's operations. Growth allocates the new buffer before it lets
// go of the old one, and inserts read a source inside the text's own buffer
// by offset, so a text argument that points into this text stays valid.
#include "Qor/Tarvik/text/TextValue.h"

#include "Qor/Tarvik/base/Format.h"
#include "host/Numbers.h"
#include "host/Text.h"

#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace Qor {

namespace {

// Folds one byte through the host's case mapping. Every case-insensitive compare and search below
// uses Lower, and the character search also uses Upper.
unsigned char Lower(unsigned char c)
{
    return static_cast<unsigned char>(host::asciiLower(char(c)));
}

unsigned char Upper(unsigned char c)
{
    return static_cast<unsigned char>(host::asciiUpper(char(c)));
}

// -1, 0 or 1 over two byte ranges, shorter first on a common prefix.
int CompareBytes(const char* a, std::uint32_t an, const char* b, std::size_t bn)
{
    // memcmp is skipped when either range is empty, so a null pointer with length 0 is never read.
    // Example: "ab" against "abc" matches for two bytes, so the shorter gives -1.
    const std::size_t n = an < bn ? an : bn;
    const int c = n ? std::memcmp(a, b, n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

// The difference of the first differing folded bytes; the end of a text
// counts as a 0 byte.
int CompareBytesIgnoreCase(const char* a, std::uint32_t an, const char* b, std::size_t bn)
{
    // The loop runs to the longer length. Example: "ab" against "ABc" folds equal for two bytes,
    // then 0 against 'c' gives a negative byte difference, not just -1.
    const std::size_t n = an > bn ? an : bn;
    for (std::size_t i = 0; i < n; ++i) {
        const int x = i < an ? Lower(static_cast<unsigned char>(a[i])) : 0;
        const int y = i < bn ? Lower(static_cast<unsigned char>(b[i])) : 0;
        if (x != y)
            return x - y;
    }
    return 0;
}

int FindCharIgnoreCase(const char* s, std::uint32_t n, unsigned ch, unsigned start)
{
    // This matches either case form of ch, so a search for 'a' also finds 'A'. A start at or past
    // the end finds nothing.
    if (!s || start >= n)
        return -1;
    const unsigned char lower = Lower(static_cast<unsigned char>(ch));
    const unsigned char upper = Upper(static_cast<unsigned char>(ch));
    for (std::uint32_t i = start; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == lower || c == upper)
            return int(i);
    }
    return -1;
}

bool Contains(const char* set, char c)
{
    // strchr would find the set's own terminator for a NUL byte, so NUL never counts as a member.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

} // namespace

TextValue::TextValue(const char* source)
{
    // A null source leaves the text without buffer, while an empty source gets a buffer holding
    // only the NUL.
    if (source)
        Assign(source, std::uint32_t(std::strlen(source)));
}

TextValue::TextValue(const char* source, unsigned n)
{
    if (source)
        Assign(source, n);
}

TextValue::TextValue(const TextValue& other)
{
    if (other.text)
        Assign(other.text, other.length);
}

TextValue::TextValue(TextValue&& other) noexcept : text(other.text), capacity(other.capacity), length(other.length)
{
    other.text = nullptr;
    other.capacity = other.length = 0;
}

TextValue::TextValue(const TextValue& other, unsigned start, int count)
{
    // A start past the end leaves the new text without buffer; a start equal to the length gives
    // an empty one.
    if (!other.text || start > other.length)
        return;
    std::uint32_t n;
    // A negative count copies up to the first NUL after start; otherwise it copies at most the
    // bytes that remain.
    if (count < 0)
        n = std::uint32_t(std::strlen(other.text + start));
    else
        n = std::uint32_t(count) < other.length - start ? std::uint32_t(count) : other.length - start;
    Assign(other.text + start, n);
}

TextValue::TextValue(unsigned ch, unsigned count)
{
    // A count of 0 makes no buffer.
    if (count)
        Ins(ch, 0, count);
}

TextValue::~TextValue()
{
    Release();
}

TextValue& TextValue::operator=(const TextValue& other)
{
    if (this != &other) {
        // Copying a text without buffer frees ours, so both end up without buffer.
        if (other.text)
            Assign(other.text, other.length);
        else
            Release();
    }
    return *this;
}

TextValue& TextValue::operator=(TextValue&& other) noexcept
{
    if (this != &other) {
        // Our buffer is freed before the other's is taken over, and the source is left without
        // buffer.
        Release();
        text = other.text;
        capacity = other.capacity;
        length = other.length;
        other.text = nullptr;
        other.capacity = other.length = 0;
    }
    return *this;
}

TextValue& TextValue::operator=(const char* source)
{
    if (source)
        Assign(source, std::uint32_t(std::strlen(source)));
    else
        Release();
    return *this;
}

void TextValue::Release()
{
    Alloc::Delete(text);
    text = nullptr;
    capacity = length = 0;
}

void TextValue::Reserve(std::uint32_t n)
{
    if (n > kMaxLength)
        throw std::bad_alloc();
    // A kept buffer must hold at least n + 2 bytes, the same test Assign uses; otherwise NewSize
    // picks the new size.
    if (text && capacity >= n + 2)
        return;
    const std::uint32_t size = NewSize(n);
    char* grown = static_cast<char*>(Alloc::NewOrThrow(size));
    // Growth keeps the text and its NUL, and a first buffer starts empty.
    if (text)
        std::memcpy(grown, text, length + 1);
    else
        grown[0] = '\0';
    // The old buffer goes only after its bytes were copied.
    Alloc::Delete(text);
    text = grown;
    capacity = size;
}

void TextValue::Assign(const char* bytes, std::uint32_t n)
{
    if (!bytes) {
        Release();
        return;
    }
    // A buffer that fits is reused through memmove, so bytes that overlap this text, such as a
    // part of it, still copy correctly.
    if (text && capacity >= n + 2) {
        std::memmove(text, bytes, n);
    } else {
        if (n > kMaxLength)
            throw std::bad_alloc();
        const std::uint32_t size = NewSize(n);
        // The fresh buffer is filled before the old one is freed, so source bytes inside the old
        // buffer remain readable during the copy.
        char* fresh = static_cast<char*>(Alloc::NewOrThrow(size));
        std::memcpy(fresh, bytes, n);
        Alloc::Delete(text);
        text = fresh;
        capacity = size;
    }
    length = n;
    text[n] = '\0';
}

void TextValue::Setn(const char* source, unsigned n)
{
    if (!source) {
        Release();
        return;
    }
    // The copy stops at the first NUL within n bytes, so Setn("abc", 10) takes three bytes.
    Assign(source, std::uint32_t(host::boundedLength(source, n)));
}

void TextValue::Set(int value, unsigned radix)
{
    char digits[host::kIntegerTextSize];
    const std::string_view text = host::integerText(value, radix, digits);
    Assign(text.data(), std::uint32_t(text.size()));
}

void TextValue::Set(const char* format, va_list args)
{
    char work[kFormatBuffer];
    const int n = VFormatInto(work, sizeof work, format, args);
    // Only a result of 1 to kFormatBuffer - 1 bytes is kept. An empty, failed or truncated result
    // empties the text but keeps its buffer, and a text without buffer stays without one.
    if (n > 0 && n < int(kFormatBuffer)) {
        Assign(work, std::uint32_t(n));
    } else if (text) {
        length = 0;
        text[0] = '\0';
    }
}

void TextValue::Setf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Set(format, args);
    va_end(args);
}

int TextValue::Add(const char* format, va_list args)
{
    char work[kFormatBuffer];
    const int n = VFormatInto(work, sizeof work, format, args);
    // An empty result or a formatter failure is returned unchanged and leaves the text as it was.
    // A result that filled the work area returns -1, also without change.
    if (n <= 0)
        return n;
    if (n >= int(kFormatBuffer))
        return -1;
    InsertBytes(work, std::uint32_t(n), length);
    return n;
}

int TextValue::Addf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = Add(format, args);
    va_end(args);
    return n;
}

void TextValue::InsertBytes(const char* bytes, std::uint32_t n, std::uint32_t pos)
{
    // A pos equal to the length appends. A larger pos, or no bytes, does nothing.
    if (n == 0 || pos > length)
        return;
    // The check is written as a subtraction so that length + n cannot overflow.
    if (n > kMaxLength - length)
        throw std::bad_alloc();
    // A source inside our own buffer is read by offset, since growing may
    // move the buffer.
    const bool inside = text && bytes >= text && bytes < text + capacity;
    const std::size_t offset = inside ? std::size_t(bytes - text) : 0;
    const std::uint32_t total = length + n;
    Reserve(total);
    // This moves the tail and its NUL right by n to open the gap.
    std::memmove(text + pos + n, text + pos, length - pos + 1);
    if (inside) {
        // Bytes that stood at or behind pos have moved on by n.
        for (std::uint32_t i = 0; i < n; ++i) {
            // Example: inserting this text's own "bc" (offset 1, n 2) at 0 into "abcd". After the
            // move the buffer reads "ababcd"; offsets 1 and 2 read from 3 and 4, giving "bcabcd".
            const std::size_t from = offset + i;
            text[pos + i] = text[from < pos ? from : from + n];
        }
    } else {
        std::memcpy(text + pos, bytes, n);
    }
    length = total;
}

void TextValue::Ins(const char* source, unsigned pos)
{
    // A null or empty source, or a pos past the end, changes nothing.
    if (!source || !*source || pos > length)
        return;
    InsertBytes(source, std::uint32_t(std::strlen(source)), pos);
}

void TextValue::Ins(unsigned ch, unsigned pos, unsigned count)
{
    if (count == 0 || pos > length)
        return;
    if (count > kMaxLength - length)
        throw std::bad_alloc();
    // Reserve throws rather than returning short, so the memmove below has room.
    Reserve(length + count);
    std::memmove(text + pos + count, text + pos, length - pos + 1);
    // Only the low byte of ch is repeated.
    std::memset(text + pos, int(static_cast<unsigned char>(ch)), count);
    length += count;
}

void TextValue::Del(unsigned pos, unsigned count)
{
    if (!text || count == 0 || pos >= length)
        return;
    // A count reaching past the end cuts the text at pos.
    if (count >= length - pos) {
        length = pos;
    } else {
        std::memmove(text + pos, text + pos + count, length - pos - count);
        length -= count;
    }
    text[length] = '\0';
}

void TextValue::Left(unsigned n)
{
    if (text && length > n) {
        length = n;
        text[n] = '\0';
    }
}

void TextValue::Right(unsigned n)
{
    if (text && length > n) {
        // memmove is used because the kept tail and the front may overlap.
        std::memmove(text, text + length - n, n);
        length = n;
        text[n] = '\0';
    }
}

void TextValue::SetLength(unsigned n)
{
    // This only ever shortens: a larger n reserves room for n bytes and leaves the length as it
    // is.
    Reserve(n);
    Left(n);
}

void TextValue::Strip(const char* characters)
{
    if (!text || length == 0 || !characters)
        return;
    std::uint32_t kept = 0;
    // Every byte found in characters is removed anywhere in the text, not only at its ends, so
    // Strip(" ") turns " a b " into "ab".
    for (std::uint32_t i = 0; i < length; ++i)
        if (!Contains(characters, text[i]))
            text[kept++] = text[i];
    length = kept;
    text[kept] = '\0';
}

void TextValue::TakeToken(const char* delimiters, TextValue& token)
{
    token.Release();
    if (!text)
        return;
    // A null delimiter set matches nothing, so the token is the whole text.
    const char* set = delimiters ? delimiters : "";
    std::uint32_t begin = 0;
    while (begin < length && Contains(set, text[begin]))
        ++begin;
    std::uint32_t end = begin;
    while (end < length && !Contains(set, text[end]))
        ++end;
    // Example: ",,ab,c" with "," gives begin 2, end 4, token "ab", and leaves ",c". A text of only
    // delimiters leaves the token without buffer and this text empty.
    if (end > begin)
        token.Assign(text + begin, end - begin);
    Del(0, end);
}

void TextValue::ToLower()
{
    for (std::uint32_t i = 0; text && i < length; ++i)
        text[i] = char(Lower(static_cast<unsigned char>(text[i])));
}

void TextValue::ToUpper()
{
    for (std::uint32_t i = 0; text && i < length; ++i)
        text[i] = char(Upper(static_cast<unsigned char>(text[i])));
}

int TextValue::GetInt(int base) const
{
    if (!text)
        return 0;
    const long v = host::scanLong(std::string_view(text, length), nullptr, base);
    // The 32-bit conversion of the original system saturates.
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

unsigned TextValue::GetUInt(int base) const
{
    if (!text)
        return 0;
    const long v = host::scanLong(std::string_view(text, length), nullptr, base);
    // Values beyond UINT_MAX in either direction give UINT_MAX. Within range, -1 becomes UINT_MAX
    // through the wrap below, and 5 stays 5.
    if (v > long(UINT_MAX) || v < -long(UINT_MAX))
        return UINT_MAX;
    // A negative number wraps, as the unsigned conversion does.
    return static_cast<unsigned>(v);
}

float TextValue::GetFloat() const
{
    return float(GetDouble());
}

double TextValue::GetDouble() const
{
    return text ? host::scanDouble(std::string_view(text, length), nullptr) : 0.0;
}

int TextValue::Find(unsigned ch, unsigned start) const
{
    if (!text || start >= length)
        return -1;
    // Only the low byte of ch is sought, within the length rather than up to a NUL.
    const void* hit = std::memchr(text + start, int(static_cast<unsigned char>(ch)), length - start);
    return hit ? int(static_cast<const char*>(hit) - text) : -1;
}

int TextValue::Find(const char* needle, unsigned start) const
{
    if (!text || !needle || start > length)
        return -1;
    // start may equal the length; an empty needle is then found at start.
    const std::size_t at = std::string_view(text, length).find(needle, start);
    return at == std::string_view::npos ? -1 : int(at);
}

int TextValue::FindIgnoreCase(unsigned ch, unsigned start) const
{
    return FindCharIgnoreCase(text, length, ch, start);
}

int TextValue::FindIgnoreCase(const char* needle, unsigned start) const
{
    if (!text)
        return -1;
    return FindIgnoreCase(text, length, needle, start);
}

int TextValue::FindIgnoreCase(const char* s, unsigned ch, unsigned start)
{
    return s ? FindCharIgnoreCase(s, std::uint32_t(std::strlen(s)), ch, start) : -1;
}

int TextValue::FindIgnoreCase(const char* s, unsigned n, const char* needle, unsigned start)
{
    if (!s || !needle || start > n)
        return -1;
    const std::size_t m = std::strlen(needle);
    // An empty needle matches at start, as in Find.
    if (m == 0)
        return int(start);
    if (m > n - start)
        return -1;
    const unsigned char first = Lower(static_cast<unsigned char>(needle[0]));
    // The first folded byte filters candidates before the full folded compare of m bytes.
    for (std::size_t i = start; i + m <= n; ++i) {
        if (Lower(static_cast<unsigned char>(s[i])) != first)
            continue;
        if (CompareBytesIgnoreCase(s + i, std::uint32_t(m), needle, m) == 0)
            return int(i);
    }
    return -1;
}

unsigned TextValue::CopyOut(char* out, unsigned size) const
{
    if (!out || size == 0)
        return 0;
    // A size of 1 writes only the NUL, and the returned count excludes the NUL.
    const unsigned n = length < size - 1 ? length : size - 1;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

int TextValue::Compare(const TextValue& other) const
{
    // A missing buffer compares as empty, so no buffer and an empty buffer are equal here.
    return CompareBytes(text, length, other.text, other.length);
}

int TextValue::Compare(const char* other) const
{
    return CompareBytes(text, length, other, other ? std::strlen(other) : 0);
}

int TextValue::CompareIgnoreCase(const TextValue& other) const
{
    return CompareBytesIgnoreCase(text, length, other.text, other.length);
}

int TextValue::CompareIgnoreCase(const char* other) const
{
    // A null other counts as an empty text.
    return CompareBytesIgnoreCase(text, length, other, other ? std::strlen(other) : 0);
}

namespace {

TextValue::CompareResult ToResult(int c)
{
    return c < 0 ? TextValue::Less : (c == 0 ? TextValue::Equal : TextValue::Greater);
}

// The rule for texts without buffer; true when it decided.
bool CompareMissing(bool mine, bool theirs, TextValue::CompareResult& result)
{
    if (mine && theirs)
        return false;
    // No buffer sorts before any text, even an empty one, so a null text against "" is Less. Two
    // texts without buffer are Equal.
    result = !mine && !theirs ? TextValue::Equal : (!mine ? TextValue::Less : TextValue::Greater);
    return true;
}

} // namespace

TextValue::CompareResult TextValue::CompareWith(const TextValue& other) const
{
    CompareResult r;
    // CompareWith folds case, while the CompareWithMatchCase forms below compare bytes.
    return CompareMissing(text, other.text, r) ? r : ToResult(CompareIgnoreCase(other));
}

TextValue::CompareResult TextValue::CompareWith(const char* other) const
{
    CompareResult r;
    return CompareMissing(text, other, r) ? r : ToResult(CompareIgnoreCase(other));
}

TextValue::CompareResult TextValue::CompareWithMatchCase(const TextValue& other) const
{
    CompareResult r;
    return CompareMissing(text, other.text, r) ? r : ToResult(Compare(other));
}

TextValue::CompareResult TextValue::CompareWithMatchCase(const char* other) const
{
    CompareResult r;
    return CompareMissing(text, other, r) ? r : ToResult(Compare(other));
}

} // namespace Qor
