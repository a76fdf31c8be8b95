// The test that a text from outside (an option, a configuration file) names
// one file inside a folder and nothing else: not empty, no "/" or "\", no
// "..", no control characters. Whatever passes can be joined to a folder
// without leaving it.
#pragma once

#include <cstring>

namespace Qor {

inline bool IsPlainFileName(const char* name)
{
    if (!name || !*name || std::strstr(name, ".."))
        return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return std::strcmp(name, ".") != 0;
}

} // namespace Qor
