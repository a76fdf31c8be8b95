// Locale-free number parsing and C-format printing.
//
// Parsing stands on std::from_chars, which never looks at the locale, with
// the parts of strtod/strtof/strtol that from_chars lacks added around it: a
// leading "+", "0x" prefixes, leading blanks for the scan functions, and
// strtod's (strtof's) answers for values out of range.
//
// formatCv() walks the format itself and prints each conversion on its own
// under the "C" locale, so that only the exponents of printed %e/%E/%g/%G
// numbers are widened to three digits and the literal text of the format is
// copied untouched.
#include "host/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <limits>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <type_traits>

namespace host {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

locale_t cLocale()
{
    static locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Runs `work` with this thread switched to the "C" locale.
template <typename Work>
auto inCLocale(Work&& work)
{
    struct Restore {
        locale_t previous;
        ~Restore()
        {
            if (previous)
                ::uselocale(previous);
        }
    } restore{cLocale() ? ::uselocale(cLocale()) : locale_t(0)};
    return work();
}

// The value strtod (strtof for a float) gives for a number that from_chars
// found out of range.
template <typename Real>
Real outOfRangeValue(std::string_view number)
{
    std::string copy(number);
    return inCLocale([&] {
        if constexpr (std::is_same_v<Real, float>)
            return std::strtof(copy.c_str(), nullptr);
        else
            return std::strtod(copy.c_str(), nullptr);
    });
}

// A double or a float at the start of `text` (no blanks skipped), rounded
// once from the decimal or hexadecimal digits to that type; `used` is 0 when
// there is none. `outOfRange` tells that the value is strtod's (strtof's)
// answer for a number too large or too small for the type.
template <typename Real>
Real leadingNumber(std::string_view text, std::size_t& used, bool& outOfRange)
{
    used = 0;
    outOfRange = false;
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        return Real(0);
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    Real value = 0;
    std::from_chars_result result{};
    bool hex = text.size() - at >= 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
    if (hex) {
        // from_chars takes a sign of its own, which has no place after "0x".
        const bool signAfterPrefix = text.size() - at > 2 && (text[at + 2] == '-' || text[at + 2] == '+');
        if (!signAfterPrefix)
            result = std::from_chars(begin + 2, end, value, std::chars_format::hex);
        if (signAfterPrefix || result.ec == std::errc::invalid_argument) {
            // "0x" without hex digits reads as the number 0 followed by "x".
            used = at + 1;
            return negative ? -Real(0) : Real(0);
        }
    } else {
        result = std::from_chars(begin, end, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument)
            return Real(0);
    }
    used = std::size_t(result.ptr - text.data());
    if (result.ec == std::errc::result_out_of_range) {
        outOfRange = true;
        return outOfRangeValue<Real>(text.substr(0, used));
    }
    return negative ? -value : value;
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// An integer at the start of `text` as strtol reads it, after blanks: the
// magnitude saturates, `overflow` tells when it did; `used` 0 means none.
std::uint64_t leadingInteger(std::string_view text, int base, bool& negative, bool& overflow, std::size_t& used)
{
    negative = false;
    overflow = false;
    used = 0;
    if (base != 0 && (base < 2 || base > 36))
        return 0;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    bool prefixed = text.size() - at >= 3 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')
                    && isHexDigit(text[at + 2]);
    if ((base == 0 || base == 16) && prefixed) {
        base = 16;
        at += 2;
    } else if (base == 0) {
        base = at < text.size() && text[at] == '0' ? 8 : 10;
    }
    std::uint64_t magnitude = 0;
    std::size_t start = at;
    for (; at < text.size() && digitValue(text[at]) < base; ++at) {
        unsigned digit = unsigned(digitValue(text[at]));
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / unsigned(base))
            overflow = true;
        else
            magnitude = magnitude * unsigned(base) + digit;
    }
    if (at == start)
        return 0;
    used = at;
    return magnitude;
}

} // namespace

std::optional<double> parseDouble(std::string_view text)
{
    if (text.empty() || isBlank(text.front()))
        return std::nullopt;
    std::size_t used = 0;
    bool outOfRange = false;
    double value = leadingNumber<double>(text, used, outOfRange);
    // An overflow is refused rather than read as infinity; an underflow
    // keeps strtod's nearest value.
    if (used != text.size() || (outOfRange && std::isinf(value)))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInt(std::string_view text, int base)
{
    if (text.empty() || isBlank(text.front()))
        return std::nullopt;
    bool negative = false, overflow = false;
    std::size_t used = 0;
    std::uint64_t magnitude = leadingInteger(text, base, negative, overflow, used);
    if (used == 0 || used != text.size() || overflow)
        return std::nullopt;
    constexpr std::uint64_t kMaxPositive = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kMaxPositive + 1)
            return std::nullopt;
        return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    }
    if (magnitude > kMaxPositive)
        return std::nullopt;
    return std::int64_t(magnitude);
}

namespace {

template <typename Real>
Real scanNumber(std::string_view text, std::size_t* consumed)
{
    std::size_t blanks = 0;
    while (blanks < text.size() && isBlank(text[blanks]))
        ++blanks;
    std::size_t used = 0;
    bool outOfRange = false;
    const Real value = leadingNumber<Real>(text.substr(blanks), used, outOfRange);
    if (consumed)
        *consumed = used == 0 ? 0 : blanks + used;
    return value;
}

} // namespace

double scanDouble(std::string_view text, std::size_t* consumed)
{
    return scanNumber<double>(text, consumed);
}

float scanFloat(std::string_view text, std::size_t* consumed)
{
    return scanNumber<float>(text, consumed);
}

std::string_view integerText(int value, unsigned radix, char (&digits)[kIntegerTextSize])
{
    std::to_chars_result r{digits, std::errc()};
    if (radix == 10)
        r = std::to_chars(digits, digits + sizeof digits, value);
    else if (radix >= 2 && radix <= 36)
        r = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(value), int(radix));
    return std::string_view(digits, std::size_t(r.ptr - digits));
}

long scanLong(std::string_view text, std::size_t* consumed, int base)
{
    std::size_t blanks = 0;
    while (blanks < text.size() && isBlank(text[blanks]))
        ++blanks;
    bool negative = false, overflow = false;
    std::size_t used = 0;
    std::uint64_t magnitude = leadingInteger(text.substr(blanks), base, negative, overflow, used);
    if (consumed)
        *consumed = used == 0 ? 0 : blanks + used;
    constexpr std::uint64_t kMaxPositive = std::uint64_t(LONG_MAX);
    if (negative)
        return overflow || magnitude > kMaxPositive + 1 ? LONG_MIN : long(0 - magnitude);
    return overflow || magnitude > kMaxPositive ? LONG_MAX : long(magnitude);
}

std::string widenExponents(std::string_view printed)
{
    std::string out;
    out.reserve(printed.size() + 4);
    std::size_t at = 0;
    while (at < printed.size()) {
        char c = printed[at];
        bool afterMantissa = at > 0 && ((printed[at - 1] >= '0' && printed[at - 1] <= '9') || printed[at - 1] == '.');
        if ((c == 'e' || c == 'E') && afterMantissa && at + 1 < printed.size()
            && (printed[at + 1] == '+' || printed[at + 1] == '-')) {
            std::size_t digits = at + 2;
            while (digits < printed.size() && printed[digits] >= '0' && printed[digits] <= '9')
                ++digits;
            std::size_t count = digits - (at + 2);
            if (count > 0) {
                out.append(printed.substr(at, 2));
                if (count < 3)
                    out.append(3 - count, '0');
                out.append(printed.substr(at + 2, count));
                at = digits;
                continue;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

namespace {

// One conversion of a format, printed with its own argument.
template <typename T>
void appendConverted(std::string& out, const std::string& directive, T value)
{
    char buffer[256];
    int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (n < 0)
        return;
    if (std::size_t(n) < sizeof buffer) {
        out.append(buffer, std::size_t(n));
        return;
    }
    std::string big(std::size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.append(big.data(), std::size_t(n));
}

// Pads a printed number to `width` as printf would: spaces on the left, on
// the right for "-", zeros after the sign for "0" (finite numbers only).
std::string padToWidth(std::string printed, long width, const std::string& flags, bool finite)
{
    if (width < 0 || printed.size() >= std::size_t(width))
        return printed;
    std::size_t missing = std::size_t(width) - printed.size();
    if (flags.find('-') != std::string::npos)
        return printed + std::string(missing, ' ');
    if (flags.find('0') != std::string::npos && finite) {
        std::size_t sign = !printed.empty() && (printed[0] == '-' || printed[0] == '+' || printed[0] == ' ') ? 1 : 0;
        return printed.insert(sign, missing, '0');
    }
    return std::string(missing, ' ') + printed;
}

// Printing the whole format in one call, for positional ("%1$d") formats,
// which cannot be taken apart conversion by conversion.
std::string formatWhole(const char* format, va_list args)
{
    va_list retry;
    va_copy(retry, args);
    char buffer[512];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string out;
    if (n >= 0 && std::size_t(n) < sizeof buffer) {
        out.assign(buffer, std::size_t(n));
    } else if (n >= 0) {
        out.assign(std::size_t(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, retry);
        out.resize(std::size_t(n));
    }
    va_end(retry);
    return widenExponents(out);
}

std::string formatEach(const char* format, va_list args)
{
    std::string out;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            std::size_t n = next ? std::size_t(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string flags;
        while (*p && std::strchr("-+ #0'", *p))
            flags += *p++;
        long width = -1;
        if (*p == '*') {
            int given = va_arg(args, int);
            if (given < 0) // a negative width is the "-" flag
                flags += '-';
            width = given < 0 ? -long(given) : long(given);
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9')
                width = std::min(width * 10 + (*p++ - '0'), 1L << 20);
        }
        std::string precision;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int given = va_arg(args, int);
                if (given >= 0) // a negative precision counts as none
                    precision = "." + std::to_string(given);
                ++p;
            } else {
                precision = ".";
                while (*p >= '0' && *p <= '9')
                    precision += *p++;
            }
        }
        std::string length;
        while (*p && std::strchr("hlLjztq", *p))
            length += *p++;
        char conversion = *p;
        if (!conversion) {
            out.append(start); // a lone "%" at the end prints as written
            break;
        }
        ++p;
        std::string directive = "%" + flags + (width >= 0 ? std::to_string(width) : std::string()) + precision + length;
        directive += conversion;
        switch (conversion) {
        case 'd': case 'i':
            if (length == "l") appendConverted(out, directive, va_arg(args, long));
            else if (length == "ll" || length == "q") appendConverted(out, directive, va_arg(args, long long));
            else if (length == "j") appendConverted(out, directive, va_arg(args, intmax_t));
            else if (length == "z") appendConverted(out, directive, va_arg(args, ssize_t));
            else if (length == "t") appendConverted(out, directive, va_arg(args, ptrdiff_t));
            else appendConverted(out, directive, va_arg(args, int));
            break;
        case 'u': case 'o': case 'x': case 'X':
            if (length == "l") appendConverted(out, directive, va_arg(args, unsigned long));
            else if (length == "ll" || length == "q") appendConverted(out, directive, va_arg(args, unsigned long long));
            else if (length == "j") appendConverted(out, directive, va_arg(args, uintmax_t));
            else if (length == "z") appendConverted(out, directive, va_arg(args, size_t));
            else if (length == "t") appendConverted(out, directive, va_arg(args, ptrdiff_t));
            else appendConverted(out, directive, va_arg(args, unsigned));
            break;
        case 'f': case 'F': case 'a': case 'A':
            if (length == "L") appendConverted(out, directive, va_arg(args, long double));
            else appendConverted(out, directive, va_arg(args, double));
            break;
        case 'e': case 'E': case 'g': case 'G': {
            // Printed without the width, widened, then padded: the width
            // counts the three-digit exponent.
            std::string bare = "%" + flags + precision + length + conversion;
            std::string printed;
            bool finite;
            if (length == "L") {
                long double value = va_arg(args, long double);
                finite = std::isfinite(value);
                appendConverted(printed, bare, value);
            } else {
                double value = va_arg(args, double);
                finite = std::isfinite(value);
                appendConverted(printed, bare, value);
            }
            out += padToWidth(widenExponents(printed), width, flags, finite);
            break;
        }
        case 'c':
            if (length == "l") appendConverted(out, directive, wint_t(va_arg(args, wint_t)));
            else appendConverted(out, directive, va_arg(args, int));
            break;
        case 's':
            if (length == "l") {
                appendConverted(out, directive, va_arg(args, const wchar_t*));
            } else {
                const char* text = va_arg(args, const char*);
                appendConverted(out, directive, text ? text : "(null)");
            }
            break;
        case 'p':
            appendConverted(out, directive, va_arg(args, void*));
            break;
        case 'n':
            // Writing through an argument is never wanted from a format; the
            // pointer is taken and left alone.
            (void)va_arg(args, void*);
            break;
        default:
            out.append(start, std::size_t(p - start)); // not a conversion: as written
            break;
        }
    }
    return out;
}

bool hasPositionalArguments(const char* format)
{
    for (const char* p = std::strchr(format, '%'); p; p = std::strchr(p, '%')) {
        ++p;
        if (*p == '%') {
            ++p;
            continue;
        }
        const char* digits = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p > digits && *p == '$')
            return true;
    }
    return false;
}

} // namespace

std::string formatCv(const char* format, va_list args)
{
    if (!format)
        return std::string();
    return inCLocale([&] {
        return hasPositionalArguments(format) ? formatWhole(format, args) : formatEach(format, args);
    });
}

std::string formatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = formatCv(format, args);
    va_end(args);
    return out;
}

} // namespace host
