// The skin projects' readers of outside files against files larger than they
// take: an asset's "config.txt", a project's "skin.dat" and "colormap.dat",
// and the texts the renaming copy edits. Each refuses such a file as
// unreadable, before anything of it is held.
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/InstallCopy.h"
#include "skinprojects/core/OpenListing.h"
#include "skinprojects/core/SkinProjectFiles.h"
#include "skinprojects/core/TrainAssetCopy.h"

#include "host/AtomicFile.h"
#include "host/DeferredCopies.h"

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
        {"GetTagFromDirectory", [&] { return GetTagFromDirectory(big, "username").empty(); }},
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

// A base skin's bitmap, or a file the install copies, past the bound of one
// copy (a sparse file of terabytes among them) fails its copy with its cause
// before anything of it is written.
TEST(HugeProjectFiles, EachCopyRefusesASourceBeyondTheCopyBound)
{
    testing_support::TempFolder temp;
    struct Road {
        const char* name;
        std::function<bool(const std::string& source, const std::string& folder)> refused;
    };
    const Road roads[] = {
        {"CopySkinFolder", [](const std::string& source, const std::string& folder) {
             const CopyReport report = CopySkinFolder(source, folder, "base", "mine");
             return report.failures == std::vector<std::string>{source + "/base.bmp"} && report.firstError == EFBIG;
         }},
        {"CopySkinFolder put off", [](const std::string& source, const std::string& folder) {
             host::DeferredCopies copies([](std::string_view) { return true; });
             const CopyReport report = CopySkinFolder(source, folder, "base", "mine", nullptr, {}, &copies);
             return report.failures == std::vector<std::string>{source + "/base.bmp"} && report.firstError == EFBIG &&
                    copies.finish();
         }},
        {"CopyFileByRule", [](const std::string& source, const std::string& folder) {
             int cause = 0;
             return CopyFileByRule(source + "/base.bmp", folder + "/base.bmp", 2, {}, &cause) == CopyOutcome::Failed &&
                    cause == EFBIG;
         }},
    };
    const off_t sizes[] = {off_t(host::kMostCopiedFileBytes) + 1, testing_support::kHugeFileSize};
    int n = 0;
    for (const Road& road : roads)
        for (const off_t size : sizes) {
            const std::string source = temp / ("base" + std::to_string(n));
            const std::string folder = temp / ("copy" + std::to_string(n++));
            ASSERT_TRUE(putSparseFile(source + "/base.bmp", "BM", size));
            std::filesystem::create_directories(folder);
            EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] { return road.refused(source, folder); }, 20), 0)
                << road.name << " " << size;
            EXPECT_TRUE(std::filesystem::is_empty(folder)) << road.name << " " << size;
            std::filesystem::remove_all(folder);
            std::filesystem::remove_all(source);
        }
}

} // namespace
