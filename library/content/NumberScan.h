// The number reads of the tag code, made as the C library's "%d" and "%f"
// scans make them but without its locale: leading blanks skipped, the
// longest number at the front taken, the rest ignored.
#pragma once

#include <cstddef>
#include <string_view>

namespace dapplex {

// "%d": false, leaving `value` alone, when no number stands at the front.
// `used` gets the bytes read. A number beyond the 32-bit range is held at
// the nearest 32-bit value.
bool scanInt(std::string_view text, std::size_t& used, int& value);
// "%d", 0 when no number stands at the front.
int scanIntOrZero(std::string_view text);
// "%f" into a float, 0 when no number stands at the front; beyond the float
// range an infinity, as strtof gives.
float scanFloatOrZero(std::string_view text);

} // namespace dapplex
