// Comparing version texts.
#include "skinprojects/core/VersionText.h"

#include "skinprojects/core/ValueLines.h"

namespace skinprojects {

std::optional<bool> IsVersionNewer(std::string_view first, std::string_view second)
{
    // An empty text gives false, not nullopt.
    if (first.empty() || second.empty())
        return false;
    struct Pair {
        int major;
        int minor;
    };
    auto split = [](std::string_view text) -> std::optional<Pair> {
        // Major is the text before the first "." and minor the text up to the next ".", so "1.6.2"
        // splits into 1 and 6.
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        std::string_view minor = text.substr(dot + 1);
        minor = minor.substr(0, minor.find('.'));
        // Each piece must give a whole number within -32768 to 32767.
        const auto a = parseWholeNumber(text.substr(0, dot), -32768, 32767);
        const auto b = parseWholeNumber(minor, -32768, 32767);
        if (!a || !b)
            return std::nullopt;
        return Pair{int(*a), int(*b)};
    };
    const auto a = split(first);
    const auto b = split(second);
    if (!a || !b)
        return std::nullopt;
    // Second is newer when its major is greater, or when its minor is greater and its major is not
    // smaller. "1.2" then "1.10" gives true, since minor 10 > 2, while "2.0" then "1.5" gives
    // false.
    return b->major > a->major || (b->minor > a->minor && b->major >= a->major);
}

bool CarriesVersion12Fields(std::string_view version)
{
    // True for "1.2" itself, for any newer version, and for a text that cannot be compared
    // (nullopt). An empty version gives false.
    return version == "1.2" || IsVersionNewer("1.2", version).value_or(true);
}

} // namespace skinprojects
