// The kernel's one road to printf-style formatting. Every formatted text of
// the kernel (strings, pooled strings, exception texts, reports) comes through
// here, so numbers are always written in the "C" locale, whatever locale the
// program has switched the C library to.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Qor {

// Formats into `out`, writing at most size - 1 bytes and a NUL (nothing when
// size is 0). Returns the length of the whole formatted text, which may be
// more than was written, or a negative value when the format failed.
int FormatInto(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatInto(char* out, std::size_t size, const char* format, va_list args);

} // namespace Qor
