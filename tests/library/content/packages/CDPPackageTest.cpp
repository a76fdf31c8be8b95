// CDP packages in memory and on disk: the rebuilt tables, adding and removing
// assets, and opening files that are or are not packages.
#include "content/packages/CDPPackage.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include "library/content/TagText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace dapplex;

using testing_support::TempFolder;

namespace {

std::vector<std::string> names(const TDBContainer& c)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < c.Count(); ++i)
        out.push_back(c.GetName(i).Text());
    return out;
}

std::vector<KUID> table(const TDBContainer& package, const char* name)
{
    KUIDList list;
    KUIDList::FromContainer(package.GetContainer(Qor::PString(name)), list);
    std::vector<KUID> out;
    for (const KUID& k : list)
        out.push_back(k);
    return out;
}

TDBContainer asset(const KUID& kuid, const std::vector<KUID>& depends = {})
{
    TDBContainer config;
    config.EnsureCreated();
    config.SetKUID(Qor::PString("kuid"), kuid);
    config.SetString(Qor::PString("username"), Qor::PString("asset"));
    KUIDList list;
    for (const KUID& k : depends)
        list.Append(k);
    TDBContainer kuidTable = KUIDList::ToContainer(list);
    config.SetContainer(Qor::PString("kuid-table"), kuidTable);
    TDBContainer made;
    AssetInitFromConfig(made, config);
    return made;
}

using tagtest::str;

const KUID A = KUID::FromFields(1, 2, 0), A1 = KUID::FromFields(1, 2, 1), B = KUID::FromFields(1, 3, 0),
           C = KUID::FromFields(5, 9, 0), Local = KUID::FromFields(-2, 7, 0);

TEST(CDPPackage, TablesAreRebuiltFromTheAssets)
{
    TDBContainer package;
    TDBContainer a = asset(A, {B, C, A1});
    TDBContainer b = asset(B, {A, C, Local});
    b.SetKUID(Qor::PString("bogey"), Local);
    b.SetKUID(Qor::PString("alias"), C);
    ASSERT_EQ(str(PackageAddAsset(package, a)), "");
    ASSERT_EQ(str(PackageAddAsset(package, b)), "");
    EXPECT_EQ(table(package, "contents-table"), (std::vector<KUID>{A, B}));
    // Each other's KUIDs go; C stays once; A1 differs from A in its version;
    // a local KUID counts inside "kuid-table" only.
    EXPECT_EQ(table(package, "kuid-table"), (std::vector<KUID>{C, A1, Local}));
    const std::vector<std::string> root = names(package);
    EXPECT_EQ(std::vector<std::string>(root.end() - 5, root.end()),
              (std::vector<std::string>{"contents-table", "kuid-table", "obsolete-table", "kind", "package-version"}));
    EXPECT_EQ(PackageFindAsset(package, B), 1);
    EXPECT_EQ(PackageFindAsset(package, A1), -1);

    TDBContainer again = asset(A);
    EXPECT_EQ(str(PackageAddAsset(package, again)), "Unable to add content as an item with KUID <kuid:1:2> is already present");
    TDBContainer none = asset(A);
    none.Remove(Qor::PString("kuid"));
    EXPECT_EQ(str(PackageAddAsset(package, none)), "Unable to add content as it doesnt not contain a valid KUID");
    EXPECT_EQ(PackageGetAssetCount(package), 2u);

    EXPECT_EQ(str(PackageRemoveAsset(package, 5)), "Unable to remove specified asset");
    ASSERT_EQ(str(PackageRemoveAsset(package, 0)), "");
    ASSERT_EQ(str(PackageRemoveAsset(package, 0)), "");
    EXPECT_EQ(PackageGetAssetCount(package), 0u);
    EXPECT_TRUE(table(package, "contents-table").empty());
    EXPECT_TRUE(table(package, "kuid-table").empty());
    EXPECT_EQ(str(package.GetString(Qor::PString("kind"))), "archive");
    EXPECT_EQ(package.GetInt(Qor::PString("package-version"), 0), 1);
}

// The KUIDs each tag of a table holds, as the table stands (a tag that
// holds none as the null KUID).
std::vector<KUID> tableAsWritten(const TDBContainer& package, const char* name)
{
    const TDBContainer held = package.GetContainer(Qor::PString(name));
    std::vector<KUID> out;
    for (unsigned i = 0; i < held.Count(); ++i)
        out.push_back(TDBContainer::TagKUID(held.GetChunk()->FindExact(held.GetName(i)), kNullKUID));
    return out;
}

// The dependency and obsolete tables list KUIDs that name an item only:
// "<NULL>" and texts that are not a KUID written whole (cut short, or with
// a field that holds no number) are no entries, in an asset's own tables
// and in its single dependency tags alike, whichever way the tables are
// rebuilt.
TEST(CDPPackage, TablesListNoKuidThatNamesNoItem)
{
    TDBContainer config = tagtest::readTags("kuid <kuid:1:2>\nalias <NULL>\nbogey <kuid:abc>\nbridgetrack <kuid:5:\n"
                                            "kuid-table {\n0 <NULL>\n1 <kuid:7:abc>\n2 <kuid:7:\n3 <kuid:5:9>\n4 <kuid2:7:1>\n}\n"
                                            "obsolete-table {\n0 <NULL>\n1 \"<kuid:8:\"\n2 <kuid:8:1>\n3 <kuid:8:x>\n}\n");
    TDBContainer a;
    AssetInitFromConfig(a, config);
    TDBContainer onlyNull;
    AssetInitFromConfig(onlyNull, tagtest::readTags("kuid <kuid:1:3>\nobsolete-table {\n0 <NULL>\n1 <kuid:8:\n}\n"));
    TDBContainer package;
    ASSERT_EQ(str(PackageAddAsset(package, a)), "");
    ASSERT_EQ(str(PackageAddAsset(package, onlyNull)), "");
    for (const char* road : {"added", "rebuilt"}) {
        EXPECT_EQ(tableAsWritten(package, "kuid-table"), std::vector<KUID>{KUID(5, 9)}) << road;
        EXPECT_EQ(tableAsWritten(package, "obsolete-table"), std::vector<KUID>{KUID(8, 1)}) << road;
        PackageRebuildTables(package);
    }
    KUIDList dependencies, obsolete;
    AssetCollectDependencies(a, dependencies);
    EXPECT_EQ(dependencies.Count(), 1u);
    PackageCollectObsolete(onlyNull, obsolete);
    EXPECT_EQ(obsolete.Count(), 0u);
}

// Each add gives the tables of all the assets as they are then, whatever
// was done to the package, its assets or its tables in between.
TEST(CDPPackage, TablesFollowEditsBetweenAdds)
{
    TDBContainer package;
    TDBContainer a = asset(A), b = asset(B), c = asset(C);
    ASSERT_EQ(str(PackageAddAsset(package, a)), "");
    // A caller's handle on a table keeps the table it was given.
    const TDBContainer held = package.GetContainer(Qor::PString("contents-table"));
    ASSERT_EQ(str(PackageAddAsset(package, b)), "");
    EXPECT_EQ(table(package, "contents-table"), (std::vector<KUID>{A, B}));
    KUIDList seen;
    KUIDList::FromContainer(held, seen);
    EXPECT_EQ(seen.Count(), 1u);

    // An asset edited in place and a table written over by hand.
    PackageGetAsset(package, 0).SetKUID(Qor::PString("alias"), A1);
    TDBContainer contents = package.GetContainer(Qor::PString("contents-table"));
    contents.SetKUID(Qor::PString("0"), C);
    contents = TDBContainer();
    ASSERT_EQ(str(PackageAddAsset(package, c)), "");
    EXPECT_EQ(table(package, "contents-table"), (std::vector<KUID>{A, B, C}));
    EXPECT_EQ(table(package, "kuid-table"), std::vector<KUID>{A1});
}

// A member name of 255 bytes has no place in the package file: the write
// answers its text and leaves the file as it was.
TEST(CDPPackage, AMemberNameTheFileCannotHoldFailsTheWrite)
{
    TempFolder dir;
    const std::string path = dir / "p.cdp";
    TDBContainer package;
    TDBContainer a = asset(A);
    ASSERT_EQ(str(PackageAddAsset(package, a)), "");
    ASSERT_EQ(str(WritePackageFile(package, path.c_str())), "");
    const std::string before = testing_support::fileBytes(path);
    TDBContainer b = asset(B);
    TDBContainer files;
    files.EnsureCreated();
    files.SetData(Qor::PString(std::string(255, 'm').c_str()), MKBRawDataCore::CreateCopy("abcdefgh", 8));
    AssetSetFiles(b, files);
    ASSERT_EQ(str(PackageAddAsset(package, b)), "");
    EXPECT_EQ(str(WritePackageFile(package, path.c_str())), "Unable to write archive file. Needs to be .cdp file extension");
    EXPECT_EQ(testing_support::fileBytes(path), before);
}

TEST(CDPPackage, WritesAndOpensPackageFiles)
{
    TempFolder dir;
    TDBContainer package;
    TDBContainer a = asset(A, {C});
    TDBContainer files;
    files.EnsureCreated();
    files.SetData(Qor::PString("config.txt"), MKBRawDataCore::CreateCopy("abcdefgh", 8));
    AssetSetFiles(a, files);
    ASSERT_EQ(str(PackageAddAsset(package, a)), "");
    ASSERT_EQ(str(WritePackageFile(package, (dir / "p.cdp").c_str())), "");
    EXPECT_EQ(str(WritePackageFile(package, (dir / "p.zip").c_str())),
              "Unable to write archive file. Needs to be .cdp file extension");

    TDBContainer opened;
    ASSERT_EQ(str(OpenPackageFile(opened, (dir / "p.cdp").c_str())), "");
    EXPECT_EQ(PackageGetAssetCount(opened), 1u);
    EXPECT_EQ(AssetGetKUID(PackageGetAsset(opened, 0)), A);
    EXPECT_EQ(str(AssetGetCompression(PackageGetAsset(opened, 0))), "LZSS");
    EXPECT_EQ(AssetGetFiles(PackageGetAsset(opened, 0)).Count(), 1u);
    EXPECT_FALSE(AssetCopyConfig(PackageGetAsset(opened, 0)).Has(Qor::PString("files")));
    // Edited after opening: an asset added, one removed, read back.
    TDBContainer b = asset(B);
    ASSERT_EQ(str(PackageAddAsset(opened, b)), "");
    ASSERT_EQ(str(PackageRemoveAsset(opened, 0)), "");
    ASSERT_EQ(str(WritePackageFile(opened, (dir / "q.cdp").c_str())), "");
    TDBContainer reread;
    ASSERT_EQ(str(OpenPackageFile(reread, (dir / "q.cdp").c_str())), "");
    EXPECT_EQ(table(reread, "contents-table"), std::vector<KUID>{B});

    struct Case {
        const char* what;
        const char* content;
        const char* error;
    };
    const Case cases[] = {
        {"capital kind", "kind \"ARCHIVE\"\npackage-version 1\n", ""},
        {"no kind", "package-version 1\n", "Content could not be read, as the file is not a valid CDP"},
        {"version 2", "kind \"archive\"\npackage-version 2\n", "This content requires a newer Brantel version"},
        {"no version", "kind \"archive\"\n", "This content requires a newer Brantel version"},
        {"counts differ", "kind \"archive\"\npackage-version 1\ncontents-table\n{\n  0 <kuid:1:2>\n}\n",
         "Content could not be read, as the CDP file is damaged"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "t.txt") << c.content;
        TDBContainer p = opened;
        EXPECT_EQ(str(OpenPackageFile(p, (dir / "t.txt").c_str())), c.error) << c.what;
        EXPECT_EQ(p.IsNull(), *c.error != 0) << c.what;
    }
    TDBContainer p = opened;
    EXPECT_EQ(str(OpenPackageFile(p, (dir / "missing.cdp").c_str())),
              "Content could not be read, as the file is not a valid CDP");
    EXPECT_TRUE(p.IsNull());
}

// An entry of "assets" that is no container stands in the tables as an
// asset without a KUID does: an add keeps "contents-table" as long as
// "assets", so what is written opens again.
TEST(CDPPackage, AnAssetEntryThatIsNoContainerKeepsTheTablesInStep)
{
    TempFolder dir;
    std::ofstream(dir / "odd.txt") << "kind \"archive\"\npackage-version 1\n"
                                      "contents-table\n{\n  0 <kuid:1:2>\n}\nassets\n{\n  x 1\n}\n";
    for (const char* written : {"back.txt", "back.cdp"}) {
        TDBContainer package;
        ASSERT_EQ(str(OpenPackageFile(package, (dir / "odd.txt").c_str())), "");
        ASSERT_EQ(PackageGetAssetCount(package), 1u);
        TDBContainer b = asset(B);
        ASSERT_EQ(str(PackageAddAsset(package, b)), "");
        const TDBContainer contents = package.GetContainer(Qor::PString("contents-table"));
        ASSERT_EQ(contents.Count(), 2u) << written;
        EXPECT_EQ(contents.GetKUID(Qor::PString("1"), kNullKUID), B) << written;
        ASSERT_EQ(str(WritePackageFile(package, (dir / written).c_str())), "");
        TDBContainer reread;
        ASSERT_EQ(str(OpenPackageFile(reread, (dir / written).c_str())), "") << written;
        EXPECT_EQ(PackageGetAssetCount(reread), 2u) << written;
        EXPECT_EQ(PackageFindAsset(reread, B), 1) << written;
        ASSERT_EQ(str(PackageRemoveAsset(reread, 1)), "");
        EXPECT_EQ(reread.GetContainer(Qor::PString("contents-table")).Count(), 1u) << written;
    }
}

} // namespace
