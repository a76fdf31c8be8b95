// Locale-free "%d" and "%f" scans over the host's number reader.
//
// The tag files' numbers are nearly all short plain decimals ("12",
// "-3.25"), so both scans first try a direct read of such a number (the
// float's in NumberScan.h) and hand everything else (exponents,
// hexadecimal, infinities, long digit strings, and the rare plain decimal
// that the direct read cannot round to a float in one step) to the host's
// reader. The direct read gives exactly the host's result: for the integer,
// at most 18 digits cannot overflow.
#include "content/values/NumberScan.h"

#include "host/Numbers.h"

#include <climits>
#include <cstdint>

namespace dapplex {

namespace {

// The blanks the C library's scans skip.
bool isScanBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool scanInt(std::string_view text, std::size_t& used, int& value)
{
    used = 0;
    std::size_t at = 0;
    while (at < text.size() && isScanBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (!(at < text.size() && (text[at] == '+' || text[at] == '-'))) {
        const std::size_t start = at;
        std::uint64_t magnitude = 0;
        const std::size_t stop = text.size() - start > 18 ? start + 18 : text.size();
        while (at < stop && unsigned(text[at] - '0') < 10)
            magnitude = magnitude * 10 + unsigned(text[at++] - '0');
        const bool more = at < text.size() && isDigit(text[at]);
        // A hexadecimal prefix is read only in base 16, so "0x" here is 0.
        if (!more) {
            if (at == start)
                return false;
            used = at;
            const std::int64_t v = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
            value = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
            return true;
        }
    }
    const long v = host::scanLong(text, &used);
    if (used == 0)
        return false;
    value = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
    return true;
}

int scanIntOrZero(std::string_view text)
{
    std::size_t used = 0;
    int value = 0;
    scanInt(text, used, value);
    return value;
}

float detail::scanFloatInFull(std::string_view text)
{
    return host::scanFloat(text, nullptr); // 0 where no number stands
}

} // namespace dapplex
