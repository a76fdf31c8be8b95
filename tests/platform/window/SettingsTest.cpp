// The settings store: a round trip through the user hive of a temporary
// registry folder.
#include "window/Settings.h"

#include "host/Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SettingsStore : public ::testing::Test {
protected:
    // Each test points the registry at its own temporary folder, replacing any value already set,
    // so saved settings never reach a store shared with other tests.
    void SetUp() override { ::setenv("DAPPLEX_REGISTRY_DIR", folder.path().c_str(), 1); }
    // Unsetting the variable keeps later tests in the process from reading a folder that belongs
    // to this fixture.
    void TearDown() override { ::unsetenv("DAPPLEX_REGISTRY_DIR"); }
    testing_support::TempFolder folder;
};

TEST_F(SettingsStore, SavedTextsComeBackWithoutRegardToCase)
{
    // With nothing saved the given default comes back exactly as written, double space included.
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Settings", "LastInterface", "Default  800"), "Default  800");
    ASSERT_TRUE(window::saveSetting("Brantel Dapplex", "Settings", "LastInterface", "Wide 1280"));
    ASSERT_TRUE(window::saveSetting("Brantel Dapplex", "Palette", "Color12", "16711935"));
    // Program, section and key all match whatever their case, so this reads the value saved just
    // above.
    EXPECT_EQ(window::getSetting("brantel dapplex", "SETTINGS", "lastinterface"), "Wide 1280");

    // Where it lives, for anyone who reads the hive file.
    EXPECT_EQ(host::Registry::getString(host::Hive::CurrentUser,
                                        "Software\\Program Settings\\Brantel Dapplex\\Settings", "LastInterface"),
              "Wide 1280");

    // Deleting one key leaves the other sections of the same program untouched, as the next two
    // reads check.
    ASSERT_TRUE(window::deleteSetting("Brantel Dapplex", "Settings", "LastInterface"));
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Settings", "LastInterface", "none"), "none");
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Palette", "Color12"), "16711935");

    // Given only the program's name, the delete removes every section under it.
    ASSERT_TRUE(window::deleteSetting("Brantel Dapplex"));
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Palette", "Color12", "gone"), "gone");
}

TEST_F(SettingsStore, SeveralKeysOfASectionAtOnce)
{
    ASSERT_TRUE(window::saveSetting("Brantel Dapplex", "Palette", "Color1", "old"));
    // "color1" replaces the "Color1" saved above rather than adding a second key, because keys
    // compare without case.
    ASSERT_TRUE(window::saveSettings("Brantel Dapplex", "Palette", {{"Color0", "5"}, {"color1", "6"}}));
    // Values come back in the order of the requested pairs, and a missing key gives the default
    // paired with it: "Color2" yields "c".
    EXPECT_EQ(window::getSettings("Brantel Dapplex", "palette", {{"COLOR0", "a"}, {"Color1", "b"}, {"Color2", "c"}}),
              (std::vector<std::string>{"5", "6", "c"}));
}

} // namespace
