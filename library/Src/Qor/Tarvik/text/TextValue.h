// The common body of Qor::String and Qor::AnsiString: a growable 8-bit text
// that owns its buffer from Qor::Alloc. Copying copies the text.
//
// Invariants:
// - no buffer means capacity 0 and length 0; such a text converts to a null
//   pointer, is equal only to another text without buffer (or a null text)
//   and less than every other, the empty text with a buffer included;
// - with a buffer, text[length] is 0 and the capacity is a multiple of 16 of
//   at least length + 2: a buffer for length n has (n + 17) & ~15 bytes;
// - a buffer never shrinks; whole-text assignments reuse it when the new
//   text fits;
// - bytes compare as unsigned values; case folding is ASCII (A-Z, a-z) only;
// - every operation is safe when its text argument lies inside this text's
//   own buffer.
// Running out of memory throws std::bad_alloc; nothing else throws.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdarg>
#include <cstdint>

namespace Qor {

class QOR_API TextValue {
public:
    enum CompareResult { Less = 0, Equal = 1, Greater = 2 };

    // Capacity for a text of n bytes.
    static constexpr std::uint32_t NewSize(std::uint32_t n) { return (n + 17) & ~std::uint32_t(15); }
    static constexpr std::uint32_t kMaxLength = 0xFFFFFFFFu - 32;
    static constexpr unsigned kFormatBuffer = 8192;

    TextValue() = default;
    TextValue(const char* text);
    TextValue(const char* text, unsigned n);
    TextValue(const TextValue& other);
    TextValue(TextValue&& other) noexcept;
    TextValue(const TextValue& other, unsigned start, int count);
    TextValue(unsigned ch, unsigned count);
    ~TextValue();

    TextValue& operator=(const TextValue& other);
    TextValue& operator=(TextValue&& other) noexcept;
    TextValue& operator=(const char* text);

    void Setn(const char* text, unsigned n);
    // Radix 10 writes a sign; other radixes (2 to 36) write the 32 bits as
    // unsigned. A radix outside 2 to 36 gives the empty text.
    void Set(int value, unsigned radix);
    // Formats in the "C" locale; a failed or empty result, or one of 8192
    // bytes or more, leaves the text empty (a buffer stays).
    void Set(const char* format, va_list args);
    void Setf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Appends formatted text; returns the bytes appended, or 0 or a negative
    // value (appending nothing) when the result is empty, failed or does not
    // fit 8192 bytes.
    int Add(const char* format, va_list args);
    int Addf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Ins(const char* text, unsigned pos);
    void Ins(unsigned ch, unsigned pos, unsigned count);
    void Del(unsigned pos, unsigned count);
    void Left(unsigned n);
    void Right(unsigned n);
    void SetLength(unsigned n);
    void Strip(const char* characters);
    void ToLower();
    void ToUpper();

    operator const char*() const { return text; }
    unsigned Length() const { return length; }
    unsigned Size() const { return text ? length + 1 : 0; }
    unsigned AllocSize() const { return capacity; }
    unsigned operator[](int index) const { return static_cast<unsigned char>(text[index]); }
    char& operator[](int index) { return text[index]; }

    int GetInt(int base = 10) const;
    unsigned GetUInt(int base = 10) const;
    float GetFloat() const;
    double GetDouble() const;

    // Searches answer -1 when not found, and for a start past the end.
    int Find(unsigned ch, unsigned start = 0) const;
    int Find(const char* text, unsigned start = 0) const;
    int FindIgnoreCase(unsigned ch, unsigned start = 0) const;
    int FindIgnoreCase(const char* text, unsigned start = 0) const;
    static int FindIgnoreCase(const char* s, unsigned ch, unsigned start);
    static int FindIgnoreCase(const char* s, unsigned length, const char* text, unsigned start);

    int Compare(const TextValue& other) const;
    int Compare(const char* other) const;
    int CompareIgnoreCase(const TextValue& other) const;
    int CompareIgnoreCase(const char* other) const;
    bool EqualsIgnoreCase(const TextValue& other) const { return CompareWith(other) == Equal; }
    bool EqualsIgnoreCase(const char* other) const { return CompareWith(other) == Equal; }

    bool operator<(const TextValue& o) const { return CompareWithMatchCase(o) == Less; }
    bool operator>(const TextValue& o) const { return CompareWithMatchCase(o) == Greater; }
    bool operator==(const TextValue& o) const { return CompareWithMatchCase(o) == Equal; }
    bool operator!=(const TextValue& o) const { return CompareWithMatchCase(o) != Equal; }
    bool operator<=(const TextValue& o) const { return CompareWithMatchCase(o) != Greater; }
    bool operator>=(const TextValue& o) const { return CompareWithMatchCase(o) != Less; }
    bool operator<(const char* o) const { return CompareWithMatchCase(o) == Less; }
    bool operator>(const char* o) const { return CompareWithMatchCase(o) == Greater; }
    bool operator==(const char* o) const { return CompareWithMatchCase(o) == Equal; }
    bool operator!=(const char* o) const { return CompareWithMatchCase(o) != Equal; }
    bool operator<=(const char* o) const { return CompareWithMatchCase(o) != Greater; }
    bool operator>=(const char* o) const { return CompareWithMatchCase(o) != Less; }

    QOR_ALLOCATED_CLASS

protected:
    // Copies the text into `out` (size counts the NUL, at least 1): at most
    // size - 1 bytes; returns the bytes copied.
    unsigned CopyOut(char* out, unsigned size) const;
    // Exactly n bytes of `bytes` (null: no buffer).
    void Assign(const char* bytes, std::uint32_t n);
    // Appends all bytes of `other`.
    void Append(const TextValue& other) { InsertBytes(other.text, other.length, length); }
    // Moves the next token into `token` (see Token of the derived classes).
    void TakeToken(const char* delimiters, TextValue& token);
    // Frees the buffer: no buffer any more.
    void Release();

private:
    CompareResult CompareWith(const TextValue& other) const;
    CompareResult CompareWith(const char* other) const;
    CompareResult CompareWithMatchCase(const TextValue& other) const;
    CompareResult CompareWithMatchCase(const char* other) const;
    // Makes room for n bytes, keeping the text.
    void Reserve(std::uint32_t n);
    void InsertBytes(const char* bytes, std::uint32_t n, std::uint32_t pos);

    char* text = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t length = 0;
};

} // namespace Qor
