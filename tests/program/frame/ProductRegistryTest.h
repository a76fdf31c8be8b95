// The ground of the frame's tests that read the product registry: the
// ground of FrameProgramTest, the real libdapplex.so of the build, loaded at
// its first call and shut down after each test, and product records planted
// in the test's own registry as an installer leaves them.
#pragma once

#include "frame/binding/DapplexLibrary.h"
#include "host/Registry.h"
#include "program/frame/FrameProgramTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace frame_testing {

class ProductRegistryTest : public FrameProgramTest {
protected:
    using FrameProgramTest::FrameProgramTest;

    struct Record {
        std::string index;
        std::string productClass;
        std::string installPath;
        std::string language;
        std::string name = {};
        std::string build = {};
        bool programExists = false; // what validation looks at
    };

    static inline const std::string kProducts = "SOFTWARE\\Kelmor\\Products\\Brantel\\";

    void SetUp() override
    {
        FrameProgramTest::SetUp();
        frame::DapplexLibrary::instance().setLibraryPath(std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so");
    }
    void TearDown() override
    {
        frame::DapplexLibrary::instance().VNL_Shutdown();
        frame::DapplexLibrary::instance().setLibraryPath("");
        FrameProgramTest::TearDown();
    }

    // A product record as an installer leaves it; each has a program file of its own.
    void plant(const Record& record)
    {
        const std::string key = kProducts + record.index;
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, key, "ProductClass", record.productClass));
        std::string exe = "/opt/game" + record.index + "/game";
        if (record.programExists) {
            exe = program / ("game" + record.index);
            std::ofstream(exe) << "program";
        }
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, key, "ExePath", exe));
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, key, "ProductName", record.name));
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, key, "ProductBuild", record.build));
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, key, "ProductInstallPath", record.installPath));
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, key, "ProductLanguage", record.language));
    }
};

} // namespace frame_testing
