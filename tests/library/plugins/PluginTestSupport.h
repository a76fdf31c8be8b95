// A program folder of its own for each plug-in test: the test's
// "plugins.ini" and copies of the test plug-in libraries, with the program
// folder pointed there for the test's length. Whether a library is loaded is
// asked of the system's loader without loading it.
#pragma once

#include "fixtures/PluginIds.h"
#include "TempFolder.h"
#include "host/ProgramFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>

class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override { host::overrideProgramFolder(folder.path()); }
    void TearDown() override { host::overrideProgramFolder(""); }

    // Writes "plugins.ini" into `where` (the program folder by default).
    void WriteIni(const std::string& text, const std::string& where = "")
    {
        std::ofstream(where.empty() ? folder / "plugins.ini" : where + "plugins.ini") << text;
    }
    // Copies a test library into `where` (the program folder by default).
    std::string CopyLibrary(const std::string& file, const std::string& where = "")
    {
        const std::string to = (where.empty() ? folder.path() : where) + file;
        std::filesystem::copy_file(std::string(DAPPLEX_TEST_PLUGIN_DIR) + file, to,
                                   std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    static bool IsLoaded(const std::string& path)
    {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }
    // The count of live instances of the loaded codec library; -1 when it is
    // not loaded.
    static int LiveInstances(const std::string& path) { return Count(path, "LiveInstances"); }
    // What the loaded library's counting function `name` answers; -1 when
    // the library is not loaded or has no such function.
    static int Count(const std::string& path, const char* name)
    {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return -1;
        auto count = reinterpret_cast<int (*)()>(::dlsym(handle, name));
        const int live = count ? count() : -1;
        ::dlclose(handle);
        return live;
    }

    // Groups for the two codec groups and a cipher group below the cipher
    // group; the codec library's four listed types, the library without an
    // entry point, and a remap of an old id to the store compressor.
    static std::string StandardIni()
    {
        return "-PluginGroup=Compressors:" COMPRESS_GROUP_ID ",Ciphers:" ENCRYPT_GROUP_ID
               "\n+PluginGroup=Simple:" CIPHER_SUBGROUP_ID ":" ENCRYPT_GROUP_ID "\n"
               "-Plugin=CodecPlugins:Store:" STORE_ID ":" COMPRESS_GROUP_ID
               ",CodecPlugins.dll:Refuser:" REFUSER_ID ":" COMPRESS_GROUP_ID
               ",CodecPlugins:Xor:" XOR_ID ":" CIPHER_SUBGROUP_ID
               ",NoEntryPlugin:Broken:" NOENTRY_ID ":" COMPRESS_GROUP_ID "\n"
               "-PluginRemap=" OLD_STORE_ID ":" STORE_ID "\n";
    }

    testing_support::TempFolder folder;
};
