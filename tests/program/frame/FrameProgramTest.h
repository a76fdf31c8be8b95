// The ground that the tests of the frame's windows stand on: the one Qt
// application, a registry and a program folder of the test's own, and the
// program-wide state forgotten before and after each test. A test of the
// single-instance lock asks for a runtime folder of its own as well, where
// the lock is taken, released before and after the test.
#pragma once

#include "QtTestApplication.h"
#include "TempFolder.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/state/ProgramState.h"
#include "host/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace frame_testing {

class FrameProgramTest : public ::testing::Test {
protected:
    enum class Lock { Untouched, OwnRuntimeFolder };

    explicit FrameProgramTest(Lock lock = Lock::Untouched) : ownLock_(lock == Lock::OwnRuntimeFolder) {}

    void SetUp() override
    {
        testing_support::qtTestApplication();
        ::setenv("DAPPLEX_REGISTRY_DIR", registry.path().c_str(), 1);
        if (ownLock_)
            ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        host::overrideProgramFolder(program.path());
        frame::resetProgramState();
        if (ownLock_)
            frame::releaseSingleInstance();
    }
    void TearDown() override
    {
        if (ownLock_)
            frame::releaseSingleInstance();
        frame::resetProgramState();
        host::overrideProgramFolder("");
        ::unsetenv("DAPPLEX_REGISTRY_DIR");
        if (ownLock_)
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    testing_support::TempFolder registry;
    testing_support::TempFolder runtime;
    testing_support::TempFolder program;

private:
    bool ownLock_;
};

} // namespace frame_testing
