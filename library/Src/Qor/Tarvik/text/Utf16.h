// Conversion between the kernel's 8-bit texts, which are UTF-8 on this
// system, and UTF-16 code units. Both directions refuse malformed input
// (unpaired surrogates, broken or overlong UTF-8) instead of guessing; the
// one lenient conversion, for readers of UTF-16 files and records, says
// where it stood in.
#pragma once

#include <cstddef>
#include <string>

namespace Qor::detail {

// Bytes of UTF-8 that `units` code units become, written to `out` when it is
// not null (it must hold that many); -1 for malformed UTF-16.
long Utf16ToUtf8(const unsigned short* in, std::size_t units, char* out);

// The UTF-8 of `units` code units where each unit that makes no character
// (an unpaired surrogate) becomes a '?': the readers of UTF-16 text keep
// what converts of a damaged text, and its structure (braces, separators,
// line ends) where it stands. `standIns`, when given, receives the count
// of units that became '?'.
std::string Utf16ToUtf8WithStandIns(const unsigned short* in, std::size_t units, std::size_t* standIns = nullptr);

// Whether a unit is the first (high) or the second (low) half of a
// surrogate pair.
bool Utf16IsHighSurrogate(unsigned short unit);
bool Utf16IsLowSurrogate(unsigned short unit);

// Code units that `bytes` of UTF-8 become, at most `maxUnits` of them written
// to `out` (a character whose units do not all fit is left out); -1 for
// malformed UTF-8.
long Utf8ToUtf16(const char* in, std::size_t bytes, unsigned short* out, std::size_t maxUnits);

// Length of a NUL-terminated UTF-16 text.
std::size_t Utf16Length(const unsigned short* text);

} // namespace Qor::detail
