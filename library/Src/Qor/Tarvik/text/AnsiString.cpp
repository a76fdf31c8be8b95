// The conversions into Qor::AnsiString.
#include "Qor/Tarvik/text/AnsiString.h"

#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

namespace Qor {

AnsiString::AnsiString(const String& other)
{
    // A null text becomes an empty one; the count comes from the source's length, not from a
    // terminator scan.
    const char* text = other;
    Assign(text ? text : "", other.Length());
}

AnsiString::AnsiString(const PString& other)
{
    const char* text = other.Text();
    Assign(text ? text : "", other.Length());
}

} // namespace Qor
