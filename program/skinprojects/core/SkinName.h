// The skin name as it becomes a folder under the product's
// "World/Custom/Trains/": the dialog's cleaning of what the user typed, and
// the test that the cleaned name can only ever name a direct child of that
// folder.
//
// Cleaning removes the characters a Windows file name cannot hold, one kind
// after the other, and nothing else, so the user sees the name as typed.
// The test refuses what cleaning lets through and would still make the name
// leave its folder or name something else on disk: "." and "..", leading or
// trailing blanks, trailing dots, control characters, and names too long
// for one path component.
#pragma once

#include <string>
#include <string_view>

namespace skinprojects {

// The characters the save dialog removes, in the order it removes them.
inline constexpr std::string_view kRemovedNameCharacters = "\\/:*?\"<>|";

std::string CleanSkinName(std::string name);

// True when `name` (UTF-8) is fit to be the skin's folder name.
bool IsSafeSkinName(std::string_view name);

} // namespace skinprojects
