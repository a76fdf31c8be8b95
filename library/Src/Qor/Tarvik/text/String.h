// Qor::String, the library's growable 8-bit text (UTF-8 on this system), with
// conversion to and from UTF-16. The behaviour of its text operations is
// that of Qor::TextValue.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/text/TextValue.h"

namespace Qor {

class QOR_API String : public TextValue {
public:
    using TextValue::TextValue;
    String() = default;
    String(const String&) = default;
    String(String&&) noexcept = default;
    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;
    String& operator=(const char* source)
    {
        TextValue::operator=(source);
        return *this;
    }

    String& operator+=(const char* source)
    {
        Ins(source, Length());
        return *this;
    }
    String& operator+=(const TextValue& other)
    {
        Append(other);
        return *this;
    }

    // Skips leading delimiters, removes them and the token behind them from
    // this string and returns the token (without buffer when there is
    // none); the delimiter behind the token stays at the front.
    String Token(const char* delimiters)
    {
        String token;
        TakeToken(delimiters, token);
        return token;
    }

    // Exactly `length` bytes of `source`; a negative length means up to its
    // NUL; a null source frees the buffer.
    void SetANSI(const char* source, int length);
    // Copies at most size - 1 bytes and a NUL; returns the bytes copied.
    unsigned GetANSI(char* out, unsigned size) const { return CopyOut(out, size); }
    // UTF-16 to this string's UTF-8; a negative length means up to the NUL.
    // Malformed UTF-16 (an unpaired surrogate) leaves the string without
    // buffer.
    void SetUnicode(const unsigned short* source, int length);
    // At most size - 1 code units and a 0; returns the units written, or -1
    // when the text is not valid UTF-8 (nothing written then).
    int GetUnicode(unsigned short* out, unsigned size) const;
};

} // namespace Qor
