// A text of the localisation table by key and window, with the English text
// the layer dialogs show when the language file has no such line.
#pragma once

#include "frame/ProgramState.h"

#include <string>
#include <string_view>

namespace document {

inline std::string localisedText(std::string_view key, std::string_view windowName, std::string_view fallback)
{
    const auto entry = frame::Localisation().Item(key, windowName);
    return entry ? entry->Value : std::string(fallback);
}

} // namespace document
