// The verification family: ownership of an item and of the current package's
// assets, the category class, and an asset's "dsid".
#include "dapplex_config.h"
#include "dapplex_packages.h"
#include "dapplex_verify.h"

#include "content/exports/CurrentPackage.h"
#include "content/kuids/KUIDGenerator.h"
#include "content/packages/CDPPackage.h"
#include "content/packages/DsidChecksum.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace dapplex;

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

using testing_support::writeFile;

// Each test gets its own temporary folder, and TearDown closes the package so an asset added by
// one test is not still in the current package for the next.
class VerificationFamily : public ::testing::Test {
protected:
    // Writes the given base into "settings/kuid.txt" and sets the root again, because the base,
    // and with it the local user id, is read when the root is set.
    void useBase(const char* base)
    {
        fs::create_directories(dir / "game/settings");
        writeFile(dir / "game/settings/kuid.txt", std::string("base-kuid ") + base + "\n");
        KUIDGenerator::SetBuildPath(dir / "game/");
    }
    void TearDown() override { ClosePackage(); }
    TempFolder dir;
};

// The three category tags. A config without one of them fails the tag scan of VerifyKUID, which
// names the first tag it finds missing.
const char* Required = "category-region-0 \"GB\"\ncategory-era-0 \"1950s\"\ncategory-class \"XC\"\n";

TEST_F(VerificationFamily, VerifyKUIDAsksForTheLocalUser)
{
    writeFile(dir / "mine.txt", std::string("kuid <kuid:321:5>\n") + Required);
    writeFile(dir / "theirs.txt", std::string("kuid <kuid:7:5>\n") + Required);
    writeFile(dir / "unscanned.txt", "kuid <kuid:321:6>\n");

    useBase("<kuid:-2:99>");
    // Filled in beforehand so the test can tell when VerifyKUID writes no message.
    char err[512] = "untouched";
    // A base of user -2 gives no local user id, so the check fails but leaves err as it was.
    EXPECT_FALSE(VerifyKUID((dir / "mine.txt").c_str(), err, false));
    EXPECT_STREQ(err, "untouched");

    useBase("<kuid:321:99>");
    EXPECT_TRUE(VerifyKUID((dir / "mine.txt").c_str(), err, false));
    EXPECT_FALSE(VerifyKUID((dir / "theirs.txt").c_str(), err, false));
    EXPECT_STREQ(err, "Cannot add this content as you don't\nappear to be the owner of it.\n\nYour USER ID: \t321\n"
                      "Content ID: \t7");
    // The owner matches, so the tag scan decides; with the last argument true (the next line) the
    // missing tags no longer fail it.
    EXPECT_FALSE(VerifyKUID((dir / "unscanned.txt").c_str(), err, false));
    EXPECT_STREQ(err, "The following required tag was not found in config.txt:\n\ncategory-region-0");
    EXPECT_TRUE(VerifyKUID((dir / "unscanned.txt").c_str(), err, true));

    // A "kuid" that names no item (cut short, or with a field that holds no
    // number) is no one's, though its user field reads as the local user.
    for (const char* cut : {"<kuid:321:abc>", "<kuid:321:", "<kuid:321:5", "<kuid2:321:5>"}) {
        writeFile(dir / "cut.txt", std::string("kuid ") + cut + "\n" + Required);
        EXPECT_FALSE(VerifyKUID((dir / "cut.txt").c_str(), err, false)) << cut;
        // 33554431 is 2^25 - 1, the value the user field of an unreadable KUID reads back as, so
        // it never equals 321.
        EXPECT_STREQ(err, "Cannot add this content as you don't\nappear to be the owner of it.\n\nYour USER ID: \t321\n"
                          "Content ID: \t33554431")
            << cut;
    }

    EXPECT_TRUE(VerifyKUIDType((dir / "mine.txt").c_str(), err));
    EXPECT_FALSE(VerifyKUIDType((dir / "unscanned.txt").c_str(), err));
    EXPECT_STREQ(err, "category-class tag does not exist in config.txt!");
    // A config file that does not exist fails the class check as well.
    EXPECT_FALSE(VerifyKUIDType((dir / "none.txt").c_str(), err));
}

TEST_F(VerificationFamily, VerifyPackageAndTheDsidOfAnAsset)
{
    ClosePackage();
    fs::create_directories(dir / "game/settings");
    KUIDGenerator::SetBuildPath(dir / "game/");
    EXPECT_TRUE(VerifyPackage()); // no assets: none that is not ours

    useBase("<kuid:321:99>");
    EXPECT_TRUE(VerifyPackage());
    writeFile(dir / "a/config.txt", "kuid <kuid:321:5>\n");
    writeFile(dir / "a/x.txt", "abcdefgh");
    ASSERT_TRUE(AddToPackage((dir / "a").c_str(), "a", -1));
    EXPECT_TRUE(VerifyPackage());
    // Without a local user id every asset differs, even one of user -1.
    writeFile(dir / "none/config.txt", "kuid <kuid:-1:5>\n");
    ASSERT_TRUE(AddToPackage((dir / "none").c_str(), "none", -1));
    // Without "settings/kuid.txt", setting the root again leaves no base, so GetMyKUID answers -1.
    fs::remove(dir / "game/settings/kuid.txt");
    KUIDGenerator::SetBuildPath(dir / "game/");
    ASSERT_EQ(GetMyKUID(), -1);
    EXPECT_FALSE(VerifyPackage());
    // Only asset "a" is left; the base of user 321 is then put back.
    ASSERT_TRUE(RemoveFromPackage(1));
    useBase("<kuid:321:99>");

    TDBContainer asset = PackageGetAsset(CurrentPackage().package, 0);
    EXPECT_FALSE(HasFileBeenValidated(0));
    // The asset counts as validated only once its "dsid" is the text of the checksum of its files.
    asset.SetString(Qor::PString("dsid"), DsidText(AssetFilesChecksum(asset)));
    EXPECT_TRUE(HasFileBeenValidated(0));
    EXPECT_TRUE(CheckPackForVerification());
    // Indexes outside the package's assets are never validated.
    EXPECT_FALSE(HasFileBeenValidated(-1));
    EXPECT_FALSE(HasFileBeenValidated(3));

    writeFile(dir / "b/config.txt", "kuid <kuid:7:5>\n");
    writeFile(dir / "b/y.txt", "y");
    ASSERT_TRUE(AddToPackage((dir / "b").c_str(), "b", -1));
    // An asset of user 7 is not the local user's, so the package no longer verifies.
    EXPECT_FALSE(VerifyPackage());
}

} // namespace
