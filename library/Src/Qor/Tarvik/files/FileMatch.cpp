// The file layer's wildcard match (Qor::File::Path::IsMatch).
//
// The pattern is split at its last separator. The folder part must match the
// start of the name component by component; the last part matches the rest
// of the name and may list alternatives separated by ';'. '*' matches a run
// of characters and '?' one character, neither crossing a separator (a '?'
// facing a separator consumes nothing). At the end of the name a pattern left
// at "*", "*." or its end matches, so "a*." takes a name without extension.
// A '*' is retried one character further on a mismatch, which gives the
// leftmost-shortest match of every literal that follows it.
#include "Qor/Tarvik/files/FilePath.h"

#include "host/Paths.h"

#include <cstring>

namespace Qor {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameCharacter(char name, char pattern)
{
    if (host::isSeparator(pattern))
        return host::isSeparator(name);
    return fold(name) == fold(pattern);
}

// One stretch of pattern [pattern, patternEnd) against name from `name`.
// In folder mode the stretch must be used up and the name may continue (the
// place after the match is returned through `rest`); otherwise the name must
// end with the stretch.
struct Stretch {
    const char* pattern;
    const char* patternEnd;
    bool folderMode;
};

bool atEnd(const Stretch& s, const char* p) { return p == s.patternEnd; }

bool matchStretch(const Stretch& s, const char* name, const char** rest, const char** matched)
{
    const char* n = name;
    const char* p = s.pattern;
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    for (;;) {
        if (s.folderMode && atEnd(s, p)) {
            *rest = n;
            return true;
        }
        if (!*n) {
            if (!s.folderMode) {
                if (atEnd(s, p))
                    return true;
                // A '*' still running (or just ahead) may end the name
                // alone or before a final '.'.
                const char* q = *p == '*' ? p + 1 : p == starPattern ? p : nullptr;
                if (q && (atEnd(s, q) || (*q == '.' && atEnd(s, q + 1))))
                    return true;
            } else if (*p == '*') {
                ++p; // a '*' matches the empty run at the end of the name
                continue;
            }
        } else if (atEnd(s, p)) {
            if (host::isSeparator(*n) && matched && !*matched)
                *matched = n;
        } else if (*p == '*') {
            if (host::isSeparator(*n)) {
                ++p;
            } else {
                starPattern = ++p;
                starName = n;
            }
            continue;
        } else if (*p == '?') {
            ++p;
            if (!host::isSeparator(*n))
                ++n;
            continue;
        } else if (sameCharacter(*n, *p)) {
            ++n;
            ++p;
            continue;
        }
        // A mismatch: let the last '*' take one more character of its run.
        if (!starPattern || !*starName || host::isSeparator(*starName))
            return false;
        n = ++starName;
        p = starPattern;
    }
}

} // namespace

bool File::Path::IsMatch(const char* name, const char* pattern, const char** matched)
{
    if (matched)
        *matched = nullptr;
    if (!name || !pattern)
        return false;
    const char* patternEnd = pattern + std::strlen(pattern);
    const char* lastSep = nullptr;
    for (const char* p = pattern; *p; ++p)
        if (host::isSeparator(*p))
            lastSep = p;

    const char* rest = name;
    const char* lastPart = pattern;
    if (lastSep) {
        Stretch folder{pattern, lastSep + 1, true};
        if (!matchStretch(folder, name, &rest, matched))
            return false;
        lastPart = lastSep + 1;
        if (lastPart == patternEnd && matched && rest > name)
            *matched = rest - 1;
    }

    for (const char* alternative = lastPart;;) {
        const char* end = static_cast<const char*>(std::memchr(alternative, ';', std::size_t(patternEnd - alternative)));
        if (!end)
            end = patternEnd;
        Stretch stretch{alternative, end, false};
        const char* unused = nullptr;
        if (matchStretch(stretch, rest, &unused, matched))
            return true;
        if (end == patternEnd)
            return false;
        alternative = end + 1;
    }
}

} // namespace Qor
