// One value per line, written and read without the user's locale.
#include "skinprojects/core/ValueLines.h"

#include "host/Numbers.h"
#include "host/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace skinprojects {

namespace {

// Every "," becomes ".", so "3,5" parses as 3.5; a text such as "1,234" likewise becomes 1.234.
std::string withPoint(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == ',')
            c = '.';
    return out;
}

// Adds a leading "-" or blank and a trailing blank: 5 gives " 5 ", and -5 gives "-5 ".
std::string signed_(std::string digits, bool negative)
{
    return (negative ? "-" : " ") + digits + " ";
}

} // namespace

std::string formatWholeNumber(long value)
{
    const bool negative = value < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative long negates
    // without overflow.
    const unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    return signed_(std::to_string(magnitude), negative);
}

std::string formatSingle(float value)
{
    // NaN and infinities are written as 0.
    if (!std::isfinite(value))
        value = 0;
    // Negative zero is written as " 0 ", without a minus sign.
    const bool negative = std::signbit(value) && value != 0;
    const float magnitude = std::fabs(value);
    char buffer[64];
    // General format with 7 significant digits drops trailing zeros: 0.1f gives "0.1" and 3.0f
    // gives "3". Large values switch to exponent form, as 12345678 gives "1.234568e+07".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, double(magnitude), std::chars_format::general, 7);
    std::string digits(buffer, written.ptr);
    return signed_(digits, negative);
}

std::string formatBoolean(bool value)
{
    return value ? "True" : "False";
}

std::string singleLine(std::string_view text)
{
    const auto lineBreak = [](char c) { return c == '\r' || c == '\n'; };
    // Text without CR or LF is returned unchanged without building a new string.
    if (std::none_of(text.begin(), text.end(), lineBreak))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!lineBreak(c))
            out += c;
    return out;
}

std::optional<double> parseDecimal(std::string_view text)
{
    // Blanks are trimmed before the commas are turned into points; text that is empty after
    // trimming gives nullopt.
    const std::string point = withPoint(host::trimBlanks(text));
    if (point.empty())
        return std::nullopt;
    const auto value = host::parseDouble(point);
    // Infinite or NaN results are refused like unreadable text.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<long> parseWholeNumber(std::string_view text, long low, long high)
{
    const auto value = parseDecimal(text);
    if (!value)
        return std::nullopt;
    // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(*value); // the default mode rounds halves to even
    // The range check comes before the conversion to long, so the cast cannot overflow.
    if (rounded < double(low) || rounded > double(high))
        return std::nullopt;
    return long(rounded);
}

std::optional<bool> parseBoolean(std::string_view text)
{
    const std::string_view trimmed = host::trimBlanks(text);
    if (host::asciiEqualNoCase(trimmed, "true"))
        return true;
    if (host::asciiEqualNoCase(trimmed, "false"))
        return false;
    // The numeric fallback means "0" is false, while "0,5" or "2" is true.
    if (const auto number = parseDecimal(trimmed))
        return *number != 0;
    return std::nullopt;
}

long parseCount(std::string_view text)
{
    const std::string point = withPoint(text);
    std::size_t used = 0;
    const double value = host::scanDouble(point, &used);
    // No leading number, or a non-finite one, gives 0.
    if (used == 0 || !std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value);
    // Values outside the 32-bit signed range give 0; they are not clamped.
    if (rounded > 2147483647.0 || rounded < -2147483648.0)
        return 0;
    return long(rounded);
}

} // namespace skinprojects
