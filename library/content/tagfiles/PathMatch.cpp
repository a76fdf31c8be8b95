// Suffix and pattern matches without regard to ASCII case.
#include "content/tagfiles/PathMatch.h"

#include "host/Text.h"

#include <cstring>

namespace dapplex {

bool PathEndsWith(const char* path, const char* suffix)
{
    if (!path || !suffix)
        return false;
    // The suffix is compared with the last ls bytes of path, so "a/B.TXT" against ".txt" compares
    // ".TXT" and matches once case is folded.
    const std::size_t lp = std::strlen(path), ls = std::strlen(suffix);
    return lp >= ls && host::asciiEqualNoCase(std::string_view(path + lp - ls, ls), suffix);
}

bool WildcardMatch(const char* text, const char* pattern, bool prefix)
{
    if (!text || !pattern)
        return false;
    for (; *pattern; ++text, ++pattern) {
        // A text that ends before the pattern does fails.
        if (!*text)
            return false;
        if (*pattern != '?' && host::asciiLower(*text) != host::asciiLower(*pattern))
            return false;
    }
    // Once the pattern is used up, any text that is left is allowed only with prefix.
    return prefix || !*text;
}

} // namespace dapplex
