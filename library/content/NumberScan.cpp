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

// The leading blanks and the one sign of a scan; false when a second sign
// follows, which the host's reader takes as no number.
bool scanSign(std::string_view text, std::size_t& at, bool& negative)
{
    at = 0;
    while (at < text.size() && isScanBlank(text[at]))
        ++at;
    negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    return !(at < text.size() && (text[at] == '+' || text[at] == '-'));
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal (digits, at most one dot, no exponent) read exactly into
// `value`; false when the text holds something the host's reader must see.
// `used` is 0 when no digit stands at the front.
bool directDouble(std::string_view text, double& value, std::size_t& used)
{
    std::size_t at;
    bool negative;
    used = 0;
    if (!scanSign(text, at, negative)) {
        value = 0.0;
        return true;
    }
    std::uint64_t mantissa = 0;
    unsigned significant = 0, fraction = 0, digits = 0;
    bool dot = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            ++digits;
            if (dot)
                ++fraction;
            if (significant == 0 && c == '0')
                continue;
            if (++significant > 19)
                return false;
            mantissa = mantissa * 10 + unsigned(c - '0');
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        // No number, unless the host's reader finds one: "inf", "nan", and
        // a dot followed by nothing it could read are all it might see.
        if (at < text.size() && text[at] != '.' && !isScanBlank(text[at]))
            return false;
        value = 0.0;
        return true;
    }
    // An exponent or a hexadecimal prefix goes to the host's reader.
    if (at < text.size()) {
        const char c = text[at];
        if (c == 'e' || c == 'E' || c == 'x' || c == 'X' || c == 'p' || c == 'P')
            return false;
    }
    if (mantissa > (std::uint64_t(1) << 53) || fraction > 22)
        return false;
    const double magnitude = double(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    used = at;
    return true;
}

} // namespace

bool scanInt(std::string_view text, std::size_t& used, int& value)
{
    used = 0;
    std::size_t at;
    bool negative;
    if (scanSign(text, at, negative)) {
        const std::size_t start = at;
        std::uint64_t magnitude = 0;
        while (at < text.size() && isDigit(text[at]) && at - start < 18)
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
    if (!directDouble(text, v, used))
        v = host::scanDouble(text, &used);
    if (used == 0 || std::isnan(v))
        return used == 0 ? 0.0f : float(v);
    if (std::fabs(v) > double(FLT_MAX))
        return v < 0 ? -INFINITY : INFINITY;
    return float(v);
}

} // namespace dapplex
