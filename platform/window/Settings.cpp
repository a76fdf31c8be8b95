// Settings over the user hive of the registry store.
#include "window/Settings.h"

#include "host/Registry.h"

namespace window {

namespace {

// The trailing backslash lets applicationKey append the application name directly, while
// settingsKey adds the backslash before the section. For example, application "Game" with section
// "Scores" gives "Software\Program Settings\Game\Scores".
constexpr std::string_view kSettingsRoot = "Software\\Program Settings\\";

std::string applicationKey(std::string_view application)
{
    return std::string(kSettingsRoot) + std::string(application);
}

} // namespace

std::string settingsKey(std::string_view application, std::string_view section)
{
    return applicationKey(application) + "\\" + std::string(section);
}

std::string getSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view fallback)
{
    // One store read for one value: when getString finds nothing, the caller's fallback is copied
    // into the result.
    const std::optional<std::string> stored =
        host::Registry::getString(host::Hive::CurrentUser, settingsKey(application, section), key);
    return stored ? *stored : std::string(fallback);
}

bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value)
{
    return host::Registry::setString(host::Hive::CurrentUser, settingsKey(application, section), key, value);
}

std::vector<std::string> getSettings(std::string_view application, std::string_view section,
                                     const std::vector<std::pair<std::string, std::string>>& keysAndFallbacks)
{
    // The hive is read once, and every name is looked up in that one snapshot. A stored value
    // whose type is not String counts as absent and takes its fallback. The result has exactly one
    // entry per pair, in input order.
    const host::RegistryHive hive = host::Registry::read(host::Hive::CurrentUser);
    const std::string key = settingsKey(application, section);
    std::vector<std::string> out;
    out.reserve(keysAndFallbacks.size());
    for (const auto& [name, fallback] : keysAndFallbacks) {
        const auto stored = hive.value(key, name);
        out.push_back(stored && stored->type == host::RegistryType::String ? stored->text : fallback);
    }
    return out;
}

bool saveSettings(std::string_view application, std::string_view section,
                  const std::vector<std::pair<std::string, std::string>>& keysAndValues)
{
    const std::string key = settingsKey(application, section);
    // Every pair is written inside a single update callback that always returns true. The
    // function's result is whatever update reports for the whole batch.
    return host::Registry::update(host::Hive::CurrentUser, [&](host::RegistryHive& hive) {
        for (const auto& [name, value] : keysAndValues)
            hive.setValue(key, name, host::RegistryValue{host::RegistryType::String, value, 0, {}});
        return true;
    });
}

bool deleteSetting(std::string_view application, std::string_view section, std::string_view key)
{
    // The checks run in this order: an empty section removes the application's whole key even when
    // a key is given. Otherwise an empty key removes the section's key, and only when both are
    // given is a single value deleted.
    if (section.empty())
        return host::Registry::deleteKey(host::Hive::CurrentUser, applicationKey(application));
    if (key.empty())
        return host::Registry::deleteKey(host::Hive::CurrentUser, settingsKey(application, section));
    return host::Registry::deleteValue(host::Hive::CurrentUser, settingsKey(application, section), key);
}

} // namespace window
