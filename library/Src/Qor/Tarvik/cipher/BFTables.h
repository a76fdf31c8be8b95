// The fixed initial state of Qor::BFEncrypt, before any key is applied.
#pragma once

#include <cstdint>

namespace Qor::BFTables {

inline constexpr unsigned PWords = 18;
inline constexpr unsigned Boxes = 4;
inline constexpr unsigned BoxWords = 256;

extern const std::uint32_t InitialP[PWords];
extern const std::uint32_t InitialS[Boxes][BoxWords];

} // namespace Qor::BFTables
