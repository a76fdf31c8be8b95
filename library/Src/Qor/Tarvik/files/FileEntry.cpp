// Stamps of the host clock as the file layer's signed 32-bit seconds.
#include "Qor/Tarvik/files/FileEntry.h"

#include <limits>

namespace Qor {

File::Time File::Time::FromSystem(std::int64_t seconds)
{
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return Time(std::int32_t(seconds < low ? low : seconds > high ? high : seconds));
}

} // namespace Qor
