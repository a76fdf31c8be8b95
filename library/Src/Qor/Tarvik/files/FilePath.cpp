// Editing of Qor::File::Path texts. Every operation works inside the 260-byte
// text: one that would grow it past 259 characters leaves it as it was and
// answers false, so a path is never cut into the name of some other file.
#include "Qor/Tarvik/files/FilePath.h"

#include "host/Paths.h"

#include <cstring>
#include <unistd.h>

namespace Qor {

namespace {

// Unlike lastSeparator, which asks host::isSeparator, this also treats ':' as the end of a
// component, so a drive or substitution prefix counts as a component boundary.
bool isComponentEnd(char c) { return c == '\\' || c == '/' || c == ':'; }
// Folds only 'A' to 'Z'; any other byte, including non-ASCII, stays as it is.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The last separator or ':' of text, or null.
const char* lastComponentEnd(const char* text)
{
    const char* found = nullptr;
    for (const char* p = text; *p; ++p)
        if (isComponentEnd(*p))
            found = p;
    return found;
}

const char* lastSeparator(const char* text)
{
    const char* found = nullptr;
    for (const char* p = text; *p; ++p)
        if (host::isSeparator(*p))
            found = p;
    return found;
}

} // namespace

// Set, Append and every operation built on them keep the text NUL-terminated inside kCapacity
// bytes.
bool File::Path::Set(const char* text)
{
    // Clearing first means a failed Set leaves the empty path, and a null text gives the empty
    // path with success.
    text_[0] = 0;
    if (!text)
        return true;
    std::size_t n = std::strlen(text);
    // 259 characters plus the NUL fit; a 260-character text fails.
    if (n >= kCapacity)
        return false;
    // memmove rather than memcpy, so text may point into this path's own buffer.
    std::memmove(text_, text, n + 1);
    return true;
}

unsigned File::Path::Length() const { return unsigned(std::strlen(text_)); }

char File::Path::Last() const
{
    unsigned n = Length();
    return n ? text_[n - 1] : 0;
}

bool File::Path::Append(const char* text, unsigned n)
{
    unsigned have = Length();
    // With 250 characters held, n = 9 gives 259 and fits, while n = 10 gives 260 and fails with
    // the text unchanged.
    if (have + n >= kCapacity)
        return false;
    std::memmove(text_ + have, text, n);
    text_[have + n] = 0;
    return true;
}

bool File::Path::Add(const char* text) { return !text || Append(text, unsigned(std::strlen(text))); }

bool File::Path::Add(const char* text, int n)
{
    if (!text || n <= 0)
        return true;
    // strnlen stops at an earlier NUL, so n may be larger than the text.
    return Append(text, unsigned(strnlen(text, std::size_t(n))));
}

bool File::Path::AddPath(const char* part) { return AddPath(part, int(kCapacity)); }

bool File::Path::AddPath(const char* part, int n)
{
    char last = Last();
    // Whether to insert "/" is decided from the current end, before the part's leading separators
    // are skipped. For example, "a" plus "//b" gives "a/b".
    bool slash = last != 0 && !host::isSeparator(last);
    int left = n;
    if (part)
        while (left > 0 && host::isSeparator(*part)) {
            ++part;
            --left;
        }
    unsigned take = part && left > 0 ? unsigned(strnlen(part, std::size_t(left))) : 0;
    // The whole size is checked before anything is written, so a failure changes nothing and the
    // two Appends below cannot fail.
    if (Length() + (slash ? 1 : 0) + take >= kCapacity)
        return false;
    if (slash)
        Append("/", 1);
    if (take)
        Append(part, take);
    return true;
}

bool File::Path::AddSlash()
{
    char last = Last();
    if (last == '/' || last == '\\' || last == ':')
        return true;
    return Append("/", 1);
}

void File::Path::DelSlash()
{
    unsigned n = Length();
    if (n && host::isSeparator(text_[n - 1]))
        text_[n - 1] = 0;
}

void File::Path::DelName(bool withSeparator)
{
    // For "c:dir/f", true gives "c:dir" and false gives "c:dir/". "c:f" gives "c:" and "f" gives
    // "".
    char* end = const_cast<char*>(lastComponentEnd(text_));
    if (!end)
        text_[0] = 0;
    else if (*end == ':' || !withSeparator)
        end[1] = 0;
    else
        end[0] = 0;
}

// Keeps only the last component: "c:dir/f.txt" becomes "f.txt".
void File::Path::DelPath()
{
    const char* end = lastComponentEnd(text_);
    if (end)
        std::memmove(text_, end + 1, std::strlen(end + 1) + 1);
}

// Keeps the extension but drops the name before it: "dir/n.txt" becomes "dir/.txt", and "dir/n"
// becomes "dir/".
void File::Path::DelFileName()
{
    const char* end = lastComponentEnd(text_);
    char* start = end ? const_cast<char*>(end) + 1 : text_;
    char* dot = std::strrchr(start, '.');
    if (!dot)
        *start = 0;
    else
        std::memmove(start, dot, std::strlen(dot) + 1);
}

void File::Path::DelDrive()
{
    const char* colon = std::strchr(text_, ':');
    if (colon)
        std::memmove(text_, colon + 1, std::strlen(colon + 1) + 1);
}

// A count that reaches past the end cuts the text at pos.
void File::Path::Del(unsigned pos, unsigned count)
{
    unsigned n = Length();
    if (count == 0 || pos >= n)
        return;
    if (count >= n - pos)
        text_[pos] = 0;
    else
        std::memmove(text_ + pos, text_ + pos + count, n - pos - count + 1);
}

bool File::Path::SetExt(const char* ext)
{
    // Works on a copy, so a failed append leaves this path unchanged.
    Path changed(*this);
    char* cut = nullptr;
    // A dot counts as the extension only if no separator follows it: "a.b/c" has no extension to
    // cut.
    for (char* p = changed.text_; *p; ++p)
        if (*p == '.' || host::isSeparator(*p))
            cut = p;
    if (cut && *cut == '.')
        *cut = 0;
    if (ext) {
        // Adds the dot when ext lacks one: "dir/f.txt" with "bak" becomes "dir/f.bak".
        if (*ext != '.' && !changed.Append(".", 1))
            return false;
        if (!changed.Add(ext))
            return false;
    }
    *this = changed;
    return true;
}

bool File::Path::IsExt(const char* ext) const
{
    const char* end = lastComponentEnd(text_);
    const char* dot = std::strrchr(end ? end + 1 : text_, '.');
    if (!ext)
        return dot == nullptr;
    if (!dot)
        return false;
    if (*ext == '.')
        ++ext;
    // Compares through both terminating NULs. "TXT" matches "txt", "tx" fails at the third byte,
    // and an empty ext matches "f.".
    for (const char* p = dot + 1;; ++p, ++ext) {
        if (lowerAscii(*p) != lowerAscii(*ext))
            return false;
        if (!*p)
            return true;
    }
}

const char* File::Path::GetPath(const char* text)
{
    // Only the first ':' ends the prefix.
    const char* colon = std::strchr(text, ':');
    return colon ? colon + 1 : text;
}

const char* File::Path::GetFileName(const char* text)
{
    const char* end = lastComponentEnd(text);
    return end ? end + 1 : text;
}

bool File::Path::Make(const char* dir, const char* name)
{
    Path built;
    if (!dir || !*dir) {
        if (!built.Set(name))
            return false;
        *this = built;
        return true;
    }
    if (!built.Set(dir))
        return false;
    // Drops whatever follows dir's last separator: "data/old.txt" with "new" gives "data/new".
    if (char* sep = const_cast<char*>(lastSeparator(built.text_))) {
        sep[1] = 0;
    } else {
        // A dir with no separator becomes "data:/" from "data". "c:" becomes "c:/", and "."
        // becomes "./".
        if (built.text_[0] != '.' && !std::strchr(built.text_, ':') && !built.Append(":", 1))
            return false;
        if (!built.Append("/", 1))
            return false;
    }
    if (name && host::isSeparator(*name))
        ++name;
    if (!built.Add(name))
        return false;
    *this = built;
    return true;
}

void File::Path::PrevDir()
{
    char* last = nullptr;
    char* before = nullptr;
    // Tracks the last two separators; the component between them is removed, so "a/b/c" becomes
    // "a/c". With fewer than two separators nothing changes.
    for (char* p = text_; *p; ++p)
        if (host::isSeparator(*p)) {
            before = last;
            last = p;
        }
    if (before)
        std::memmove(before + 1, last + 1, std::strlen(last + 1) + 1);
}

void File::Path::RootDir()
{
    std::size_t rootEnd = 0; // the root is text_[0, rootEnd)
    if (const char* colon = std::strchr(text_, ':')) {
        if (host::isSeparator(colon[1])) {
            rootEnd = std::size_t(colon - text_) + 1;
        } else {
            // For a prefix not followed by a separator, the root runs through the first separator:
            // in "data:x/y/z" the root is "data:x/", giving "data:x/z".
            const char* sep = text_;
            while (*sep && !host::isSeparator(*sep))
                ++sep;
            if (!*sep)
                return;
            rootEnd = std::size_t(sep - text_) + 1;
        }
    } else if (host::isSeparator(text_[0])) {
        rootEnd = 1;
    }
    const char* last = lastSeparator(text_);
    // Nothing changes when there is no separator or when the last separator lies inside the root.
    if (!last || std::size_t(last - text_) < rootEnd || std::size_t(last - text_) + 1 == rootEnd)
        return;
    std::memmove(text_ + rootEnd, last + 1, std::strlen(last + 1) + 1);
}

bool File::Path::GetCwd()
{
    char here[kCapacity];
    // getcwd fails when the directory needs more than kCapacity bytes; the path then stays as it
    // was.
    if (!::getcwd(here, sizeof here))
        return false;
    return Set(here);
}

void File::Path::ToLower()
{
    for (char* p = text_; *p; ++p)
        *p = lowerAscii(*p);
}

File::Path File::Path::ExtractFirstPath()
{
    std::size_t start = 0;
    std::size_t end = 0;
    bool ended = false;
    // For "c:/dir/f", the ':' moves start to 2, the separator at start moves it to 3, and the
    // separator at 6 ends the component. This returns "dir" and leaves "f".
    for (std::size_t i = 0; text_[i]; ++i) {
        char c = text_[i];
        if (c == ':') {
            start = i + 1;
        } else if (host::isSeparator(c)) {
            if (i == start) {
                start = i + 1;
            } else {
                end = i;
                ended = true;
                break;
            }
        }
    }
    Path first;
    if (!ended)
        end = Length();
    if (end > start)
        first.Append(text_ + start, unsigned(end - start));
    if (ended)
        std::memmove(text_, text_ + end + 1, std::strlen(text_ + end + 1) + 1);
    else
        text_[0] = 0;
    return first;
}

bool File::Path::IsEqual(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    if (!*a)
        return true;
    // Compares only up to the shorter text, so "a/b" equals "a\b/c", and a non-empty a equals an
    // empty b.
    for (; *a && *b; ++a, ++b) {
        if (*a == *b || (host::isSeparator(*a) && host::isSeparator(*b)))
            continue;
        return false;
    }
    return true;
}

} // namespace Qor
