// Single registry values as text: strings, the low 16 bits of a binary
// value, and the empty text for everything else.
#include "frame/core/registry/mdlRegistry.h"

#include "RegistryValues.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testing_support::binary;
using testing_support::dword;
using testing_support::textValue;

constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\brantel.exe";

TEST(mdlRegistry, ValuesReadAsTextByType)
{
    testing_support::TempFolder folder;
    ::setenv("DAPPLEX_REGISTRY_DIR", folder.path().c_str(), 1);
    // All the test values go under one key in the local-machine hive; the lambda returns true and
    // update reports success.
    ASSERT_TRUE(host::Registry::update(host::Hive::LocalMachine, [](host::RegistryHive& hive) {
        // The value holds a NUL followed by more bytes, and it reads back cut at the NUL.
        hive.setValue(kAppPaths, "Path", textValue(std::string("/games/brantel\0junk", 19)));
        hive.setValue(kAppPaths, "Short", binary(std::string("\xFF\xFF\x00\x00", 4)));
        hive.setValue(kAppPaths, "Long", binary(std::string("\x05\x00\x00\x00\x07\x07", 6)));
        hive.setValue(kAppPaths, "Two", binary(std::string("\x34\x12", 2)));
        hive.setValue(kAppPaths, "Number", dword(42));
        return true;
    }));

    using frame::GetRegString;
    using frame::RegistryRoot;
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, kAppPaths, "Path"), "/games/brantel");
    // The value is asked for as "short", so value names match ignoring case; its low 16 bits,
    // 0xFFFF, read as a signed number give -1.
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, kAppPaths, "short"), "-1");
    // Only the first two bytes count: 05 00 gives 5 and the rest is ignored.
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, kAppPaths, "Long"), "5");
    // The bytes 34 12, read little-endian, are 0x1234, which is 4660.
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, kAppPaths, "Two"), "4660");
    // A DWORD is not turned into text, so it reads as empty, just like a missing value or a
    // missing key.
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, kAppPaths, "Number"), "");
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, kAppPaths, "Missing"), "");
    EXPECT_EQ(GetRegString(RegistryRoot::LocalMachine, "SOFTWARE\\Nothing", "Path"), "");
    // The same key in the current-user hive was never written.
    EXPECT_EQ(GetRegString(RegistryRoot::CurrentUser, kAppPaths, "Path"), "");
    ::unsetenv("DAPPLEX_REGISTRY_DIR");
}

} // namespace
