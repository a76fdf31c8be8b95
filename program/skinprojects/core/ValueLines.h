// How the project files write and read one value per line.
//
// Written: a number as a blank (a minus sign when negative), its digits and a
// blank; a single-precision number the same way with at most 7 significant
// digits and "." as the decimal separator, whatever the user's locale, with
// a fractional part only when it has one; a Boolean as "True" or "False".
// Texts are written as they are, less their line breaks, which would split
// one value over two lines.
//
// Read: blanks around a value are ignored; a decimal separator may be "."
// or ",", since files written under another locale carry ","; a whole
// number taken from a decimal text is rounded to the nearest, halves to
// even; a Boolean is "True" or "False" in any case or a number (true unless
// 0). A line that does not convert gives nullopt and the field keeps the
// value it had.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skinprojects {

std::string formatWholeNumber(long value);
std::string formatSingle(float value);
std::string formatBoolean(bool value);
// The text without CR and LF.
std::string singleLine(std::string_view text);

std::optional<double> parseDecimal(std::string_view text);
// The nearest whole number, halves to even, when it lies in [low, high].
std::optional<long> parseWholeNumber(std::string_view text, long low, long high);
std::optional<bool> parseBoolean(std::string_view text);
// A count line: the leading number (blanks skipped, reading stops at the
// first character that cannot continue it), rounded halves to even; 0
// without a number.
long parseCount(std::string_view text);

} // namespace skinprojects
