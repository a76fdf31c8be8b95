// The program's per-user settings store: text values addressed by
// application name, section and key, kept in the user hive of the registry
// under "Software\Program Settings\<application>\<section>", value <key>.
// Names compare without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace window {

// The registry key of one section.
std::string settingsKey(std::string_view application, std::string_view section);

// The stored text, or `fallback` when there is none (or it is not a text).
std::string getSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view fallback = {});
// False when the store could not be written.
bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value);
// Deletes one key, or with an empty key the whole section; with an empty
// section too, every setting of the application.
bool deleteSetting(std::string_view application, std::string_view section = {}, std::string_view key = {});

} // namespace window
