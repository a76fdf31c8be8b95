// The skin projects' readers of outside files against files larger than they
// take: an asset's "config.txt", a project's "skin.dat" and "colormap.dat",
// and the texts the renaming copy edits. Each refuses such a file as
// unreadable, before anything of it is held.
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/OpenListing.h"
#include "skinprojects/core/SkinProjectFiles.h"
#include "skinprojects/core/TrainAssetCopy.h"

#include "HugeFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

namespace {

using namespace skinprojects;
using testing_support::putSparseFile;

TEST(HugeProjectFiles, EachReaderRefusesAFileBeyondItsBound)
{
    testing_support::TempFolder temp;
    const std::string config = "kuid <kuid:1:2>\r\nusername \"Big\"\r\ndapplex-skin <kuid:1:3>\r\n";
    ASSERT_TRUE(putSparseFile(temp / "assets/big/config.txt", config));
    ASSERT_TRUE(putSparseFile(temp / "assets/big/train/Config.txt", config));
    ASSERT_TRUE(putSparseFile(temp / "project/skin.dat", "1.3\r\n<kuid:1:2>\\<kuid:1:3>\r\n0\r\n0\r\n"));
    ASSERT_TRUE(putSparseFile(temp / "project/colormap.dat", "1.3\r\n1,2,3\r\n"));
    ASSERT_TRUE(putSparseFile(temp / "base/train/base.txt", "base\r\n"));
    const std::string big = temp / "assets/big/";
    struct Case {
        const char* reader;
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"GetKuidFromDirectory", [&] { return GetKuidFromDirectory(big).empty(); }},
        {"GetUserNameFromDirectory", [&] { return GetUserNameFromDirectory(big).empty(); }},
        {"ScanFolderKuids", [&] { return ScanFolderKuids(temp / "assets").empty(); }},
        {"FindDirectoryWithKuid", [&] { return FindDirectoryWithKuid(temp / "assets", "<kuid:1:2>", true).empty(); }},
        {"ReadConfigLines", [&] { return !ReadConfigLines(big + "train"); }},
        {"ReadTemplateConfig", [&] { return ReadTemplateConfig(big).empty(); }},
        {"ReadSkinFile", [&] { return ReadSkinFile(temp / "project/skin.dat").kuidLine.empty(); }},
        {"ReadColourMapFile", [&] { return ReadColourMapFile(temp / "project/colormap.dat").empty(); }},
        {"CopySkinFolder", [&] {
             const CopyReport report = CopySkinFolder(temp / "base/train", temp / "copy", "base", "mine");
             return report.failures == std::vector<std::string>{temp / "base/train/base.txt"} &&
                    report.firstError == EFBIG && !std::filesystem::exists(temp / "copy/mine.txt");
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing_support::exitWhereNoAllocationFails(c.refused), 0) << c.reader;
}

} // namespace
