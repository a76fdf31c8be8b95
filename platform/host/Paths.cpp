// Path spelling and the case-insensitive resolver.
#include "host/Paths.h"

namespace host {

std::string normalizeSeparators(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace host
