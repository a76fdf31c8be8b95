// The baseline of the tag file benchmarks: a file's bytes cut into lines,
// each kept as a view, the least any reader of a line-based file does.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

inline void SplitLines(const std::string& bytes, std::vector<std::string_view>& lines)
{
    lines.clear();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const char* stop = nl ? nl : end;
        lines.emplace_back(p, std::size_t(stop - p));
        p = stop + 1;
    }
}
