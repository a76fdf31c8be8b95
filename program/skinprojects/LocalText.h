// Putting a value into a localised text of the skin-project windows.
#pragma once

#include <string>
#include <string_view>

namespace skinprojects {

// The text with every "%s" replaced by `value`.
std::string withValue(std::string text, std::string_view value);

} // namespace skinprojects
