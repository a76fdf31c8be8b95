// Cleaning and testing skin names.
#include "skinprojects/core/SkinName.h"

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
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    if (name.front() == ' ' || name.back() == ' ' || name.back() == '.')
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kRemovedNameCharacters.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace skinprojects
