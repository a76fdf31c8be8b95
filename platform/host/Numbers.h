// Locale-free numbers. A Qt program switches the C library to the user's
// locale, where "2.5" may read "2,5"; every number parsed from or written to a
// file, a setting or a text goes through these functions instead of atof,
// strtod, sscanf or printf on the default locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Parses the whole of `text` (no blanks around it) in the "C" locale.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInt(std::string_view text, int base = 10);

// Like strtod/strtol in the "C" locale: the longest leading number, leading
// blanks skipped, 0 where none stands; `consumed` gets the bytes used (0
// when there is no number).
double scanDouble(std::string_view text, std::size_t* consumed);
// The same as strtof: the digits rounded once, straight to the nearest
// float (never through a double, whose rounding can leave the float one
// step off for a decimal close to halfway between two floats).
float scanFloat(std::string_view text, std::size_t* consumed);
long scanLong(std::string_view text, std::size_t* consumed, int base = 10);

// The room integerText needs: 32 binary digits of the widest text.
constexpr std::size_t kIntegerTextSize = 32;

// The text of `value` in `radix`, written into `digits`: in radix 10 signed,
// in any other radix from 2 to 36 its 32 bits unsigned, in lower-case
// letters past 9; empty for a radix outside those.
std::string_view integerText(int value, unsigned radix, char (&digits)[kIntegerTextSize]);

// printf-style formatting in the "C" locale. An exponent printed by %e, %E,
// %g or %G has at least three digits, as the original runtime gave it
// (1e+010), since stored files carry that form.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatCv(const char* format, va_list args);

// Rewrites every exponent of a printed number ("e+10", "E-5") to three digits.
std::string widenExponents(std::string_view printed);

} // namespace host
