// A save into a game folder whose settings hold a planted link: the new
// KUID is not written through it, the save fails with the link as its cause
// and tells the user so, and the file the link leads to stays as it was.
#include "skinprojects/DapplexContentLibrary.h"
#include "skinprojects/SaveRoad.h"
#include "skinprojects/core/CoreExporter.h"
#include "skinprojects/core/SkinProjectSave.h"

#include "frame/localisation/FailureCause.h"

#include "DemoGame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using namespace skinprojects;
namespace fs = std::filesystem;

TEST(SaveThroughLinks, ALinkInTheGamesSettingsFailsTheSaveWithItsCause)
{
    testing_support::DemoGame demo;
    testing_support::TempFolder outside;
    testing_support::DemoGame::copyTree(demo.game + "settings", outside / "settings");
    testing_support::writeFile(outside / "mine.txt", "username \"OUTSIDE config\"\r\n");
    struct Case {
        const char* link;     // below the game folder
        std::string leadsTo;
    };
    const Case cases[] = {
        {"settings/kuid.txt", outside / "mine.txt"},
        {"settings", outside / "settings"},
    };
    const std::string settings = demo.game + "settings";
    fs::rename(settings, demo.game + "settings-kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        fs::remove_all(settings);
        if (std::string(c.link) != "settings")
            testing_support::DemoGame::copyTree(demo.game + "settings-kept", settings);
        fs::remove(demo.game + c.link);
        fs::create_symlink(c.leadsTo, demo.game + c.link);
        const auto before = testing_support::DemoGame::tree(outside.path());

        document::OpenSkin skin;
        skin.TrainsPath = demo.game;
        skin.begin(demo.base, demo::kTrainKuid, demo.templ, demo::kTemplateKuid, "");
        DapplexContentLibrary library;
        CoreExporter exporter;
        const SaveResult result =
            SaveSkinProject(saveRequestFor(skin, {"Blue Line", "Kelmor Rail", "GB - UNITED KINGDOM", "1990,2000"},
                                           {"64\t0\t0\t0\t32\t160"}),
                            library, exporter);
        EXPECT_EQ(result.problem, SaveProblem::KuidNotNew);
        EXPECT_EQ(result.cause, ELOOP);
        const std::string message = SaveFailureMessage(result);
        EXPECT_NE(message.find(frame::FailureCauseText(ELOOP)), std::string::npos) << message;
        EXPECT_NE(message.find(demo.game + "settings/kuid.txt"), std::string::npos) << message;

        EXPECT_TRUE(testing_support::DemoGame::tree(outside.path()) == before);
        EXPECT_EQ(fs::read_symlink(demo.game + c.link), c.leadsTo);
        EXPECT_FALSE(fs::exists(demo.trains + "Blue Line"));
        fs::remove(demo.game + c.link);
    }
}

} // namespace
