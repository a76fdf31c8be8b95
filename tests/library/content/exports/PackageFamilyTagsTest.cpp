// The package family's tags as callers name them: a name given in capitals
// is the lower-case tag, set once however often and found again; and a
// package without assets is written so that it opens again.
#include "dapplex_packages.h"

#include "content/exports/CurrentPackage.h"
#include "content/packages/CDPPackage.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using testing_support::TempFolder;

namespace {

// How many tags of `container` bear the name `name`.
unsigned packageTagsNamed(const dapplex::TDBContainer& container, const char* name)
{
    unsigned count = 0;
    for (unsigned i = 0; i < container.Count(); ++i)
        count += std::strcmp(container.GetName(i).Text(), name) == 0;
    return count;
}

// The bytes of the root's (index -1) or an asset's raw data tag, "" when
// the copy answers false.
std::string packageDataOf(int index, const char* tag)
{
    void* data = nullptr;
    unsigned size = 0;
    const bool found =
        index < 0 ? GetFileDataCopy(tag, &data, &size) : GetFileDataCopyFromIndex(index, tag, &data, &size);
    const std::string bytes = found ? std::string(static_cast<const char*>(data), size) : std::string();
    ReleaseFileDataCopy(data);
    return bytes;
}

TEST(PackageFamilyTags, NamesInCapitalsAreTheLowerCaseTags)
{
    TempFolder dir;
    testing_support::writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    testing_support::writeFile(dir / "other/config.txt", "kuid <kuid:523:1001>\nname \"Other\"\n");
    ClosePackage();
    CreatePackage((dir / "tags.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(AddToPackage((dir / "other").c_str(), "other", -1));

    SetStringData("Label", "first");
    SetStringData("LABEL", "second");
    SetFileData("Blob", "one", 3);
    SetFileData("BLOB", "two!", 4);
    SetAssetFileData(0, "Thumbnail", "JPEG", 4);
    SetAssetFileData(0, "THUMBNAIL", "PNG", 3);
    SetStringDataForAllAssets("Region", "a");
    SetStringDataForAllAssets("REGION", "b");

    char text[512] = {};
    EXPECT_TRUE(GetStringData("Label", text));
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(packageDataOf(-1, "Blob"), "two!");
    EXPECT_EQ(packageDataOf(-1, "blob"), "two!");
    EXPECT_EQ(packageDataOf(0, "Thumbnail"), "PNG");
    EXPECT_TRUE(HasScreenShot(0));

    // Read back from the file: each tag once, under its lower-case name.
    ASSERT_TRUE(WritePackage());
    ClosePackage();
    char err[512] = {};
    ASSERT_TRUE(OpenPackage((dir / "tags.cdp").c_str(), err)) << err;
    const dapplex::TDBContainer& package = dapplex::CurrentPackage().package;
    EXPECT_EQ(packageTagsNamed(package, "label"), 1u);
    EXPECT_EQ(packageTagsNamed(package, "blob"), 1u);
    for (unsigned i = 0; i < 2; ++i) {
        const dapplex::TDBContainer asset = dapplex::PackageGetAsset(package, i);
        EXPECT_EQ(packageTagsNamed(asset, "region"), 1u) << i;
        EXPECT_STREQ(asset.GetString(Qor::PString("region")).Text(), "b") << i;
    }
    EXPECT_EQ(packageTagsNamed(dapplex::PackageGetAsset(package, 0), "thumbnail"), 1u);
    EXPECT_EQ(packageDataOf(0, "THUMBNAIL"), "PNG");
    ClosePackage();
}

// A tag with the empty name, which the package file holds, has no form in
// a "config.txt": the extraction answers false and writes none, rather
// than one that reads back as other tags ("a b" as a tag "a"), before and
// after the package is written and opened again.
TEST(PackageFamilyTags, AnEmptyTagNameIsNotExtractedIntoAConfiguration)
{
    TempFolder dir;
    testing_support::writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    ClosePackage();
    CreatePackage((dir / "empty-name.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    SetStringDataForAllAssets("", "a b");
    EXPECT_EQ(packageTagsNamed(dapplex::PackageGetAsset(dapplex::CurrentPackage().package, 0), ""), 1u);
    EXPECT_FALSE(ExtractFromPackage((dir / "before").c_str(), "Loco", nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir / "before/Loco/config.txt"));

    ASSERT_TRUE(WritePackage());
    ClosePackage();
    char err[512] = {};
    ASSERT_TRUE(OpenPackage((dir / "empty-name.cdp").c_str(), err)) << err;
    EXPECT_FALSE(ExtractFromPackage((dir / "after").c_str(), "Loco", nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir / "after/Loco/config.txt"));
    ClosePackage();
}

// A package without assets is written with its tables, "kind" and
// "package-version", so that it opens again: one never filled, and one
// that holds only package-level tags, which it keeps. The write leaves the
// package in memory as it was.
TEST(PackageFamilyTags, APackageWithoutAssetsIsWrittenSoItOpensAgain)
{
    TempFolder dir;
    for (const char* file : {"empty.cdp", "empty.txt", "tagged.cdp", "tagged.txt"}) {
        const bool tagged = file[0] == 't';
        const bool binary = std::string(file).ends_with(".cdp");
        dapplex::CurrentPackage().package = dapplex::TDBContainer(); // as the library loads
        CreatePackage((dir / file).c_str());
        // The text form has no value for data, and refuses a package holding
        // some (PackageFamily.APackageHoldingDataIsNotWrittenInTheTextForm).
        if (tagged) {
            SetStringData("label", "hello");
            if (binary)
                SetFileData("blob", "bytes", 5);
        }
        const unsigned tagsBefore = dapplex::CurrentPackage().package.Count();
        EXPECT_TRUE(WritePackage()) << file;
        EXPECT_EQ(dapplex::CurrentPackage().package.IsNull(), !tagged) << file;
        EXPECT_EQ(dapplex::CurrentPackage().package.Count(), tagsBefore) << file;

        char err[512] = {};
        EXPECT_TRUE(OpenPackage((dir / file).c_str(), err)) << file << ": " << err;
        EXPECT_EQ(GetCount(), 0) << file;
        char text[512] = {};
        EXPECT_EQ(GetStringData("label", text), tagged) << file;
        EXPECT_STREQ(text, tagged ? "hello" : "") << file;
        if (binary) {
            EXPECT_EQ(packageDataOf(-1, "blob"), tagged ? "bytes" : "") << file;
        }
    }
    ClosePackage();
}

} // namespace
