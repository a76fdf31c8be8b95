// A text of the localisation table by key and window, with the text the
// program shows when the language file has no such line.
#pragma once

#include <string>
#include <string_view>

namespace frame {

// The Value of the table's entry `key` of window `windowName` (both without
// regard to case), or `fallback` when there is none.
std::string localisedText(std::string_view key, std::string_view windowName, std::string_view fallback = {});

} // namespace frame
