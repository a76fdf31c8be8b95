// Localised texts with their fallback.
#include "frame/localisation/LocalisedText.h"

#include "frame/state/ProgramState.h"

namespace frame {

std::string localisedText(std::string_view key, std::string_view windowName, std::string_view fallback)
{
    const auto entry = Localisation().Item(key, windowName);
    return entry ? entry->Value : std::string(fallback);
}

} // namespace frame
