// A text of the localisation table by key and window, with the English text
// the program shows when the language file has no such line.
#pragma once

#include <string>
#include <string_view>

namespace skinprojects {

std::string localText(std::string_view key, std::string_view windowName, std::string_view fallback);

// The text with every "%s" replaced by `value`.
std::string withValue(std::string text, std::string_view value);

} // namespace skinprojects
