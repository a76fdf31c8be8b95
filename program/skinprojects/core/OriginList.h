// The entries of the save dialog's origin list.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace skinprojects {

inline constexpr std::size_t kOriginCount = 246;
// The position of the separator line; choosing it selects the entry above.
inline constexpr std::size_t kOriginSeparator = 6;

const std::array<std::string_view, kOriginCount>& OriginList();

} // namespace skinprojects
