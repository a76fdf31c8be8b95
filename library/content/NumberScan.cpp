// Locale-free "%d" and "%f" scans over the host's number reader.
//
// The tag files' numbers are nearly all short plain decimals ("12",
// "-3.25"), so both scans first try a direct read of such a number and hand
// everything else (exponents, hexadecimal, infinities, long digit strings)
// to the host's reader. The direct read gives exactly the host's result:
// for the integer, at most 18 digits cannot overflow; for the float, a
// mantissa below 2^53 and a power of ten up to 10^22 are both exact
// doubles, so one correctly rounded division is the correctly rounded
// value of the decimal, as the host's reader gives it.
#include "content/NumberScan.h"

#include "host/Numbers.h"

#include <cfloat>
#include <climits>
#include <cmath>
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

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal (digits, at most one dot, no exponent) read exactly into
// `value`; false when the text holds something the host's reader must see.
// `used` is 0 when no digit stands at the front.
bool directDouble(std::string_view text, double& value, std::size_t& used)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    used = 0;
    value = 0.0;
    while (p < end && isScanBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p++ == '-';
        // A second sign: no number.
        if (p < end && (*p == '+' || *p == '-'))
            return true;
    }
    std::uint64_t mantissa = 0;
    const char* const whole = p;
    while (p < end && unsigned(*p - '0') < 10)
        mantissa = mantissa * 10 + unsigned(*p++ - '0');
    std::size_t digits = std::size_t(p - whole), fraction = 0;
    if (p < end && *p == '.') {
        const char* const part = ++p;
        while (p < end && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        fraction = std::size_t(p - part);
        digits += fraction;
    }
    if (digits == 0) {
        // No number, unless the host's reader finds one ("inf", "nan").
        if (p < end && !isScanBlank(*p) && *p != '.')
            return false;
        return true;
    }
    // An exponent or a hexadecimal prefix goes to the host's reader, and
    // so does a mantissa that 19 digits may not hold exactly.
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X' || *p == 'p' || *p == 'P'))
        return false;
    if (digits > 19 || mantissa > (std::uint64_t(1) << 53) || fraction > 22)
        return false;
    const double magnitude = double(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    used = std::size_t(p - text.data());
    return true;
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

float scanFloatOrZero(std::string_view text)
{
    std::size_t used = 0;
    double v;
    if (directDouble(text, v, used)) {
        // A direct read is finite and well inside the float range.
        return used == 0 ? 0.0f : float(v);
    }
    v = host::scanDouble(text, &used);
    if (used == 0 || std::isnan(v))
        return used == 0 ? 0.0f : float(v);
    if (std::fabs(v) > double(FLT_MAX))
        return v < 0 ? -INFINITY : INFINITY;
    return float(v);
}

} // namespace dapplex
