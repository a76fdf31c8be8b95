// Qor::AnsiString: the 8-bit text of Qor::String without its conversions to
// and from UTF-16, and with constructors from a Qor::String and a pooled
// string. The behaviour of its text operations is that of Qor::TextValue.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/text/TextValue.h"

namespace Qor {

class String;
class PString;

class QOR_API AnsiString : public TextValue {
public:
    using TextValue::TextValue;
    AnsiString() = default;
    AnsiString(const AnsiString&) = default;
    AnsiString(AnsiString&&) noexcept = default;
    // Copies of the text; both always get a buffer (16 bytes for an empty
    // text).
    AnsiString(const String& other);
    AnsiString(const PString& other);
    AnsiString& operator=(const AnsiString&) = default;
    AnsiString& operator=(AnsiString&&) noexcept = default;
    AnsiString& operator=(const char* source)
    {
        TextValue::operator=(source);
        return *this;
    }

    AnsiString& operator+=(const char* source)
    {
        Ins(source, Length());
        return *this;
    }
    AnsiString& operator+=(const TextValue& other)
    {
        Append(other);
        return *this;
    }

    AnsiString Token(const char* delimiters)
    {
        AnsiString token;
        TakeToken(delimiters, token);
        return token;
    }
};

} // namespace Qor
