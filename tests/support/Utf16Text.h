// The bytes of a UTF-16 text file: little-endian units after the byte-order
// mark, and the lone surrogate that makes a line one that does not convert.
#pragma once

#include <string>

namespace testing_support {

inline std::string utf16File(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

inline const std::u16string kLoneSurrogate(1, char16_t(0xD800));

} // namespace testing_support
