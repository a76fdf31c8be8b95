// Version texts of the form major "." minor, as the project files carry
// them in their first line.
#pragma once

#include <optional>
#include <string_view>

namespace skinprojects {

// The version this program writes into its project files.
inline constexpr std::string_view kProjectFileVersion = "1.6";

// `IsVersionNewer`: true when `second` is a newer version than `first`;
// false when either is empty. nullopt when a text does not give two numbers
// (no ".", or a piece that is no number): the comparison fails.
std::optional<bool> IsVersionNewer(std::string_view first, std::string_view second);

// A project file of this version carries the fields added in 1.2 (the
// background flag, the mirror style and the link block). A version that
// cannot be compared counts as carrying them.
bool CarriesVersion12Fields(std::string_view version);

} // namespace skinprojects
