// Every road of start-up, against the real libdapplex.so with a temporary
// registry, a temporary program folder and scripted message boxes.
#include "frame/binding/DapplexLibrary.h"
#include "frame/state/ProgramState.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/startup/mdlMain.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "program/frame/FrameProgramTest.h"

#include "TempFolder.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Registry.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/Form.h"
#include "window/Settings.h"
#include "window/StandardControls.h"

#include <gtest/gtest.h>

#include "QtTestApplication.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const std::string kProducts = "SOFTWARE\\Kelmor\\Products\\Brantel\\";

struct Record {
    std::string index;
    std::string productClass;
    std::string installPath;
    std::string language;
    std::string name = {};
    std::string build = {};
    bool programExists = false; // what validation looks at
};

class Startup : public frame_testing::FrameProgramTest {
protected:
    Startup() : FrameProgramTest(Lock::OwnRuntimeFolder) {}
    void SetUp() override
    {
        FrameProgramTest::SetUp();
        frame::DapplexLibrary::instance().setLibraryPath(std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so");
        scripted = new window::ScriptedDialogService;
        previous = window::installDialogs(std::unique_ptr<window::DialogService>(scripted));
        // The windows themselves have tests of their own.
        frame::setStartupWindows([this] { ++startupWindowsShown; });
    }
    void TearDown() override
    {
        frame::setStartupWindows(nullptr);
        window::installDialogs(std::move(previous));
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
    void languageFile(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(program / name).parent_path());
        std::ofstream(program / name, std::ios::binary) << "global.LocalisationVariable.Which=" << name << "\r\n";
    }
    std::string chosenLanguageFile() const
    {
        return frame::GetFileName(frame::Localisation().LocalizationFilename());
    }

    window::ScriptedDialogService* scripted = nullptr;
    std::unique_ptr<window::DialogService> previous;
    int startupWindowsShown = 0;
};

TEST_F(Startup, WithoutALanguageFileItSaysSoAndEnds)
{
    const frame::StartupOutcome outcome = frame::Main("");
    EXPECT_EQ(outcome, frame::StartupOutcome::NoLanguageFile);
    EXPECT_EQ(frame::exitStatusOf(outcome), 1); // a failure, for whoever started the program
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->shown[0].text, "Language file not present, Exiting.");
    EXPECT_EQ(scripted->shown[0].icon, window::MessageIcon::None);
    EXPECT_EQ(scripted->shown[0].buttons, window::MessageButtons::Ok);
    EXPECT_EQ(frame::FolderKuids, nullptr);
}

TEST_F(Startup, LanguageFileCascade)
{
    struct Case {
        const char* language;
        std::vector<std::string> files;
        const char* chosen;
    };
    const Case cases[] = {
        {"DE", {"Brantel Dapplex_DE.lang", "Brantel Dapplex_US.lang", "Brantel Dapplex.lang"}, "Brantel Dapplex_DE.lang"},
        {"DE", {"brantel dapplex_de.LANG"}, "Brantel Dapplex_DE.lang"}, // found in any case
        {"DE", {"Brantel Dapplex_US.lang", "Brantel Dapplex.lang"}, "Brantel Dapplex_US.lang"},
        {"DE", {"Brantel Dapplex.lang"}, "Brantel Dapplex.lang"},
        {"", {"Brantel Dapplex_.lang", "Brantel Dapplex_US.lang"}, "Brantel Dapplex_.lang"},
        // A code that would leave the program folder is not used at all.
        {"../x", {"Brantel Dapplex_../x.lang", "Brantel Dapplex_US.lang"}, "Brantel Dapplex_US.lang"},
        {"DE/../../x", {"Brantel Dapplex_US.lang"}, "Brantel Dapplex_US.lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        TearDown();
        std::filesystem::remove_all(program.path());
        std::filesystem::remove_all(registry.path());
        std::filesystem::create_directories(program.path());
        SetUp();
        plant({"0", "Brantel", "/games/one", c.language});
        for (const std::string& file : c.files)
            languageFile(file);
        EXPECT_EQ(frame::Main(""), frame::StartupOutcome::Ended);
        EXPECT_TRUE(scripted->shown.empty());
        EXPECT_EQ(host::asciiLowered(chosenLanguageFile()), host::asciiLowered(c.chosen));
    }
}

TEST_F(Startup, AGlobalTextMissingFromTheChosenFileKeepsItsUsValue)
{
    plant({"0", "Brantel", "/games/one", "DE"});
    std::ofstream(program / "Brantel Dapplex_US.lang") << "global.LocalisationVariable.A=us a\r\nglobal.LocalisationVariable.B=us b\r\n";
    std::ofstream(program / "Brantel Dapplex_DE.lang") << "global.LocalisationVariable.A=de a\r\n";
    ASSERT_EQ(frame::Main(""), frame::StartupOutcome::Ended);
    EXPECT_EQ(frame::Localisation().Item("A", "global")->Value, "de a");
    EXPECT_EQ(frame::Localisation().Item("B", "global")->Value, "us b");
}

TEST_F(Startup, GameInstallationByLastProductOrTheFirstRecord)
{
    plant({"0", "Brantel", "/games/One", "DE"});
    plant({"1", "Dapplex", "/games/Two", "IT"}); // the program's own: never a game
    plant({"2", "Brantel", "/games/Two", "FR"});

    std::string path = "unchanged";
    std::string language = "unchanged";
    ASSERT_TRUE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "/games/One");
    EXPECT_EQ(language, "DE");

    frame::SaveLastProduct("/GAMES/two");
    ASSERT_TRUE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "/games/Two"); // the record's own spelling
    EXPECT_EQ(language, "FR");

    frame::SaveLastProduct("/games/gone");
    ASSERT_TRUE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "/games/gone");
    EXPECT_EQ(language, "US");
}

TEST_F(Startup, NoGameInstallationLeavesTheOutputsAlone)
{
    std::string path = "unchanged";
    std::string language = "unchanged";
    EXPECT_FALSE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(language, "unchanged");

    frame::DapplexLibrary::instance().setLibraryPath("/nonexistent/libdapplex.so");
    frame::SaveLastProduct("/games/one");
    EXPECT_FALSE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "unchanged");
}

TEST_F(Startup, UninstallRemovesTheSettingsAndOnlyThisProgramsRecords)
{
    const std::string own = host::withoutLastSlash(program.path());
    plant({"0", "Dapplex", own, ""});
    plant({"1", "Dapplex", "/elsewhere/dapplex", ""});
    plant({"2", "Brantel", own, "US"}); // a game in the same folder stays
    plant({"3", "Dapplex", host::asciiUppered(own) + "/", ""});
    frame::SaveLastProduct("/games/one");

    EXPECT_EQ(frame::Main("--quiet -UNinstallNOW"), frame::StartupOutcome::Uninstalled);
    EXPECT_TRUE(scripted->shown.empty());
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Settings", "LastProduct", "none"), "none");
    const std::vector<std::string> left = host::Registry::subkeys(host::Hive::LocalMachine, kProducts);
    EXPECT_EQ(left, (std::vector<std::string>{"1", "2"}));
}

TEST_F(Startup, UninstallFindsTheRecordTheLibraryRegistered)
{
    // The library registers the running program's folder; the uninstall
    // looks for that same folder.
    host::overrideProgramFolder("");
    frame::DapplexLibrary& library = frame::DapplexLibrary::instance();
    ASSERT_TRUE(library.VNL_AddThisProduct("Brantel", "Dapplex"));
    library.VNL_Shutdown();
    ASSERT_EQ(host::Registry::subkeys(host::Hive::LocalMachine, kProducts).size(), 1u);

    EXPECT_EQ(frame::Main("-uninstall"), frame::StartupOutcome::Uninstalled);
    EXPECT_TRUE(host::Registry::subkeys(host::Hive::LocalMachine, kProducts).empty());
}

TEST_F(Startup, InterfaceInfoSwitchAndTheProgramWideState)
{
    languageFile("Brantel Dapplex_US.lang");
    ASSERT_EQ(frame::Main(""), frame::StartupOutcome::Ended);
    EXPECT_EQ(frame::exitStatusOf(frame::StartupOutcome::Ended), 0);
    EXPECT_EQ(frame::StartupGameFolder, "");
    EXPECT_FALSE(frame::InterfaceDesignMode);
    ASSERT_NE(frame::FolderKuids, nullptr);
    EXPECT_EQ(frame::FolderKuids->Count(), 0);

    frame::releaseSingleInstance();
    ASSERT_EQ(frame::Main("x-INTERFACEINFOx"), frame::StartupOutcome::Ended);
    EXPECT_TRUE(frame::InterfaceDesignMode);
}

TEST_F(Startup, ASecondInstanceEndsSilentlyAfterReadingTheLanguageFile)
{
    languageFile("Brantel Dapplex_US.lang");
    const std::string lock = frame::singleInstanceLockPath();
    ASSERT_EQ(lock, runtime / "brantel-dapplex.lock");
    // Another instance: a lock held through a descriptor of its own.
    const int other = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const frame::StartupOutcome outcome = frame::Main("");
    EXPECT_EQ(outcome, frame::StartupOutcome::SecondInstance);
    EXPECT_EQ(frame::exitStatusOf(outcome), 0); // not a failure: the first one runs
    EXPECT_TRUE(scripted->shown.empty());
    EXPECT_EQ(chosenLanguageFile(), "Brantel Dapplex_US.lang");
    EXPECT_EQ(startupWindowsShown, 0); // not even the splash

    ::close(other); // the first instance ends
    EXPECT_EQ(frame::Main(""), frame::StartupOutcome::Ended);
    EXPECT_EQ(startupWindowsShown, 1);
}

TEST_F(Startup, ProductListShowsOnlyValidInstallationsAndSelectsTheLastUsed)
{
    plant({"0", "Brantel", "/games/one", "US", "Game One", "12", true});
    plant({"1", "Brantel", "/games/broken", "US", "Broken", "3", false}); // its program is gone
    plant({"2", "Brantel", " /games/Two ", "US", " Game Two ", "7x", true});
    plant({"3", "Dapplex", "/opt/dapplex", "US", "Dapplex", "1", true});
    window::Form form("frmSave");
    window::ComboBox products(form, "cmboProduct", &form);
    window::ListBox folders(form, "lstProductPaths", &form);
    const QWidget& list = products;

    frame::SaveLastProduct("/GAMES/two");
    frame::FillProductList(products, folders);
    ASSERT_EQ(products.entryCount(), 2);
    EXPECT_EQ(products.entry(0), "Game One (12)");
    EXPECT_EQ(products.entry(1), "Game Two (7)");
    ASSERT_EQ(folders.entryCount(), 2);
    EXPECT_EQ(folders.entry(1), "/games/Two");
    EXPECT_EQ(products.listIndex(), 1);
    EXPECT_TRUE(list.isEnabled());
    EXPECT_EQ(frame::GetProductPath(0, folders), "/games/one/");
    EXPECT_EQ(frame::GetProductPath(-1, folders), "");
    EXPECT_EQ(frame::GetProductPath(2, folders), "");

    frame::SaveLastProduct("/games/elsewhere");
    frame::FillProductList(products, folders);
    EXPECT_EQ(products.entryCount(), 2); // filled anew, not added to
    EXPECT_EQ(products.listIndex(), -1);
}

TEST_F(Startup, ProductListWithOneOrNoInstallationIsDisabled)
{
    window::Form form("frmSave");
    window::ComboBox products(form, "cmboProduct", &form);
    window::ListBox folders(form, "lstProductPaths", &form);
    const QWidget& list = products;

    frame::FillProductList(products, folders);
    ASSERT_EQ(products.entryCount(), 1);
    EXPECT_EQ(products.entry(0), "No Brantel products found.");
    EXPECT_EQ(products.listIndex(), 0);
    EXPECT_FALSE(list.isEnabled());
    EXPECT_EQ(folders.entryCount(), 0);
    EXPECT_EQ(frame::GetProductPath(0, folders), "");

    plant({"0", "Brantel", "/games/one", "US", "Game One", "12", true});
    frame::FillProductList(products, folders);
    ASSERT_EQ(products.entryCount(), 1);
    EXPECT_EQ(products.entry(0), "Game One (12)");
    EXPECT_EQ(products.listIndex(), 0);
    EXPECT_FALSE(list.isEnabled());
}

} // namespace
