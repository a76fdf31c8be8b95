// The library as a foreign program sees it: loaded by name, the start family
// bound by plain names, nothing else of ours visible.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Fixture giving each test its own handle on the library, loaded in SetUp and closed in TearDown.
class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here; RTLD_LOCAL
        // keeps the library's symbols out of the global scope, so only this handle finds them.
        handle = ::dlopen((std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        // The handle stays null when the dlopen in SetUp failed, and dlclose is then skipped.
        if (handle)
            ::dlclose(handle);
    }
    void* handle = nullptr;
};

TEST_F(LoadedLibrary, ExportsTheStartFamilyUnderPlainNames)
{
    // dlsym finds a name only if the library exports it exactly so, unmangled.
    for (const char* name : {"InitMKB", "SetBrantelBuildPath", "MKB_SetBrantelBuildPath"})
        EXPECT_NE(::dlsym(handle, name), nullptr) << name;
}

TEST_F(LoadedLibrary, ExportsThePackageFamilyUnderPlainNames)
{
    for (const char* name :
         {"CreatePackage", "OpenPackage", "AddToPackage", "AddToPackageSpecial", "RemoveFromPackage", "ScanConfig",
          "ExtractFromPackage", "CheckPackForVerification", "SetStringData", "SetStringDataForAllAssets",
          "GetStringData", "SetFileData", "GetFileDataCopy", "GetFileDataCopyFromIndex", "ReleaseFileDataCopy",
          "SetAssetFileData", "HasScreenShot", "GetCount", "ClosePackage", "WritePackage", "GetIndexFromFilename",
          "GetFilenameFromIndex", "GetKUIDfromIndex", "VerifyKUID", "VerifyKUIDType", "VerifyPackage",
          "HasFileBeenValidated"})
        EXPECT_NE(::dlsym(handle, name), nullptr) << name;
}

TEST_F(LoadedLibrary, KeepsInternalFunctionsHidden)
{
    // KUIDGenerator::SetBuildPath(std::string_view) and KUIDGenerator::GetBuildPath()
    EXPECT_EQ(::dlsym(handle, "_ZN13KUIDGenerator12SetBuildPathESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
    EXPECT_EQ(::dlsym(handle, "_ZN13KUIDGenerator12GetBuildPathB5cxx11Ev"), nullptr);
    EXPECT_EQ(::dlsym(handle, "_ZN4host19normalizeSeparatorsB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
}

TEST_F(LoadedLibrary, StartFunctionsTakeNullAndOrdinaryRoots)
{
    auto init = reinterpret_cast<void (*)()>(::dlsym(handle, "InitMKB"));
    auto setRoot = reinterpret_cast<void (*)(const char*)>(::dlsym(handle, "MKB_SetBrantelBuildPath"));
    ASSERT_TRUE(init && setRoot);
    // The test passes when none of these calls crashes; no result is checked.
    init();
    setRoot(nullptr);
    setRoot("C:\\Games\\Brantel\\");
    // The temporary 4000-byte string lives until the call returns, so the pointer stays valid
    // throughout.
    setRoot(std::string(4000, 'x').c_str());
}

} // namespace
