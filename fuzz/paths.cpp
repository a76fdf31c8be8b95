// Paths that enter from files and callers, and the patterns they are matched
// against. Checked properties:
// - separator conversion keeps every byte but "\", which becomes "/";
// - resolution in a small tree of mixed-case names answers an existing path
//   that differs from the one asked for only in ASCII case (and repeated
//   separators), holds no NUL, and resolves to itself; the path to create
//   differs from the one asked for in the same way only (a path holding a
//   NUL names nothing);
// - the file layer's wildcard match and the tag files' match accept a name
//   as its own pattern, in any ASCII case, and with "?" for one character,
//   and the position a match reports lies inside the name;
// - the file layer's path edits keep their text NUL-terminated inside its
//   260 bytes, whatever the edits and their order.
#include "content/tagfiles/PathMatch.h"
#include "host/Paths.h"

#include "Qor/Tarvik/files/FilePath.h"
#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

using namespace dapplex;

namespace {

std::string root;

std::string folded(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return out;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

void separators(std::string_view text)
{
    const std::string out = host::normalizeSeparators(text);
    if (out.size() != text.size())
        __builtin_trap();
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\\' || (out[i] != text[i] && !(text[i] == '\\' && out[i] == '/')))
            __builtin_trap();
}

void resolution(std::string_view text)
{
    const std::string asked = root + host::normalizeSeparators(text);
    if (const std::optional<std::string> found = host::resolvePath(asked)) {
        struct stat st;
        if (found->find('\0') != std::string::npos || ::stat(found->c_str(), &st) != 0)
            __builtin_trap();
        if (folded(*found) != folded(asked) || host::resolvePath(*found) != found)
            __builtin_trap();
        if (found->back() == '/' && !S_ISDIR(st.st_mode))
            __builtin_trap();
    }
    const std::string create = host::resolveForCreate(asked);
    if (asked.find('\0') != std::string::npos ? !create.empty() : folded(create) != folded(asked))
        __builtin_trap();
}

void matches(const std::string& name, const std::string& pattern)
{
    const char* matched = nullptr;
    (void)Qor::File::Path::IsMatch(name.c_str(), pattern.c_str(), &matched);
    if (matched && (matched < name.c_str() || matched > name.c_str() + name.size()))
        __builtin_trap();
    (void)WildcardMatch(name.c_str(), pattern.c_str(), false);
    (void)WildcardMatch(name.c_str(), pattern.c_str(), true);

    if (name.find_first_of("*?;") == std::string::npos) {
        if (!Qor::File::Path::IsMatch(name.c_str(), name.c_str()) || !Qor::File::Path::IsMatch(name.c_str(), upper(name).c_str()))
            __builtin_trap();
        if (name.find_first_of("/\\") == std::string::npos && !name.empty()) {
            std::string one = name;
            one[pattern.size() % name.size()] = '?';
            if (!Qor::File::Path::IsMatch(name.c_str(), one.c_str()) || !Qor::File::Path::IsMatch(name.c_str(), "*")
                || !Qor::File::Path::IsMatch(name.c_str(), ("-;" + name).c_str()))
                __builtin_trap();
        }
    }
    if (name.find('?') == std::string::npos) {
        std::string one = name;
        if (!name.empty())
            one[pattern.size() % name.size()] = '?';
        if (!WildcardMatch(name.c_str(), name.c_str(), false) || !WildcardMatch(name.c_str(), upper(name).c_str(), false)
            || !WildcardMatch(name.c_str(), one.c_str(), false)
            || !WildcardMatch(name.c_str(), name.substr(0, pattern.size() % (name.size() + 1)).c_str(), true))
            __builtin_trap();
    }
}

void checkPath(const Qor::File::Path& path)
{
    const char* text = path.Text();
    if (std::memchr(text, 0, Qor::File::Path::kCapacity) == nullptr || path.Length() != std::strlen(text))
        __builtin_trap();
}

// Edits `name` as the bytes of `script` say, each edit taking `pattern` or a
// piece of it as its argument.
void edits(const std::string& name, const std::string& script)
{
    Qor::File::Path path(name.c_str());
    checkPath(path);
    for (std::size_t i = 0; i < script.size() && i < 64; ++i) {
        const unsigned char op = static_cast<unsigned char>(script[i]);
        const std::string argument = script.substr(i + 1, op % 16);
        const std::string before = path.Text();
        switch (op % 17) {
        case 0: path.Add(argument.c_str()); break;
        case 1: path.AddPath(argument.c_str(), int(op % 7)); break;
        case 2:
            if (path.AddSlash() && path.Last() != '/' && path.Last() != '\\' && path.Last() != ':')
                __builtin_trap();
            break;
        case 3: path.DelSlash(); break;
        case 4:
            path.DelName(op & 0x20);
            if (before.compare(0, path.Length(), path.Text()) != 0)
                __builtin_trap();
            break;
        case 5:
            path.DelPath();
            if (before.size() < path.Length() || before.compare(before.size() - path.Length(), path.Length(), path.Text()) != 0)
                __builtin_trap();
            break;
        case 6: path.DelFileName(); break;
        case 7: path.DelDrive(); break;
        case 8: path.Del(op % 11, op % 5); break;
        case 9: path.SetExt((op & 0x20) ? nullptr : argument.c_str()); break;
        case 10: (void)path.IsExt(argument.c_str()); break;
        case 11: path.Make(argument.c_str(), before.c_str()); break;
        case 12: path.PrevDir(); break;
        case 13: path.RootDir(); break;
        case 14: path.ToLower(); break;
        case 15: {
            const Qor::File::Path first = path.ExtractFirstPath();
            checkPath(first);
            if (std::strpbrk(first.Text(), "/\\") != nullptr)
                __builtin_trap();
            break;
        }
        default: path = argument.c_str(); break;
        }
        checkPath(path);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A tree of mixed-case names beside one another, made once.
    root = fuzz_support::scratchFolder("paths") + "/";
    for (const char* dir : {"Dir", "dir2", "Dir/Sub", "Dir/sub2", "DIR3", "Dir/Sub/Deep"})
        ::mkdir((root + dir).c_str(), 0700);
    for (const char* file : {"File.txt", "Dir/a.TXT", "Dir/Sub/Config.txt", "Dir/Sub/config.TXT", "dir2/x", "DIR3/.hidden"})
        std::ofstream(root + file) << "x";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    separators(text);
    if (size > 240)
        return 0;
    resolution(text);
    // A name and a pattern (or edit script) split at the first 0x01, both
    // as the C texts they arrive as.
    const std::size_t split = text.find('\x01');
    std::string name(text.substr(0, split));
    std::string pattern(split == std::string_view::npos ? std::string_view() : text.substr(split + 1));
    name = name.c_str();
    pattern = pattern.c_str();
    matches(name, pattern);
    edits(name, pattern);
    return 0;
}
