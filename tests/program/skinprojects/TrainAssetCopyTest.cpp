// The renaming copy of a train asset and the program's own readers of an
// asset's "config.txt", with the folder cache that they fill.
#include "skinprojects/FolderKuidLookups.h"
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/TrainAssetCopy.h"

#include "frame/state/ProgramState.h"

#include "TempFolder.h"

#include "PutFile.h"
#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using testing_support::foundFileBytes;

using namespace skinprojects;
namespace fs = std::filesystem;

using skinprojectstest::put;


TEST(TrainAssetCopy, NamesAndTextsTakeTheSkinName)
{
    testing_support::TempFolder temp;
    const std::string train = temp / "loco/train/";
    put(train + "config.txt", "kuid <kuid:1:2>\r\nkelmor-product \"dapplex 1.3 template\"\r\nname loco\r\n");
    put(train + "loco.texture.txt", "Primary=loco.bmp\r\n");
    put(train + "NOTES.TXT", "loco\r\n");
    put(train + "main.bmp", "BM-loco");
    put(train + ".hidden", "x");
    put(train + "loco_art/preview.bmp", "BM");
    put(train + "loco_art/config.txt", "loco inside\r\n");
    put(train + "loco_art/deeper/skipped.txt", "x");
    fs::create_directories(train + "empty");
    const std::string dest = temp / "out/";

    const CopyReport report = CopySkinFolder(train, dest, "loco", "loco2", nullptr);
    EXPECT_TRUE(report.ok());
    // The top-level config keeps every loco and loses only the marker.
    EXPECT_EQ(foundFileBytes(dest + "config.txt", "<missing>"), "kuid <kuid:1:2>\r\n\r\nname loco\r\n\r\n");
    EXPECT_EQ(foundFileBytes(dest + "loco2.texture.txt", "<missing>"), "Primary=loco2.bmp\r\n\r\n");
    EXPECT_EQ(foundFileBytes(dest + "NOTES.TXT", "<missing>"), "loco\r\n");    // ".txt" is tested exactly
    EXPECT_EQ(foundFileBytes(dest + "main.bmp", "<missing>"), "BM-loco");      // no text edit outside ".txt"
    EXPECT_EQ(foundFileBytes(dest + "loco2_art/config.txt", "<missing>"), "loco2 inside\r\n\r\n");
    EXPECT_EQ(foundFileBytes(dest + "loco2_art/preview.bmp", "<missing>"), "BM");
    EXPECT_FALSE(fs::exists(dest + ".hidden"));
    EXPECT_FALSE(fs::exists(dest + "empty"));
    EXPECT_FALSE(fs::exists(dest + "loco2_art/deeper"));
}

TEST(TrainAssetCopy, CapitalisedConfigNameStillLosesTheMarkerButAnUpperCaseEndingKeepsIt)
{
    testing_support::TempFolder temp;
    put(temp / "a/Config.txt", "kelmor-product \"dapplex 1.3 template\"\r\n");
    put(temp / "b/CONFIG.TXT", "kelmor-product \"dapplex 1.3 template\"\r\n");
    EXPECT_TRUE(CopySkinFolder(temp / "a", temp / "a-out", "loco", "loco2", nullptr).ok());
    EXPECT_TRUE(CopySkinFolder(temp / "b", temp / "b-out", "loco", "loco2", nullptr).ok());
    EXPECT_EQ(foundFileBytes(temp / "a-out/Config.txt", "<missing>"), "\r\n\r\n");
    EXPECT_EQ(foundFileBytes(temp / "b-out/CONFIG.TXT", "<missing>"), "kelmor-product \"dapplex 1.3 template\"\r\n");
}

// A train asset installed from an archive that keeps links: neither a
// link to a file nor one to a folder, at the top or in a subfolder, brings
// what it leads to into the copy, whether the copy is made at once or put
// off.
TEST(TrainAssetCopy, LinksAreNotCopied)
{
    testing_support::TempFolder temp;
    const std::string train = temp / "loco/train/";
    put(train + "config.txt", "kuid <kuid:1:2>\r\n");
    put(train + "loco_art/preview.bmp", "BM");
    put(temp / "mine/extra.txt", "the user's own file");
    put(temp / "mine/main.bmp", "the user's own bitmap");
    fs::create_symlink(temp / "mine/extra.txt", train + "readme.txt");
    fs::create_symlink(temp / "mine/main.bmp", train + "main.bmp");
    fs::create_symlink(temp / "mine/extra.txt", train + "loco_art/extra.txt");
    fs::create_symlink(temp / "mine", train + "linked");
    for (const bool deferred : {false, true}) {
        const std::string dest = temp / (deferred ? "deferred/" : "now/");
        host::DeferredCopies later([](std::string_view) { return true; });
        const CopyReport report = CopySkinFolder(train, dest, "loco", "Blue Line", nullptr, {}, deferred ? &later : nullptr);
        EXPECT_TRUE(report.ok() && later.finish()) << deferred;
        EXPECT_EQ(report.filesCopied, 2) << deferred;
        for (const char* name : {"readme.txt", "main.bmp", "Blue Line_art/extra.txt", "linked"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(dest + name))) << deferred << " " << name;
        EXPECT_TRUE(fs::exists(dest + "Blue Line_art/preview.bmp")) << deferred;
    }
}

TEST(TrainAssetCopy, MissingSourceIsReported)
{
    testing_support::TempFolder temp;
    EXPECT_FALSE(CopySkinFolder(temp / "none", temp / "out", "a", "b", nullptr).ok());
}

// The cause of a failure is the one the failing write handed back, not what
// errno held after the copy's other work: the progress display leaves a full
// disk in errno at each step, and the writes fail without naming a cause of
// their own (EIO).
TEST(TrainAssetCopy, TheCauseComesFromTheFailingWrite)
{
    struct DirtyProgress : CopyProgress {
        void show(int, const std::string&) override { errno = ENOSPC; }
        void update(int) override { errno = ENOSPC; }
        void hide() override { errno = ENOSPC; }
    } progress;
    testing_support::TempFolder temp;
    put(temp / "train/config.txt", "name loco\r\n");
    put(temp / "train/main.bmp", "BM");
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    const CopyReport report = CopySkinFolder(temp / "train", temp / "out", "loco", "loco2", &progress);
    host::atomicWriteFault().disarm();
    EXPECT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.firstError, EIO);
}

TEST(AssetConfigLines, KuidAndNameLinesAsTheProgramReadsThem)
{
    testing_support::TempFolder temp;
    put(temp / "a/CONFIG.TXT", "  kuid   <kuid:5:6>  \r\nname \"one\"\r\nname \"two\"\r\n");
    put(temp / "b/config.txt", "kuid\t\t<kuid:5:7>\nname \"one\"\nusername \"user\"\nname \"later\"\n");
    put(temp / "c/config.txt", "kind traincar\n");
    put(temp / "d/.config.txt", "kuid <kuid:9:9>\n");
    EXPECT_EQ(GetKuidFromDirectory(temp / "a"), "<kuid:5:6>");
    EXPECT_EQ(GetUserNameFromDirectory(temp / "a/"), "\"two\"");
    EXPECT_EQ(GetKuidFromDirectory(temp / "b"), "\t\t<kuid:5:7>");  // tabs stay
    EXPECT_EQ(GetUserNameFromDirectory(temp / "b"), "\"user\"");
    EXPECT_EQ(GetKuidFromDirectory(temp / "c"), "");
    EXPECT_EQ(GetKuidFromDirectory(temp / "d"), "");
    EXPECT_EQ(FindDirectoryWithKuid(temp.path(), "<kuid:5:6>", false), temp / "a/");
    EXPECT_EQ(FindDirectoryWithKuid(temp.path(), "<KUID:5:6>", false), "");
}

TEST(AssetConfigLines, TheKuidLineIsTheTagKuidItselfAtTheTopLevel)
{
    testing_support::TempFolder temp;
    put(temp / "a/config.txt", "kuid-table {\r\n\t0 <kuid:5:5>\r\n}\r\nkuid <kuid:1:2>\r\n");
    put(temp / "b/config.txt", "kuidx <kuid:3:4>\r\nkuid\r\n");
    EXPECT_EQ(GetKuidFromDirectory(temp / "a"), "<kuid:1:2>");
    EXPECT_EQ(GetKuidFromDirectory(temp / "b"), "");
    EXPECT_EQ(FindDirectoryWithKuid(temp.path(), "<kuid:1:2>", false), temp / "a/");
}

// The save's check of its own name: the tag's own line at the top level,
// the last one as the library reads a name given twice; the display name
// keeps matching by the name's first letters.
TEST(AssetConfigLines, ATagIsReadByItsOwnLineTheLastOneCounting)
{
    testing_support::TempFolder temp;
    put(temp / "a/config.txt", "username-de \"de\"\r\nusername \"first\"\r\nblock {\r\n\tusername \"inner\"\r\n}\r\n"
                               "username\t\t\"last\"\r\nusernames 3\r\n");
    put(temp / "b/config.txt", "username-de \"de\"\r\nUSERNAMES 3\r\n");
    EXPECT_EQ(GetTagFromDirectory(temp / "a", "username"), "\t\t\"last\"");
    EXPECT_EQ(GetTagFromDirectory(temp / "b", "username"), "");
    EXPECT_EQ(GetTagFromDirectory(temp / "none", "username"), "");
    EXPECT_EQ(GetUserNameFromDirectory(temp / "a"), "-de \"de\"");
}

TEST(FolderKuidCache, FilledPerProductAndLaterFoldersWin)
{
    frame::resetProgramState();
    testing_support::TempFolder app, one, two;
    put(app / "skins/base/config.txt", "kuid <kuid:1:1>\n");
    put(app / "skins/base/train/config.txt", "kuid <kuid:1:2>\n");
    put(one / "world/custom/dapplex/base/config.txt", "kuid <kuid:1:1>\n");
    put(one / "World/Custom/Trains/mine/config.txt", "kuid <kuid:1:3>\n");
    put(two / "World/Custom/Trains/theirs/config.txt", "kuid <kuid:1:4>\n");

    EXPECT_EQ(GetDirectoryFromKuid("<kuid:1:1>", false, app.path(), one.path()), one / "world/custom/dapplex/base/");
    EXPECT_EQ(GetDirectoryFromKuid("<kuid:1:2>", false, app.path(), one.path()), app / "skins/base/train/");
    EXPECT_EQ(GetDirectoryFromKuid("<KUID:1:3>", false, app.path(), one.path()), "");
    // Another product fills the cache anew.
    EXPECT_EQ(GetDirectoryFromKuid("<kuid:1:4>", false, app.path(), two.path()), two / "World/Custom/Trains/theirs/");
    EXPECT_EQ(GetDirectoryFromKuid("<kuid:1:3>", false, app.path(), two.path()), "");
    // A project saved after the fill is found after a refresh.
    put(two / "World/Custom/Trains/new/config.txt", "kuid <kuid:1:5>\n");
    EXPECT_EQ(GetDirectoryFromKuid("<kuid:1:5>", false, app.path(), two.path()), "");
    RefreshFolderKuids();
    EXPECT_EQ(GetDirectoryFromKuid("<kuid:1:5>", false, app.path(), two.path()), two / "World/Custom/Trains/new/");
    frame::resetProgramState();
}

} // namespace
