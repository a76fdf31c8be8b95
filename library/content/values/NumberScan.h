// The number reads of the tag code, made as the C library's "%d" and "%f"
// scans make them but without its locale: leading blanks skipped, the
// longest number at the front taken, the rest ignored.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dapplex {

namespace detail {

inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The float of the plain decimal whose `digits` digits make `mantissa`, the
// last `fraction` of them after the dot; false, for the full scan, when it
// cannot be made here.
//
// A mantissa up to 2^53 and a power of ten up to 10^22 are exact doubles, so
// the one division gives the correctly rounded double d of the decimal x.
// Rounding d once more, to a float, is not always the float nearest x: a
// decimal a hair from halfway between two floats may land on that halfway
// point as a double, and the tie then goes to the even float, which may be
// the farther one ("0.003715073107741773" would come out one step high).
// Only that landing can mislead: a halfway point is itself a double, so one
// lying strictly between x and d would be nearer x than d is. The float of d
// is therefore the float of x unless d is a halfway point, which shows in
// its bits: the 29 bits a float drops are exactly 1 followed by zeros. That
// rare case goes to the full scan.
inline bool plainDecimalToFloat(std::uint64_t mantissa, std::size_t digits, std::size_t fraction, bool negative,
                                float& out)
{
    if (digits == 0 || digits > 19 || fraction > 22 || mantissa > (std::uint64_t(1) << 53))
        return false;
    const double magnitude = double(mantissa) / kPowersOfTen[fraction];
    // A quotient other than 0 lies between 10^-22 and 2^53, where doubles
    // and floats are normal numbers of 53 and 24 significant bits.
    constexpr std::uint64_t kDropped = (std::uint64_t(1) << 29) - 1;
    if ((std::bit_cast<std::uint64_t>(magnitude) & kDropped) == (std::uint64_t(1) << 28))
        return false;
    out = float(negative ? -magnitude : magnitude);
    return true;
}

// A plain decimal (an optional "-", digits with at most one dot) in parts.
struct PlainDecimal {
    std::uint64_t mantissa = 0; // its digits, wrapped beyond 19 of them
    std::size_t digits = 0;
    std::size_t fraction = 0; // of the digits, those after the dot
    bool negative = false;
};

// The plain decimal at `p`, read to the first byte that is none of its own,
// which `p` is left at.
inline PlainDecimal readPlainDecimal(const char*& p, const char* end)
{
    PlainDecimal d;
    d.negative = p < end && *p == '-';
    p += d.negative;
    const char* const whole = p;
    while (p < end && unsigned(*p - '0') < 10)
        d.mantissa = d.mantissa * 10 + unsigned(*p++ - '0');
    d.digits = std::size_t(p - whole);
    if (p < end && *p == '.') {
        const char* const part = ++p;
        while (p < end && unsigned(*p - '0') < 10)
            d.mantissa = d.mantissa * 10 + unsigned(*p++ - '0');
        d.fraction = std::size_t(p - part);
        d.digits += d.fraction;
    }
    return d;
}

// The float of the plain decimal at `p`, read as readPlainDecimal reads it;
// false when it holds no digit or when plainDecimalToFloat leaves it to the
// full scan.
inline bool scanPlainDecimal(const char*& p, const char* end, float& out)
{
    const PlainDecimal d = readPlainDecimal(p, end);
    return plainDecimalToFloat(d.mantissa, d.digits, d.fraction, d.negative, out);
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
// "%f" into a float, rounded once to the nearest float, 0 when no number
// stands at the front; beyond the float range an infinity, as strtof gives.
inline float scanFloatOrZero(std::string_view text)
{
    float value;
    return detail::scanPlainFloat(text, value) ? value : detail::scanFloatInFull(text);
}

} // namespace dapplex
