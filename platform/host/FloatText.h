// The "%g" text of a single-precision float, as the C runtime prints the
// float widened to double: six significant digits, trailing zeros and a
// bare dot dropped, exponent form below 1e-4 and from 1e+6, and the
// three-digit exponent of the original runtime ("1e+010"), as stored files
// carry it. The text is built without printf or the locale.
//
// Invariants:
// - the bytes are exactly those of formatC("%g", double(value)) for every
//   float, infinities and NaNs included ("inf", "-nan", ...);
// - at most kFloatTextMax bytes are written, and no NUL.
#pragma once

#include <cstddef>

namespace host {

inline constexpr std::size_t kFloatTextMax = 16;

// Writes the text of `value` at `out` and returns the end of it.
char* formatFloatG(float value, char* out);

} // namespace host
