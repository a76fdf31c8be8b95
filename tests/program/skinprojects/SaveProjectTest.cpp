// The staged save of a skin project into the demo game, through the real
// content library, with the document's export done by the pixel core: what
// it writes, what it refuses before writing anything, and what a fault or a
// kill in the middle of an overwrite leaves.
#include "document/core/ViewPlacement.h"
#include "skinprojects/DapplexContentLibrary.h"
#include "skinprojects/SaveRoad.h"
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/CoreExporter.h"
#include "skinprojects/core/OpenListing.h"
#include "skinprojects/core/SkinProjectFiles.h"
#include "skinprojects/core/SkinProjectSave.h"
#include "host/StagedFolder.h"

#include "host/AtomicFile.h"
#include "host/FolderListing.h"
#include "host/PathRename.h"
#include "host/Paths.h"
#include "host/Text.h"

#include "ChildProcess.h"
#include "DemoGame.h"
#include "DisarmedAtExit.h"
#include "DiskFullFromStep.h"
#include "HugeFile.h"
#include "PutFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace skinprojects;
namespace fs = std::filesystem;

class SaveProject : public ::testing::Test {
protected:
    // The request of the open demo skin as the save dialog answered it.
    SaveRequest request(const std::string& name = "Blue Line")
    {
        skin.TrainsPath = demo.game;
        skin.begin(demo.base, demo::kTrainKuid, demo.templ, demo::kTemplateKuid, "");
        return saveRequestFor(skin, {name, "Kelmor Rail", "GB - UNITED KINGDOM", "1990,2000"},
                              {"64\t0\t0\t0\t32\t160"});
    }
    SaveResult save(const SaveRequest& r) { return SaveSkinProject(r, library, exporter); }
    std::vector<std::string> trainsEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : host::listFolder(demo.trains, host::ListAll | host::ListHidden))
            names.push_back(e.name);
        return names;
    }
    void TearDown() override
    {
        saveStepFault().disarm();
        host::StagedFolder::commitFault().disarm();
        host::StagedFolder::removalFault().disarm();
        host::pathExchangeFault().disarm();
        deleteFault().disarm();
    }

    testing_support::DemoGame demo;
    document::OpenSkin skin;
    DapplexContentLibrary library;
    CoreExporter exporter;
};

TEST_F(SaveProject, WritesTheProjectWithANewKuid)
{
    const SaveResult result = save(request());
    ASSERT_TRUE(result.ok()) << int(result.problem) << " " << result.detail;
    EXPECT_EQ(result.projectFolder, demo.trains + "Blue Line/");
    EXPECT_EQ(result.kuid, "<kuid:382021:1>");
    EXPECT_EQ(KuidTextCore(GetKuidFromDirectory(result.projectFolder)), "<kuid:382021:1>");
    EXPECT_NE(demo.read(demo.game + "settings/kuid.txt").find("<kuid:382021:1>"), std::string::npos);
    EXPECT_TRUE(fs::exists(result.projectFolder + "Blue Line_art/preview.bmp"));
    EXPECT_TRUE(fs::exists(result.projectFolder + "skin.dat"));
    // Nothing of the staging stays behind.
    EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging"));
    EXPECT_EQ(trainsEntries(), std::vector<std::string>{"Blue Line"});
}

// The staging area is shared by whoever may write the game folder; what is
// planted there must not make a save move or remove anything elsewhere.
TEST_F(SaveProject, ALeftStagingPutsItsOldBackOnlyIntoAFreeProjectFolderAndOnlyWhenOwnedByTheSaver)
{
    const std::string area = demo.game + ".dapplex-staging/";
    fs::create_directories(demo.trains + "Deep");
    struct Planted {
        std::string name, target;
        bool goesBack;
    };
    const std::vector<Planted> planted = {
        {"outside", demo.game + "autostart", false},
        {"up", demo.trains + "../autostart-up", false},
        {"deeper", demo.trains + "Deep/inner", false},
        {"trains", host::withoutTrailingSlashes(demo.trains) + "x", false},
        {"foreign", demo.trains + "Red Line", false}, // owned by another user
        {"own", demo.trains + "Green Line", true},
    };
    for (const Planted& p : planted) {
        skinprojectstest::put(area + p.name + "/old/planted", p.name);
        fs::create_directories(area + p.name + "/new");
        skinprojectstest::put(area + p.name + "/lock", "");
        skinprojectstest::put(area + p.name + "/target", p.target);
    }
    for (const auto& entry : fs::recursive_directory_iterator(area + "foreign"))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::lchown((area + "foreign").c_str(), 65534, 65534), 0);

    ASSERT_TRUE(save(request()).ok());
    for (const Planted& p : planted) {
        EXPECT_EQ(fs::exists(p.target + "/planted"), p.goesBack) << p.name;
        EXPECT_EQ(fs::exists(area + p.name), !p.goesBack) << p.name;
        if (!p.goesBack) {
            EXPECT_EQ(demo.read(area + p.name + "/old/planted"), p.name);
        }
    }
}

TEST_F(SaveProject, AStagingAreaThatIsALinkIsNeitherUsedNorCleared)
{
    // Elsewhere, a folder that looks like a staging left by a kill.
    const std::string elsewhere = demo.game + "elsewhere/";
    skinprojectstest::put(elsewhere + "left/lock", "");
    fs::create_directories(elsewhere + "left/new");
    const auto before = testing_support::DemoGame::tree(elsewhere);
    const std::string area = demo.game + ".dapplex-staging";
    fs::create_directory_symlink(elsewhere, area);

    const SaveResult refused = save(request());
    EXPECT_EQ(refused.problem, SaveProblem::StagingFailed);
    EXPECT_EQ(refused.detail, area + "/");
    EXPECT_TRUE(testing_support::DemoGame::tree(elsewhere) == before);
    EXPECT_FALSE(fs::exists(demo.trains + "Blue Line"));
    EXPECT_TRUE(fs::is_symlink(area));

    // In a real area, a link to such a folder is passed over.
    fs::remove(area);
    fs::create_directory(area);
    fs::create_directory_symlink(elsewhere + "left", area + "/link");
    ASSERT_TRUE(save(request()).ok());
    EXPECT_TRUE(testing_support::DemoGame::tree(elsewhere) == before);
}

// The area is looked at once; a link put at its name afterwards (by another
// user who may write the game folder) must not lead the staging to settle
// folders elsewhere that the saver owns.
TEST_F(SaveProject, AStagingAreaSwappedForALinkAfterTheCheckLeadsNowhere)
{
    const std::string elsewhere = demo.game + "elsewhere/";
    fs::create_directories(elsewhere + "empty");
    skinprojectstest::put(elsewhere + "left/lock", "");
    fs::create_directories(elsewhere + "left/new");
    const auto before = testing_support::DemoGame::tree(elsewhere);
    const std::string area = demo.game + ".dapplex-staging";
    fs::create_directories(area + "/gone");

    // The settle's listing of the area is the first listing of a staging.
    testing_support::DisarmedAtExit listings(host::folderListingFault());
    host::folderListingFault().arm([&](std::size_t) {
        host::folderListingFault().disarm();
        fs::rename(area, area + "-away");
        fs::create_directory_symlink(elsewhere, area);
        return false;
    });
    {
        const host::StagedFolder staged(demo.game, demo.trains + "Blue Line");
        EXPECT_TRUE(staged.ready());
        EXPECT_TRUE(fs::is_directory(elsewhere + "empty")) << "an empty folder elsewhere was removed";
        EXPECT_TRUE(fs::is_directory(elsewhere + "left")) << "a left staging elsewhere was removed";
    }
    EXPECT_TRUE(testing_support::DemoGame::tree(elsewhere) == before);
    EXPECT_TRUE(fs::is_symlink(area));
}

TEST_F(SaveProject, RefusesBeforeWritingAnything)
{
    struct Case {
        const char* what;
        std::function<void(SaveRequest&)> arrange;
        SaveProblem problem;
    };
    const std::vector<Case> cases = {
        {"no base folder", [&](SaveRequest& r) { r.CurrentSkinDirectory = demo.game + "nowhere/"; }, SaveProblem::BaseMissing},
        {"empty base", [&](SaveRequest& r) { r.CurrentSkinDirectory = ""; }, SaveProblem::BaseMissing},
        {"no template", [&](SaveRequest& r) { r.CurrentSkinTemplateDirectory = demo.game + "nowhere/"; }, SaveProblem::TemplateMissing},
        {"base without train/", [&](SaveRequest&) { fs::rename(demo.base + "train", demo.base + "gone"); }, SaveProblem::TrainFolderMissing},
        // What a link in the base skin leads to lies outside it, whole
        // asset as it may look.
        {"train/ a link", [&](SaveRequest&) {
             fs::rename(demo.base + "train", demo.game + "elsewhere");
             fs::create_directory_symlink(demo.game + "elsewhere", demo.base + "train");
         }, SaveProblem::TrainFolderMissing},
        {"no art folder", [&](SaveRequest&) { fs::rename(demo.base + "train/corvel_d40_art", demo.base + "train/.gone"); }, SaveProblem::ArtFolderMissing},
        {"no train config", [&](SaveRequest&) { fs::remove(demo.base + "train/config.txt"); }, SaveProblem::TrainConfigMissing},
        {"template lacking a mask", [&](SaveRequest&) { fs::remove(demo.templ + "consist_mask.bmp"); }, SaveProblem::MaskMissing},
        {"..", [](SaveRequest& r) { r.skinName = ".."; }, SaveProblem::UnsafeName},
        {".", [](SaveRequest& r) { r.skinName = "."; }, SaveProblem::UnsafeName},
        {"slash", [](SaveRequest& r) { r.skinName = "../../../escape"; }, SaveProblem::UnsafeName},
        {"leading blank", [](SaveRequest& r) { r.skinName = " Blue"; }, SaveProblem::UnsafeName},
        {"trailing dot", [](SaveRequest& r) { r.skinName = "Blue."; }, SaveProblem::UnsafeName},
        {"control character", [](SaveRequest& r) { r.skinName = "Bl\nue"; }, SaveProblem::UnsafeName},
    };
    for (const Case& c : cases) {
        testing_support::DemoGame fresh;
        SaveRequest r = request();
        r.TrainsPath = fresh.game;
        r.CurrentSkinDirectory = fresh.base;
        r.CurrentSkinTemplateDirectory = fresh.templ;
        demo.base = fresh.base;
        demo.templ = fresh.templ;
        demo.game = fresh.game;
        c.arrange(r);
        const std::string kuidBefore = fresh.read(fresh.game + "settings/kuid.txt");
        const SaveResult result = SaveSkinProject(r, library, exporter);
        EXPECT_EQ(result.problem, c.problem) << c.what;
        EXPECT_TRUE(host::listFolder(fresh.trains, host::ListAll | host::ListHidden).empty()) << c.what;
        EXPECT_FALSE(fs::exists(fresh.game + ".dapplex-staging")) << c.what;
        EXPECT_FALSE(fs::exists(fresh.game + "escape")) << c.what;
        EXPECT_EQ(fresh.read(fresh.game + "settings/kuid.txt"), kuidBefore) << c.what;
    }
}

TEST_F(SaveProject, HostileCompanyCannotAddATag)
{
    SaveRequest r = request();
    r.company = "Evil\"\r\nkuid <kuid:1:1>\r\nx \"";
    r.origin = "CI - C\xC3\x94TE D'IVOIRE";
    const SaveResult result = save(r);
    ASSERT_TRUE(result.ok());
    const std::string config = demo.read(result.projectFolder + "config.txt");
    EXPECT_NE(config.find("company\t\t\t\t\t\t\t\"Evil'kuid <kuid:1:1>x '\"\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("origin\t\t\t\t\t\t\t\"CI - C\xC3\x94TE D'IVOIRE\"\r\n"), std::string::npos) << config;
    EXPECT_EQ(KuidTextCore(GetKuidFromDirectory(result.projectFolder)), result.kuid);
    const auto lines = ReadConfigLines(result.projectFolder);
    ASSERT_TRUE(lines);
    for (const std::string& line : *lines)
        EXPECT_NE(line.rfind("kuid <kuid:1:1>", 0), 0u) << line;
}

// The save reads back the "username" it set, the tag itself: a tag of the
// base whose name only begins so is another tag, and a "username" that the
// library did not set still fails the save.
TEST_F(SaveProject, TheNameItSetIsReadBackAsItsOwnTag)
{
    const std::string config = demo.base + "train/config.txt";
    const std::string original = demo.read(config);
    for (const char* line : {"username-de \"Blaue Linie\"", "usernames 3", "username_fr \"Ligne\"",
                             "obsolete-table {\r\n\tusername \"Old\"\r\n}"}) {
        skinprojectstest::put(config, original + line + "\r\n");
        const SaveResult result = save(request());
        ASSERT_TRUE(result.ok()) << line << ": " << SaveFailureMessage(result);
        EXPECT_EQ(host::trimBlanks(GetTagFromDirectory(result.projectFolder, "username")), "\"Blue Line\"") << line;
    }

    // A library that sets every tag but the name leaves the base's
    // "username-de" standing beside the base's own name.
    struct WithoutName : ContentLibrary {
        explicit WithoutName(ContentLibrary& real) : real(real) {}
        bool MKB_SetBrantelBuildPath(const std::string& folder) override { return real.MKB_SetBrantelBuildPath(folder); }
        bool SetConfigValue(const std::string& path, const std::string& tag, const std::string& text) override
        {
            return tag == "username" || real.SetConfigValue(path, tag, text);
        }
        bool SaveNewAssetKUID(const std::string& path) override { return real.SaveNewAssetKUID(path); }
        ContentLibrary& real;
    } withoutName{library};
    skinprojectstest::put(config, original + "username-de \"Blue Line\"\r\n");
    const SaveResult refused = SaveSkinProject(request(), withoutName, exporter);
    EXPECT_EQ(refused.problem, SaveProblem::ConfigFailed);
}

// Project files that the open would not read back whole (a colour map past
// its file's bound, more layers than a list's count reads) are not saved: the
// save is refused before anything is written, no KUID is spent, the project
// of that name stays as it was, and the message names the file and why.
// The new KUID is read back as the "kuid" the library appended last; a
// line of a text value of the base that reads as a kuid line, before or
// after the base's own, is not taken for it, and a KUID that the library
// could not record still fails the save.
TEST_F(SaveProject, TheNewKuidIsReadBackAsTheLastKuidTag)
{
    const std::string config = demo.base + "train/config.txt";
    const std::string original = demo.read(config);
    const std::string before = "notes \"a\r\nkuid <kuid:1:1>\r\nb\"\r\n";
    const std::string after = "notes2 \"a\r\nkuid <kuid:1:2>\r\nb\"\r\n";
    for (const std::string& text : {before + original, original + after, before + original + after}) {
        skinprojectstest::put(config, text);
        const SaveResult result = save(request());
        ASSERT_TRUE(result.ok()) << text << SaveFailureMessage(result);
        EXPECT_EQ(result.kuid.rfind("<kuid:382021:", 0), 0u) << result.kuid;
        EXPECT_NE(demo.read(result.projectFolder + "config.txt").find("\r\nkuid\t\t\t\t\t\t\t" + result.kuid + "\r\n"),
                  std::string::npos);
    }

    fs::rename(demo.game + "settings", demo.game + "settings.aside");
    std::ofstream(demo.game + "settings") << "not a folder";
    EXPECT_EQ(save(request()).problem, SaveProblem::KuidNotNew);
    fs::remove(demo.game + "settings");
    fs::rename(demo.game + "settings.aside", demo.game + "settings");
}

TEST_F(SaveProject, ProjectFilesTheOpenCouldNotReadBackAreNotSaved)
{
    ASSERT_TRUE(save(request()).ok());
    const auto before = testing_support::DemoGame::tree(demo.trains);
    const std::string kuidBefore = demo.read(demo.game + "settings/kuid.txt");
    document::clsFontLayers fonts;
    for (long i = 0; i <= kMostLayers; ++i)
        fonts.Add("", "t");
    struct Case {
        const char* file;
        std::function<void(SaveRequest&)> arrange;
    };
    const Case cases[] = {
        // Long entries, as an edited file may hold, make the bytes of
        // many entries in a few.
        {"colormap.dat", [](SaveRequest& r) { r.colourMap.assign(kMostProjectFileBytes / 4096 + 1, std::string(4094, '7')); }},
        {"skin.dat", [&](SaveRequest& r) { r.FontList = &fonts; }},
    };
    for (const Case& c : cases) {
        SaveRequest r = request();
        c.arrange(r);
        for (const SaveResult& refused : {CheckSaveSources(r), save(r)}) {
            EXPECT_EQ(refused.problem, SaveProblem::ProjectFilesTooLarge) << c.file;
            EXPECT_EQ(refused.cause, EFBIG) << c.file;
            const std::string message = SaveFailureMessage(refused);
            EXPECT_NE(message.find(c.file), std::string::npos) << message;
            EXPECT_NE(message.find("larger than the program reads"), std::string::npos) << message;
        }
        EXPECT_EQ(testing_support::DemoGame::tree(demo.trains), before) << c.file;
        EXPECT_EQ(demo.read(demo.game + "settings/kuid.txt"), kuidBefore) << c.file;
        EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging")) << c.file;
    }
}

// The placeholders may make the item's "config.txt" longer than it came:
// past the most the program reads of one, the save fails and names why.
TEST_F(SaveProject, AConfigThePlaceholdersTakePastTheReadersBoundIsNotSaved)
{
    const std::string config = demo.base + "train/config.txt";
    std::string notes = "notes \"";
    for (int i = 0; i < 70000; ++i)
        notes += "painted_company ";
    skinprojectstest::put(config, demo.read(config) + notes + "\"\r\n");
    SaveRequest r = request();
    r.company = std::string(240, 'K');
    const SaveResult refused = save(r);
    EXPECT_EQ(refused.problem, SaveProblem::ConfigFailed);
    EXPECT_EQ(refused.cause, EFBIG);
    EXPECT_TRUE(trainsEntries().empty());

    r.company = std::string(200, 'K');
    const SaveResult saved = save(r);
    ASSERT_TRUE(saved.ok()) << SaveFailureMessage(saved);
    EXPECT_EQ(KuidTextCore(GetKuidFromDirectory(saved.projectFolder)), saved.kuid);
}

TEST_F(SaveProject, KuidFileThatCannotBeWrittenFailsTheSave)
{
    const std::string settings = demo.game + "settings/";
    const std::string before = demo.read(settings + "kuid.txt");
    // A read-only settings folder; a superuser writes into it all the same.
    if (::geteuid() != 0) {
        ::chmod((settings + "kuid.txt").c_str(), 0444);
        ::chmod(settings.c_str(), 0555);
        const SaveResult result = save(request());
        ::chmod(settings.c_str(), 0755);
        ::chmod((settings + "kuid.txt").c_str(), 0644);
        EXPECT_EQ(result.problem, SaveProblem::KuidNotNew);
        EXPECT_TRUE(trainsEntries().empty());
        EXPECT_EQ(demo.read(settings + "kuid.txt"), before);
    }
    // A file where the settings folder goes stops the allocator for anyone.
    fs::rename(demo.game + "settings", demo.game + "settings.aside");
    std::ofstream(demo.game + "settings") << "not a folder";
    const SaveResult result = save(request());
    EXPECT_EQ(result.problem, SaveProblem::KuidNotNew);
    EXPECT_TRUE(trainsEntries().empty());
    EXPECT_EQ(demo.read(demo.game + "settings"), "not a folder");
    fs::remove(demo.game + "settings");
    fs::rename(demo.game + "settings.aside", demo.game + "settings");
}

TEST_F(SaveProject, AFullDiskIsNamedAsTheCauseNotTheFileBeingWritten)
{
    host::atomicWriteFault().arm([](std::size_t) {
        errno = ENOSPC;
        return true;
    });
    const SaveResult result = save(request());
    host::atomicWriteFault().disarm();
    EXPECT_EQ(result.problem, SaveProblem::CopyFailed) << "the copy writes first";
    EXPECT_EQ(result.cause, ENOSPC);
    const std::string message = SaveFailureMessage(result);
    EXPECT_NE(message.find("disk"), std::string::npos) << message;
    EXPECT_EQ(message.find(result.detail), std::string::npos) << "no base-skin file is blamed: " << message;
    EXPECT_TRUE(trainsEntries().empty());

    // Another failure keeps its own reason and the file concerned.
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    const SaveResult other = save(request());
    host::atomicWriteFault().disarm();
    EXPECT_EQ(other.cause, EIO);
    EXPECT_NE(SaveFailureMessage(other).find(other.detail), std::string::npos);
}

TEST_F(SaveProject, ABaseTextBeyondTheCopysBoundFailsTheSaveNamingItAndWhy)
{
    const std::string notes = demo.base + "train/notes.txt";
    ASSERT_TRUE(testing_support::putSparseFile(notes, "notes\r\n"));
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        const SaveResult result = save(request());
        return result.problem == SaveProblem::CopyFailed && result.cause == EFBIG && result.detail == notes &&
               SaveFailureMessage(result).find("A file is larger than the program reads.\r\n" + notes) !=
                   std::string::npos;
    }), 0);
    EXPECT_TRUE(trainsEntries().empty());
}

// A logo on the left view is placed by the base's "left.txt": one that
// stands but cannot be read fails the save naming it, before anything takes
// a place in the game; one that is missing leaves the view at the origin.
TEST_F(SaveProject, AViewPlacementFileThatCannotBeReadFailsTheSaveNamingIt)
{
    const std::string left = demo.base + "left.txt";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool saves;
    };
    const std::vector<Case> cases{
        {"a folder in its place", [&] { fs::create_directory(left); }, false},
        {"past its bound",
         [&] { ASSERT_TRUE(testing_support::putSparseFile(left, "x=0\r\n", document::kMostViewPlacementBytes + 1)); },
         false},
        {"missing", [] {}, true},
    };
    exporter.images.Add("", "logo")->path = demo.base + "main.bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(left);
        c.make();
        const SaveResult result = save(request());
        EXPECT_EQ(result.ok(), c.saves);
        if (c.saves)
            continue;
        EXPECT_EQ(result.problem, SaveProblem::PlacementUnreadable);
        EXPECT_EQ(result.detail, left);
        EXPECT_NE(SaveFailureMessage(result).find("\r\n" + left), std::string::npos);
        EXPECT_TRUE(trainsEntries().empty());
    }
}

TEST_F(SaveProject, ALeftStagingWhoseTargetFileIsHugeIsLeftAsItIs)
{
    const std::string staging = demo.game + ".dapplex-staging/huge/";
    skinprojectstest::put(staging + "old/planted", "planted");
    fs::create_directories(staging + "new");
    skinprojectstest::put(staging + "lock", "");
    ASSERT_TRUE(testing_support::putSparseFile(staging + "target", demo.trains + "Green Line"));
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] { return save(request()).ok(); }), 0);
    EXPECT_FALSE(fs::exists(demo.trains + "Green Line"));
    EXPECT_EQ(demo.read(staging + "old/planted"), "planted");
}

TEST_F(SaveProject, AFullDiskDuringTheBitmapExportIsNamed)
{
    // The disk fills once the save reaches its bitmaps: every write from
    // there on fails as a full disk does. Without layers a bitmap is written
    // a band of rows at a time; a logo layer makes it composed whole first.
    testing_support::DisarmedAtExit writes(host::atomicWriteFault());
    for (const bool withLayer : {false, true}) {
        exporter.images.Clear();
        if (withLayer)
            exporter.images.Add("", "logo")->path = demo.base + "main.bmp";
        skinprojectstest::fillTheDiskFromSaveStep(5);
        const SaveResult result = save(request());
        saveStepFault().disarm();
        host::atomicWriteFault().disarm();
        EXPECT_EQ(result.problem, SaveProblem::ExportFailed) << withLayer;
        EXPECT_EQ(result.cause, ENOSPC) << withLayer;
        EXPECT_TRUE(trainsEntries().empty()) << withLayer;
    }
}

TEST_F(SaveProject, ACauseComesOnlyFromTheCallThatFailed)
{
    // The exporter names no cause: what it leaves in errno is not taken for
    // one.
    struct LeavesErrno : BitmapExporter {
        document::ExportResult SaveBMPFile(const std::string&, const std::string&, const std::string&,
                                           const std::string&, bool, int*) override
        {
            errno = ENOSPC;
            return document::ExportResult::WriteFailed;
        }
    } failing;
    const SaveResult result = SaveSkinProject(request(), library, failing);
    EXPECT_EQ(result.problem, SaveProblem::ExportFailed);
    EXPECT_EQ(result.cause, 0);
    const std::string message = SaveFailureMessage(result);
    EXPECT_EQ(message.find("disk"), std::string::npos) << message;
    EXPECT_NE(message.find(result.detail), std::string::npos) << message;
    // The staging's file is named as the game folder names it.
    EXPECT_EQ(result.detail.rfind(demo.game + ".dapplex-staging/", 0), 0u) << result.detail;
    EXPECT_TRUE(trainsEntries().empty());
}

TEST_F(SaveProject, AGameFolderThatRefusesWritingIsNamedNotTheStagingInside)
{
    // The save runs in a child, as an ordinary user where the test runs as
    // the superuser (whom no folder's mode stops), into a game folder that
    // lets nobody add an entry.
    const SaveRequest r = request();
    ASSERT_EQ(::chmod(demo.root.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(demo.game.c_str(), 0555), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        DapplexContentLibrary childLibrary;
        CoreExporter childExporter;
        const SaveResult result = SaveSkinProject(r, childLibrary, childExporter);
        const std::string out = std::to_string(int(result.problem)) + "\n" + std::to_string(result.cause) + "\n" + result.detail;
        const bool written = ::write(pipeFds[1], out.data(), out.size()) == ssize_t(out.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(demo.game.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    SaveResult result;
    const std::size_t first = out.find('\n'), second = out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    result.problem = SaveProblem(std::stoi(out.substr(0, first)));
    result.cause = std::stoi(out.substr(first + 1, second - first - 1));
    result.detail = out.substr(second + 1);
    EXPECT_EQ(result.problem, SaveProblem::GameFolderNotWritable);
    EXPECT_EQ(result.cause, EACCES);
    EXPECT_EQ(result.detail, demo.game);
    const std::string message = SaveFailureMessage(result);
    EXPECT_NE(message.find("The game's folder cannot be written. Permission was denied.\r\n" + demo.game), std::string::npos)
        << message;
    EXPECT_EQ(message.find(".dapplex-staging"), std::string::npos) << message;
    EXPECT_TRUE(trainsEntries().empty());

    // Each cause that a user can act on is named after the reason.
    const std::pair<int, std::string> causes[] = {
        {EROFS, "The disk is read-only."}, {EPERM, "Permission was denied."}, {EIO, ""}};
    for (const auto& [cause, named] : causes) {
        result.cause = cause;
        EXPECT_NE(SaveFailureMessage(result).find("cannot be written." + (named.empty() ? "" : " " + named) + "\r\n"),
                  std::string::npos)
            << cause;
    }
}

// A save in a child process that stops before its step 2 (the train
// asset copied into its staging folder) until the test lets it go on.
class PausedSave {
public:
    PausedSave(const SaveRequest& r)
    {
        int paused[2], go[2];
        if (::pipe(paused) != 0 || ::pipe(go) != 0)
            return;
        child_ = testing_support::startInChild([r, paused, go] {
            ::close(paused[0]);
            ::close(go[1]);
            saveStepFault().arm([paused, go](std::size_t step) {
                char c = 1;
                if (step == 2 && (::write(paused[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1))
                    ::_exit(5);
                return false;
            });
            DapplexContentLibrary library;
            CoreExporter exporter;
            const SaveResult result = SaveSkinProject(r, library, exporter);
            return result.ok() ? 0 : 10 + int(result.problem);
        });
        ::close(paused[1]);
        ::close(go[0]);
        paused_ = paused[0];
        go_ = go[1];
    }
    ~PausedSave()
    {
        ::close(paused_);
        ::close(go_);
    }
    // Whether the save has reached its pause.
    bool reachedPause()
    {
        char c = 0;
        return ::read(paused_, &c, 1) == 1;
    }
    // Lets the save go on; its exit status: 0 for a save that succeeded,
    // 10 + its problem for one that failed.
    int finish()
    {
        const char c = 1;
        if (::write(go_, &c, 1) != 1)
            return -1;
        return testing_support::waitForChild(child_);
    }

private:
    pid_t child_ = -1;
    int paused_ = -1;
    int go_ = -1;
};

TEST_F(SaveProject, TwoSavesOfOneGameAtOnceEachKeepTheirOwnFiles)
{
    // A copies its train asset, B begins and copies its own, A ends, B ends.
    PausedSave a(request("Blue Line"));
    ASSERT_TRUE(a.reachedPause());
    PausedSave b(request("Red Line"));
    ASSERT_TRUE(b.reachedPause());
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
    for (const std::string name : {"Blue Line", "Red Line"}) {
        const std::string folder = demo.trains + name + "/";
        EXPECT_EQ(KuidTextCore(GetUserNameFromDirectory(folder)), "\"" + name + "\"") << name;
        std::vector<std::string> arts;
        for (const auto& e : host::listFolder(folder, host::ListFolders))
            if (e.name.find("_art") != std::string::npos)
                arts.push_back(e.name);
        EXPECT_EQ(arts, std::vector<std::string>{name + "_art"}) << name;
        for (const std::string file : {"main.bmp", "skin.dat", "colormap.dat", "_art/preview.bmp", "_art/consist.bmp"})
            EXPECT_TRUE(fs::exists(folder + (file[0] == '_' ? name + file : file))) << name << " " << file;
    }
    EXPECT_EQ(trainsEntries(), (std::vector<std::string>{"Blue Line", "Red Line"}));
    EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging"));
}

class Overwrite : public SaveProject {
protected:
    void SetUp() override
    {
        const SaveResult first = save(request());
        ASSERT_TRUE(first.ok());
        project = first.projectFolder;
        ASSERT_TRUE(host::replaceFileAtomically(project + "readme.extra", "kept"));
        old = testing_support::DemoGame::tree(project);
    }
    // A save that fails before it writes anything of its own.
    void failingSave()
    {
        saveStepFault().arm([](std::size_t step) { return step == 1; });
        EXPECT_FALSE(save(request()).ok());
        saveStepFault().disarm();
    }
    // A save killed as it removes its staging folder, after each of the
    // folder's `entries` in turn: the new project stands, and the next
    // save, failing as it may, clears what the killed one left.
    void killEachRemovalStep(std::size_t entries);

    std::string project;
    std::map<std::string, std::string> old;
};

TEST_F(Overwrite, KeepsFilesBeyondTheCopyAndNamesTheProjectInAnyCase)
{
    const SaveResult second = save(request("BLUE LINE"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.projectFolder, project);
    EXPECT_EQ(trainsEntries(), std::vector<std::string>{"Blue Line"});
    EXPECT_EQ(demo.read(project + "readme.extra"), "kept");
    EXPECT_EQ(second.kuid, "<kuid:382021:2>");
    EXPECT_NE(demo.read(project + "config.txt").find("\"BLUE LINE\""), std::string::npos);
}

// Files of the old project and of the train asset that bear an export
// bitmap's name but lie where no export writes keep the bytes they are
// copied with; those the exports write hold the exports.
TEST_F(Overwrite, FilesNamedAsAnExportWhereNoExportWritesKeepTheirBytes)
{
    ASSERT_TRUE(host::createFolders(project + "extra/"));
    ASSERT_TRUE(host::replaceFileAtomically(project + "extra/MAIN.bmp", "old main"));
    const std::string art = demo.base + "train/corvel_d40_art";
    fs::rename(art, demo.base + "train/CORVEL_D40_ART");
    ASSERT_TRUE(save(request()).ok());
    EXPECT_EQ(demo.read(project + "extra/MAIN.bmp"), "old main");
    for (const std::string name : {"preview.bmp", "consist.bmp"}) {
        EXPECT_TRUE(demo.read(project + "CORVEL_D40_ART/" + name) == demo.read(demo.base + "train/CORVEL_D40_ART/" + name))
            << name;
        EXPECT_TRUE(demo.read(project + "Blue Line_art/" + name) == old["Blue Line_art/" + name]) << name;
    }
    EXPECT_TRUE(demo.read(project + "main.bmp") == old["main.bmp"]);
}

TEST_F(Overwrite, FaultAtAnyStepLeavesTheOldProjectWhole)
{
    for (int failing = 1; failing <= 7; ++failing) {
        saveStepFault().arm([failing](std::size_t step) { return step == std::size_t(failing); });
        EXPECT_FALSE(save(request()).ok()) << failing;
        EXPECT_EQ(testing_support::DemoGame::tree(project), old) << failing;
        EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging")) << failing;
    }
    // A write that fails halfway through a project file.
    saveStepFault().disarm();
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    EXPECT_FALSE(save(request()).ok());
    host::atomicWriteFault().disarm();
    EXPECT_EQ(testing_support::DemoGame::tree(project), old);
}

// The save runs in a child process, where `arm` sets the fault point that
// kills it.
int killedWhere(const SaveRequest& r, const std::function<void()>& arm)
{
    const pid_t child = ::fork();
    if (child == 0) {
        arm();
        DapplexContentLibrary library;
        CoreExporter exporter;
        SaveSkinProject(r, library, exporter);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The save runs in a child process that is killed at a step.
int killedAt(SaveProject& test, const SaveRequest& r, int step, bool afterSwap)
{
    (void)test;
    return killedWhere(r, [step, afterSwap] {
        if (afterSwap)
            host::StagedFolder::commitFault().arm([](std::size_t) -> bool { ::_exit(9); });
        else
            saveStepFault().arm([step](std::size_t at) {
                if (at == std::size_t(step))
                    ::_exit(9);
                return false;
            });
    });
}

void Overwrite::killEachRemovalStep(std::size_t entries)
{
    for (std::size_t at = 1; at <= entries; ++at) {
        SCOPED_TRACE(at);
        ASSERT_EQ(killedWhere(request(), [at] {
                      host::StagedFolder::removalFault().arm([at](std::size_t step) {
                          if (step == at)
                              ::_exit(9);
                          return false;
                      });
                  }),
                  9);
        const auto now = testing_support::DemoGame::tree(project);
        EXPECT_EQ(now.count("skin.dat"), 1u);
        EXPECT_NE(now.at("config.txt"), old.at("config.txt"));
        failingSave();
        EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging"));
        old = testing_support::DemoGame::tree(project);
    }
}

// With the exchange the staging's folder holds the old project in "new/"
// and the lock.
TEST_F(Overwrite, AKillWhileTheStagingFolderIsRemovedLeavesItForTheNextSave)
{
    killEachRemovalStep(2);
}

TEST_F(Overwrite, KillInTheMiddleLeavesOldOrNewProjectWhole)
{
    for (int step : {2, 5, 7}) {
        ASSERT_EQ(killedAt(*this, request(), step, false), 9);
        EXPECT_EQ(testing_support::DemoGame::tree(project), old) << step;
    }
    // Killed after the swap: the new project stands complete, the old one
    // lies in the staging area until the next save clears it.
    ASSERT_EQ(killedAt(*this, request(), 0, true), 9);
    auto now = testing_support::DemoGame::tree(project);
    EXPECT_EQ(now.count("skin.dat"), 1u);
    EXPECT_EQ(now["readme.extra"], "kept");
    EXPECT_NE(now["config.txt"], old["config.txt"]);
    EXPECT_TRUE(save(request()).ok());
    EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging"));
}

// Another program deletes the project while this one saves it again: the
// delete is held after its first few removals while the save swaps its new
// project in, and then goes on. The project is left whole or absent, never
// a folder that the delete went on emptying after the swap.
TEST_F(Overwrite, ADeleteDuringASaveLeavesTheProjectWholeOrAbsent)
{
    for (const std::size_t heldAt : {3u, 6u}) {
        SCOPED_TRACE(heldAt);
        if (!fs::exists(project)) {
            ASSERT_TRUE(save(request()).ok());
        }
        testing_support::StartGate begin, held;
        ASSERT_TRUE(begin.made() && held.made());
        const pid_t deleter = testing_support::startInChild([&] {
            if (!begin.ready() || !begin.waitForStart())
                return 1;
            deleteFault().arm([&held, heldAt](std::size_t removed) {
                if (removed == heldAt)
                    (void)(held.ready() && held.waitForStart());
                return false;
            });
            return DeleteSkinProject(demo.game, project).ok() ? 0 : 2;
        });
        ASSERT_TRUE(begin.waitForReady(1));
        saveStepFault().arm([&](std::size_t step) {
            if (step == 7)
                (void)(begin.start(1) && held.waitForReady(1));
            return false;
        });
        (void)save(request());
        saveStepFault().disarm();
        held.start(1);
        EXPECT_EQ(testing_support::waitForChild(deleter), 0);
        if (!fs::exists(project))
            continue;
        const auto now = testing_support::DemoGame::tree(project);
        for (const char* name : {"skin.dat", "config.txt", "colormap.dat", "main.bmp"})
            EXPECT_EQ(now.count(name), 1u) << name;
    }
}

// A delete moves the project into the game's own staging area, beside
// World/ and never in it: what a killed delete leaves there, and an entry
// the delete could not remove, the next save clears.
TEST_F(Overwrite, WhatADeleteLeavesInTheStagingAreaTheNextSaveClears)
{
    const std::string area = demo.game + ".dapplex-staging/";
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed);
        if (!fs::exists(project)) {
            ASSERT_TRUE(save(request()).ok());
        }
        deleteFault().arm([killed](std::size_t removed) {
            if (removed == 3 && killed)
                ::_exit(9);
            return removed == 3;
        });
        if (killed) {
            const pid_t deleter = testing_support::startInChild([&] { return DeleteSkinProject(demo.game, project).ok() ? 0 : 2; });
            EXPECT_EQ(testing_support::waitForChild(deleter), 9);
        } else {
            // The entry stays when its staging ends too.
            host::StagedFolder::removalFault().arm([](std::size_t) { return true; });
            const DeleteReport report = DeleteSkinProject(demo.game, project);
            host::StagedFolder::removalFault().disarm();
            ASSERT_FALSE(report.left.empty());
            for (const std::string& left : report.left)
                EXPECT_EQ(left.rfind(area, 0), 0u) << left;
        }
        deleteFault().disarm();
        EXPECT_FALSE(fs::exists(project));
        EXPECT_FALSE(fs::exists(demo.game + "World/.dapplex-staging"));
        ASSERT_TRUE(fs::exists(area));
        EXPECT_FALSE(testing_support::DemoGame::tree(area).empty());
        ASSERT_TRUE(save(request("Red Line")).ok());
        EXPECT_FALSE(fs::exists(area));
    }
}

// Earlier versions staged a delete inside World/, where the game scans:
// what a killed one left there, the next save clears too.
TEST_F(Overwrite, WhatAnEarlierDeleteLeftInsideWorldTheNextSaveClears)
{
    const std::string former = demo.game + "World/.dapplex-staging/";
    const pid_t deleter = testing_support::startInChild([&] {
        host::StagedFolder aside(demo.game + "World/", project);
        if (!aside.ready() || !aside.takeTarget())
            return 2;
        ::_exit(9);
    });
    ASSERT_EQ(testing_support::waitForChild(deleter), 9);
    ASSERT_FALSE(fs::exists(project));
    ASSERT_TRUE(fs::exists(former));
    EXPECT_FALSE(testing_support::DemoGame::tree(former).empty());
    ASSERT_TRUE(save(request("Red Line")).ok());
    EXPECT_FALSE(fs::exists(former));
    EXPECT_FALSE(fs::exists(demo.game + ".dapplex-staging"));
}

// The file system cannot exchange two folders: the old project is moved
// aside into the staging folder and the new one renamed into its place.
class WithoutExchange : public Overwrite {
protected:
    void SetUp() override
    {
        Overwrite::SetUp();
        unsupported();
    }
    static void unsupported()
    {
        host::pathExchangeFault().arm([](std::size_t) {
            errno = ENOTSUP;
            return true;
        });
    }
    // The files of the staging area, by path below it.
    std::map<std::string, std::string> area() const
    {
        return fs::exists(demo.game + ".dapplex-staging") ? testing_support::DemoGame::tree(demo.game + ".dapplex-staging/")
                                                           : std::map<std::string, std::string>{};
    }
};

TEST_F(WithoutExchange, TheOldProjectGoesAsideAndBackWhenTheNewCannotTakeItsPlace)
{
    const SaveResult saved = save(request());
    ASSERT_TRUE(saved.ok()) << int(saved.problem);
    EXPECT_EQ(demo.read(project + "readme.extra"), "kept");
    EXPECT_NE(demo.read(project + "config.txt"), old["config.txt"]);
    EXPECT_TRUE(area().empty());

    // The second rename fails: the old project goes back.
    old = testing_support::DemoGame::tree(project);
    host::StagedFolder::commitFault().arm([](std::size_t at) { return at == 1; });
    EXPECT_EQ(save(request()).problem, SaveProblem::SwapFailed);
    EXPECT_TRUE(testing_support::DemoGame::tree(project) == old);
    EXPECT_TRUE(area().empty());

    // ... and putting it back fails too (the Trains folder went away in the
    // meantime): the staging keeps the only copy, and the next save, once
    // the folder is back, puts it in place before it stages.
    const std::string trains = host::withoutTrailingSlashes(demo.trains);
    host::StagedFolder::commitFault().arm([trains](std::size_t at) {
        if (at == 1)
            fs::rename(trains, trains + ".away");
        return at == 1;
    });
    EXPECT_EQ(save(request()).problem, SaveProblem::SwapFailed);
    host::StagedFolder::commitFault().disarm();
    std::map<std::string, std::string> kept;
    for (const auto& [path, bytes] : area())
        if (const std::size_t at = path.find("/old/"); at != std::string::npos && at + 5 < path.size())
            kept[path.substr(at + 5)] = bytes;
    EXPECT_TRUE(kept == old);
    fs::rename(trains + ".away", trains);
    failingSave();
    EXPECT_TRUE(testing_support::DemoGame::tree(project) == old);
    EXPECT_TRUE(area().empty());
}

// Without it, "old" (the old project), "target" and the lock.
TEST_F(WithoutExchange, AKillWhileTheStagingFolderIsRemovedLeavesItForTheNextSave)
{
    killEachRemovalStep(3);
}

TEST_F(WithoutExchange, AKillBetweenTheTwoRenamesLosesNothing)
{
    // Killed with the old project moved aside and the new one not yet in
    // its place: the project is only in the staging area. Without the
    // exchange, the commit's first fault point lies between the renames.
    ASSERT_EQ(killedAt(*this, request(), 0, true), 9);
    EXPECT_FALSE(fs::exists(project));
    // The next save puts it back before anything else, fail as it may.
    failingSave();
    EXPECT_TRUE(testing_support::DemoGame::tree(project) == old);
    EXPECT_TRUE(area().empty());
    EXPECT_TRUE(save(request()).ok());
    EXPECT_EQ(demo.read(project + "readme.extra"), "kept");
}

// A staging notes its target by the Trains folder's real place, so a save
// that reaches the game by another path (through a link to the game
// folder) puts back what one killed between the renames left.
TEST_F(WithoutExchange, AKillBetweenTheRenamesIsMendedWhicheverPathReachesTheGame)
{
    const std::string link = host::withoutTrailingSlashes(demo.game) + " link";
    fs::create_directory_symlink(host::withoutTrailingSlashes(demo.game), link);
    SaveRequest viaLink = request();
    viaLink.TrainsPath = link + "/";
    ASSERT_EQ(killedAt(*this, viaLink, 0, true), 9);
    EXPECT_FALSE(fs::exists(project));
    failingSave();
    EXPECT_TRUE(testing_support::DemoGame::tree(project) == old);
    EXPECT_TRUE(area().empty());
}

} // namespace
