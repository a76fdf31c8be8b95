// Values in localised texts.
#include "skinprojects/LocalText.h"

#include "skinprojects/core/TrainAssetCopy.h"

namespace skinprojects {

std::string withValue(std::string text, std::string_view value)
{
    return ReplaceAll(std::move(text), "%s", value);
}

} // namespace skinprojects
