// Localised texts with their fallback.
#include "frame/LocalisedText.h"

#include "frame/ProgramState.h"

namespace frame {

std::string localisedText(std::string_view key, std::string_view windowName, std::string_view fallback)
{
    const auto entry = Localisation().Item(key, windowName);
    return entry ? entry->Value : std::string(fallback);
}

} // namespace frame
