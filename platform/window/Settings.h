// The program's per-user settings store: text values addressed by
// application name, section and key, kept in the user hive of the registry
// under "Software\Program Settings\<application>\<section>", value <key>.
// Names compare without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace window {

// The registry key of one section.
std::string settingsKey(std::string_view application, std::string_view section);

// The stored text, or `fallback` when there is none (or it is not a text).
std::string getSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view fallback = {});
// False when the store could not be written.
bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value);
// Several keys of one section read at once: for each (key, fallback), the
// stored text or the fallback, in the order given.
std::vector<std::string> getSettings(std::string_view application, std::string_view section,
                                     const std::vector<std::pair<std::string, std::string>>& keysAndFallbacks);
// Several (key, value) pairs of one section stored in one change of the store.
bool saveSettings(std::string_view application, std::string_view section,
                  const std::vector<std::pair<std::string, std::string>>& keysAndValues);

// Deletes one key, or with an empty key the whole section; with an empty
// section too, every setting of the application.
bool deleteSetting(std::string_view application, std::string_view section = {}, std::string_view key = {});

} // namespace window
