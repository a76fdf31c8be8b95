// Registry hive files: any text parses without harm, what the parser keeps
// is written in a form that reads back to the same hive, and every line that
// is no value and no key of the hive is written back as it stood.
#include "host/Registry.h"
#include "host/Text.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";

// A line the hive takes in: a section of one of its keys under its own
// root, or a value line that reads as a value by itself.
bool isRead(const host::RegistryHive& hive, std::string_view line)
{
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        std::string_view path = line.substr(1, line.size() - 2);
        const std::size_t slash = path.find('\\');
        return host::asciiEqualNoCase(path.substr(0, slash), kRoot)
               && hive.keyExists(slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1));
    }
    const std::string alone = "[HKEY_FUZZ]\n" + std::string(line);
    return host::RegistryHive::parse(alone, "HKEY_FUZZ").valueNames("").size() == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const host::RegistryHive hive = host::RegistryHive::parse(text, kRoot);
    std::string once = hive.serialise();
    std::string twice = host::RegistryHive::parse(once, kRoot).serialise();
    if (once != twice)
        __builtin_trap();

    std::set<std::string_view> written;
    for (std::string_view line : linesOf(once))
        written.insert(host::trimLine(line));
    bool first = true;
    bool runsOn = false; // the line before ended with "\": this one goes with it
    for (std::string_view raw : linesOf(text)) {
        const std::string_view line = host::trimLine(raw);
        const bool continued = runsOn;
        runsOn = !line.empty() && line.back() == '\\';
        if (line.empty() || continued || runsOn)
            continue;
        if (first && line == "REGEDIT4") {
            first = false;
            continue;
        }
        first = false;
        if (!written.count(line) && !isRead(hive, line))
            __builtin_trap();
    }
    return 0;
}
