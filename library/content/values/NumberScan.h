// The number reads of the tag code, made as the C library's "%d" and "%f"
// scans make them but without its locale: leading blanks skipped, the
// longest number at the front taken, the rest ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dapplex {

namespace detail {

inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal at `p` (an optional "-", digits with at most one dot),
// read to the first byte that is none of these, which `p` is left at; false
// when it holds no digit or more digits than a double holds exactly. A
// mantissa below 2^53 and a power of ten up to 10^22 are exact doubles, so
// the one division gives the correctly rounded double that the full scan
// gives, and the float made from it is the same.
inline bool scanPlainDecimal(const char*& p, const char* end, float& out)
{
    const bool negative = p < end && *p == '-';
    p += negative;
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
    if (digits == 0 || digits > 19 || fraction > 22 || mantissa > (std::uint64_t(1) << 53))
        return false;
    const double magnitude = double(mantissa) / kPowersOfTen[fraction];
    out = float(negative ? -magnitude : magnitude);
    return true;
}

// The "%f" scan of a plain decimal at the very front of `text`, followed by
// the end, a blank or a further dot, which is nearly every number a tag
// file holds; false, for the full scan, for anything else.
inline bool scanPlainFloat(std::string_view text, float& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    if (!scanPlainDecimal(p, end, out))
        return false;
    return p == end || *p == ' ' || *p == '\t' || *p == '.';
}

// scanFloatOrZero for every text.
float scanFloatInFull(std::string_view text);

} // namespace detail

// "%d": false, leaving `value` alone, when no number stands at the front.
// `used` gets the bytes read. A number beyond the 32-bit range is held at
// the nearest 32-bit value.
bool scanInt(std::string_view text, std::size_t& used, int& value);
// "%d", 0 when no number stands at the front.
int scanIntOrZero(std::string_view text);
// "%f" into a float, 0 when no number stands at the front; beyond the float
// range an infinity, as strtof gives.
inline float scanFloatOrZero(std::string_view text)
{
    float value;
    return detail::scanPlainFloat(text, value) ? value : detail::scanFloatInFull(text);
}

} // namespace dapplex
