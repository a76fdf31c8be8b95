// A demo game folder in a temporary folder, as the demo generator drew it
// (a copy of what it drew once for the build), with a registry of its own
// that lists it as a product, the program folder (with its "_inst" content
// set) beside it, and the real libdapplex.so bound.
#pragma once

#include "demo/core/DemoContent.h"
#include "demo/core/DemoIdentity.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/state/ProgramState.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/ProgramFolder.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class DemoGame {
public:
    DemoGame()
    {
        ::setenv("DAPPLEX_REGISTRY_DIR", registry.path().c_str(), 1);
        game = root.path() + "Demo Game/";
        // The content the demo generator drew once for the build, copied.
        copyTree(std::string(DAPPLEX_TEST_DEMO_DIR) + "/game", game);
        EXPECT_TRUE(demo::registerGame(game));
        copyTree(std::string(DAPPLEX_TEST_DEMO_DIR) + "/program", program.path());
        host::overrideProgramFolder(program.path());
        frame::DapplexLibrary::instance().setLibraryPath(std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so");
        frame::resetProgramState();
        base = game + "World/Custom/Dapplex/" + demo::kBaseSkinFolder + "/";
        templ = game + "World/Custom/Dapplex/" + demo::kTemplateFolder + "/";
        trains = game + "World/Custom/Trains/";
    }
    ~DemoGame()
    {
        frame::DapplexLibrary::instance().VNL_Shutdown();
        frame::DapplexLibrary::instance().setLibraryPath("");
        frame::resetProgramState();
        host::overrideProgramFolder("");
        ::unsetenv("DAPPLEX_REGISTRY_DIR");
    }

    // Every file and folder below `from` made again below `to`, as new files.
    static void copyTree(const std::string& from, const std::string& to)
    {
        std::error_code error;
        std::filesystem::create_directories(to, error);
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << from << ": " << error.message();
    }

    // Every file below `folder`, relative, with its bytes.
    static std::map<std::string, std::string> tree(const std::string& folder, const std::string& prefix = {})
    {
        std::map<std::string, std::string> out;
        for (const host::FolderEntry& e : host::listFolder(folder + prefix, host::ListAll | host::ListHidden)) {
            if (e.isFolder) {
                auto inner = tree(folder, prefix + e.name + "/");
                out.insert(inner.begin(), inner.end());
                out[prefix + e.name + "/"] = "";
            } else {
                std::string bytes;
                host::readWholeFile(folder + prefix + e.name, bytes, SIZE_MAX);
                out[prefix + e.name] = bytes;
            }
        }
        return out;
    }
    static std::string read(const std::string& path)
    {
        return foundFileBytes(path, "<missing>");
    }

    TempFolder registry, root, program;
    std::string game, base, templ, trains;
};

} // namespace testing_support
