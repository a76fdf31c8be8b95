// Every road of start-up, against the real libdapplex.so with a temporary
// registry, a temporary program folder and scripted message boxes.
#include "frame/binding/DapplexLibrary.h"
#include "frame/state/ProgramState.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/startup/mdlMain.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "frame/products/ProductList.h"
#include "program/frame/ProductRegistryTest.h"

#include "TempFolder.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Registry.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/Settings.h"

#include <gtest/gtest.h>

#include "QtTestApplication.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Keeps a runtime folder of its own, where the single-instance lock file is expected to be.
// Message boxes go to a scripted service that records each one instead of showing it.
class Startup : public frame_testing::ProductRegistryTest {
protected:
    Startup() : ProductRegistryTest(Lock::OwnRuntimeFolder) {}
    void SetUp() override
    {
        ProductRegistryTest::SetUp();
        // The raw pointer stays usable because installDialogs owns the service while it is
        // installed; the service it replaces is kept in previous and put back in TearDown.
        scripted = new window::ScriptedDialogService;
        previous = window::installDialogs(std::unique_ptr<window::DialogService>(scripted));
        // The windows themselves have tests of their own.
        frame::setStartupWindows([this] { ++startupWindowsShown; });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the next SetUp, which LanguageFileCascade also runs
        // between its cases, starts from the services that were there before.
        frame::setStartupWindows(nullptr);
        window::installDialogs(std::move(previous));
        ProductRegistryTest::TearDown();
    }

    // Writes one CRLF-ended global line whose value is the file's own name, creating any folders
    // in name first.
    void languageFile(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(program / name).parent_path());
        std::ofstream(program / name, std::ios::binary) << "global.LocalisationVariable.Which=" << name << "\r\n";
    }
    // Only the file name, without its folder, of the language file the localisation was loaded
    // from.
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
    // With no record and no language file, start-up shows a single OK message with no icon and
    // stops before FolderKuids is made.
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
    // The language code comes from the record. The files tried are Brantel Dapplex_<code>.lang,
    // then _US, then the file with no code; an empty code still looks for Brantel Dapplex_.lang
    // first.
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
        // Each case starts from an empty program folder and registry, so no file or record of an
        // earlier case is found. TearDown comes first so that SetUp installs its services over the
        // restored ones.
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
        // Compared lower-cased because the file may be found in another case: "brantel
        // dapplex_de.LANG" and "Brantel Dapplex_DE.lang" both become "brantel dapplex_de.lang".
        EXPECT_EQ(host::asciiLowered(chosenLanguageFile()), host::asciiLowered(c.chosen));
    }
}

TEST_F(Startup, AGlobalTextMissingFromTheChosenFileKeepsItsUsValue)
{
    plant({"0", "Brantel", "/games/one", "DE"});
    std::ofstream(program / "Brantel Dapplex_US.lang") << "global.LocalisationVariable.A=us a\r\nglobal.LocalisationVariable.B=us b\r\n";
    std::ofstream(program / "Brantel Dapplex_DE.lang") << "global.LocalisationVariable.A=de a\r\n";
    ASSERT_EQ(frame::Main(""), frame::StartupOutcome::Ended);
    // The DE file has only A, so A takes the DE value and B falls back to the US file's value.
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
    // With no last product, the first Brantel record wins; record 1 is skipped even though it
    // shares record 2's folder.
    ASSERT_TRUE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "/games/One");
    EXPECT_EQ(language, "DE");

    frame::SaveLastProduct("/GAMES/two");
    ASSERT_TRUE(frame::FindGameInstall(path, language));
    EXPECT_EQ(path, "/games/Two"); // the record's own spelling
    // The language is record 2's FR, not the IT of the Dapplex record at the same folder.
    EXPECT_EQ(language, "FR");

    frame::SaveLastProduct("/games/gone");
    // A last product that matches no record is used as it stands, with the language US.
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

    // Even with a last product saved, a library that cannot be found at this path makes the search
    // fail without touching the outputs.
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

    // The switch is found inside a longer argument string and in any case. Records 0 and 3 name
    // this program's folder, 3 in capitals with a trailing slash, and both go. Record 1 is
    // elsewhere and record 2 is a game, so both stay.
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
    // After VNL_Shutdown the registry holds exactly the one record the library wrote, which Main
    // must find and remove.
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

    // Main still holds the single-instance lock from the first call; without this, the second call
    // would end as SecondInstance.
    frame::releaseSingleInstance();
    // The switch is matched inside surrounding text and in any case, and it turns design mode on.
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
    // flock locks belong to an open file description, so this separate descriptor conflicts with
    // the lock Main tries to take, even within the same process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const frame::StartupOutcome outcome = frame::Main("");
    EXPECT_EQ(outcome, frame::StartupOutcome::SecondInstance);
    EXPECT_EQ(frame::exitStatusOf(outcome), 0); // not a failure: the first one runs
    EXPECT_TRUE(scripted->shown.empty());
    EXPECT_EQ(chosenLanguageFile(), "Brantel Dapplex_US.lang");
    EXPECT_EQ(startupWindowsShown, 0); // not even the splash

    ::close(other); // the first instance ends
    // Closing the descriptor drops its lock, so this Main takes the lock and shows the startup
    // windows once.
    EXPECT_EQ(frame::Main(""), frame::StartupOutcome::Ended);
    EXPECT_EQ(startupWindowsShown, 1);
}

} // namespace
