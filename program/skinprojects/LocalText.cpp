// Localised texts of the skin-project windows.
#include "skinprojects/LocalText.h"

#include "skinprojects/core/TrainAssetCopy.h"

#include "frame/ProgramState.h"

namespace skinprojects {

std::string localText(std::string_view key, std::string_view windowName, std::string_view fallback)
{
    const auto entry = frame::Localisation().Item(key, windowName);
    return entry ? entry->Value : std::string(fallback);
}

std::string withValue(std::string text, std::string_view value)
{
    return ReplaceAll(std::move(text), "%s", value);
}

} // namespace skinprojects
