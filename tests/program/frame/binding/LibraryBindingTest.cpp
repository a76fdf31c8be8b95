// The program's binding of the library and the start-up check for it.
#include "frame/binding/DapplexLibrary.h"
#include "frame/startup/mdlMain.h"
#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include "QtTestApplication.h"

#include <dlfcn.h>

namespace {

QApplication& app()
{
    return testing_support::qtTestApplication();
}

// Each test gets a ScriptedDialogService that records messages instead of showing them. TearDown
// brings back the previous service and clears the library path, so no test inherits another's.
class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // installDialogs takes ownership; the raw pointer stays usable only while this service is
        // installed.
        scripted = new window::ScriptedDialogService;
        previous = window::installDialogs(std::unique_ptr<window::DialogService>(scripted));
    }
    void TearDown() override
    {
        window::installDialogs(std::move(previous));
        frame::DapplexLibrary::instance().setLibraryPath("");
    }
    window::ScriptedDialogService* scripted = nullptr;
    std::unique_ptr<window::DialogService> previous;
};

TEST_F(Binding, MissingLibraryShowsTheMessageAndEnds)
{
    frame::DapplexLibrary::instance().setLibraryPath("/nonexistent/libdapplex.so");
    // With no library at the path, Main ends with LibraryMissing and exit status 1, and shows
    // exactly one critical message with an OK button.
    const frame::StartupOutcome outcome = frame::Main("");
    EXPECT_EQ(outcome, frame::StartupOutcome::LibraryMissing);
    EXPECT_EQ(frame::exitStatusOf(outcome), 1);
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->shown[0].text, "Unable to load required component 'libdapplex.so'\r\nClick ok to close");
    EXPECT_EQ(scripted->shown[0].icon, window::MessageIcon::Critical);
    EXPECT_EQ(scripted->shown[0].buttons, window::MessageButtons::Ok);
    // Without a library, bindAll names every entry of kBindingTable as missing.
    EXPECT_EQ(frame::DapplexLibrary::instance().bindAll().size(), frame::DapplexLibrary::kBindingTable.size());
}

TEST_F(Binding, ANewLibraryPathStartsWithoutTheOldFailure)
{
    frame::DapplexLibrary& library = frame::DapplexLibrary::instance();
    library.setLibraryPath("/nonexistent/libdapplex.so");
    EXPECT_FALSE(library.InitMKB());
    EXPECT_EQ(library.lastFailure(), frame::LibraryFailure::LibraryMissing);
    library.setLibraryPath(std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so");
    // Setting a new path clears the earlier failure at once, before any call into the library.
    EXPECT_EQ(library.lastFailure(), frame::LibraryFailure::None);
    EXPECT_TRUE(library.InitMKB());
    EXPECT_EQ(library.lastFailure(), frame::LibraryFailure::None);
}

TEST_F(Binding, PresentLibraryBindsItsFunctionsAndNamesTheMissingOnes)
{
    const std::string path = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    frame::DapplexLibrary& library = frame::DapplexLibrary::instance();
    library.setLibraryPath(path);
    EXPECT_TRUE(library.InitMKB());
    EXPECT_TRUE(library.MKB_SetBrantelBuildPath("/tmp/"));
    EXPECT_EQ(library.lastFailure(), frame::LibraryFailure::None);

    // The library is also opened directly, so dlsym can decide for each table name whether it is
    // absent; bindAll must list exactly those names.
    void* direct = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(direct, nullptr);
    const std::vector<std::string> missing = library.bindAll();
    for (const char* name : frame::DapplexLibrary::kBindingTable) {
        const bool absent = ::dlsym(direct, name) == nullptr;
        EXPECT_EQ(absent, std::find(missing.begin(), missing.end(), name) != missing.end()) << name;
    }
    ::dlclose(direct);
    // A library that loads shows no message.
    EXPECT_TRUE(scripted->shown.empty());
}

} // namespace
