// Cleaning and testing skin names.
#include "skinprojects/core/SkinName.h"

#include "host/Paths.h"

#include <algorithm>

namespace skinprojects {

namespace {

// One path component on the file systems the program runs on.
constexpr std::size_t kMaxNameBytes = 255;

} // namespace

std::string CleanSkinName(std::string name)
{
    for (char removed : kRemovedNameCharacters)
        name.erase(std::remove(name.begin(), name.end(), removed), name.end());
    return name;
}

bool IsSafeSkinName(std::string_view name)
{
    // ".." among other characters is a plain skin name ("..a").
    const host::FileNameFault fault = host::fileNameFault(name);
    if ((fault != host::FileNameFault::None && fault != host::FileNameFault::DoubleDot) || name == "." ||
        name.size() > kMaxNameBytes)
        return false;
    if (name.front() == ' ' || name.back() == ' ' || name.back() == '.')
        return false;
    return name.find_first_of(kRemovedNameCharacters) == std::string_view::npos;
}

} // namespace skinprojects
