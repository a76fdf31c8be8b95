// The package family on the current package: a folder added, queried, given
// package data, written, reopened, extracted into another folder, and the
// checks of ScanConfig.
#include "dapplex_packages.h"
#include "library/content/LogLines.h"

#include "content/exports/CurrentPackage.h"
#include "content/packages/CDPPackage.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TDBContainerTag.h"
#include "content/tagfiles/TagFileFaults.h"

#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"

#include "DisarmedAtExit.h"
#include "FileBytes.h"
#include "PathOfLength.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

using testing_support::writeFile;

using testing_support::fileBytes;

TEST(PackageFamily, AddWriteOpenAndExtract)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\nkind \"traincar\"\n");
    writeFile(dir / "loco/body.bmp", "BM" + std::string(3000, '\x20'));
    writeFile(dir / "loco/art/notes.txt", "notes");
    writeFile(dir / "other/config.txt", "kuid <kuid:523:1001>\nname \"Other\"\n");
    writeFile(dir / "other/a.txt", "other file");

    ClosePackage();
    CreatePackage((dir / "out.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", 7));
    ASSERT_TRUE(AddToPackage((dir / "other").c_str(), "other", -1));
    EXPECT_FALSE(AddToPackage((dir / "loco").c_str(), "again", -1)); // the KUID is there already
    EXPECT_EQ(GetCount(), 2);
    EXPECT_EQ(GetIndexFromFilename("BLUE LOCO"), 0);
    EXPECT_EQ(GetIndexFromFilename("other"), 1);
    EXPECT_EQ(GetIndexFromFilename("none"), -1);

    char name[DAPPLEX_NAME_BUFFER_SIZE] = {};
    int icon = -5;
    bool obsolete = true;
    GetFilenameFromIndex(0, name, &icon, &obsolete);
    EXPECT_STREQ(name, "Blue Loco");
    EXPECT_EQ(icon, 7);
    EXPECT_FALSE(obsolete);
    int user = 0, content = 0, version = 0;
    GetKUIDfromIndex(1, &user, &content, &version);
    EXPECT_EQ(user, 523);
    EXPECT_EQ(content, 1001);
    GetKUIDfromIndex(9, &user, &content, &version); // nothing for an index past the end
    EXPECT_EQ(content, 1001);

    SetStringData("author", "someone");
    char text[512] = {};
    EXPECT_TRUE(GetStringData("author", text));
    EXPECT_STREQ(text, "someone");
    EXPECT_FALSE(GetStringData("missing", text));
    SetAssetFileData(0, "thumbnail", "JPEG", 4);
    EXPECT_TRUE(HasScreenShot(0));
    EXPECT_FALSE(HasScreenShot(1));
    EXPECT_FALSE(HasScreenShot(-1));
    void* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(GetFileDataCopyFromIndex(0, "thumbnail", &data, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(data, "JPEG", 4), 0);
    ReleaseFileDataCopy(data);
    EXPECT_FALSE(GetFileDataCopy("none", &data, &size));
    EXPECT_EQ(data, nullptr);
    // An index naming no asset, -1 among them, answers no copy in the outputs.
    for (int index : {-1, -2, 2}) {
        void* stale = &size;
        unsigned staleSize = 77;
        EXPECT_FALSE(GetFileDataCopyFromIndex(index, "thumbnail", &stale, &staleSize)) << index;
        EXPECT_EQ(stale, nullptr) << index;
        EXPECT_EQ(staleSize, 0u) << index;
    }

    ASSERT_TRUE(WritePackage());
    ClosePackage();
    EXPECT_EQ(GetCount(), 0);

    char err[512] = {};
    ASSERT_TRUE(OpenPackage((dir / "out.cdp").c_str(), err)) << err;
    EXPECT_EQ(GetCount(), 2);
    EXPECT_TRUE(CheckPackForVerification() == false); // no asset carries a dsid
    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest/kuid 523 1000/body.bmp"), "BM" + std::string(3000, '\x20'));
    EXPECT_EQ(fileBytes(dir / "dest/kuid 523 1000/art/notes.txt"), "notes");
    EXPECT_EQ(fileBytes(dir / "dest/kuid 523 1001/a.txt"), "other file");
    const std::string config = fileBytes(dir / "dest/kuid 523 1000/config.txt");
    EXPECT_NE(config.find("Blue Loco"), std::string::npos);
    EXPECT_EQ(config.find("compression"), std::string::npos);
    EXPECT_EQ(config.find("folder-icon"), std::string::npos);

    EXPECT_TRUE(RemoveFromPackage(0));
    EXPECT_FALSE(RemoveFromPackage(5));
    EXPECT_FALSE(OpenPackage((dir / "missing.cdp").c_str(), err));
    EXPECT_STREQ(err, "Content could not be read, as the file is not a valid CDP");
    EXPECT_EQ(GetCount(), 0);
    ClosePackage();
}

// A user beyond the 25 bits of the packed form is packed as the folder's
// "config.txt" is read: the asset's KUID is one value before the package is
// written and after it is opened again, the asset is no dependency of its
// own package, and adding its folder again is refused either time.
TEST(PackageFamily, AWideUserIsOneKuidBeforeAndAfterTheWrite)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:20000000:5>\nusername \"Loco\"\n");
    writeFile(dir / "wagon/config.txt", "kuid <kuid:523:7>\nusername \"Wagon\"\nkuid-table {\n0 <kuid:20000000:5>\n}\n");
    const auto kuidAt = [](int index) {
        int user = 0, content = 0, version = 0;
        GetKUIDfromIndex(index, &user, &content, &version);
        return std::vector<int>{user, content, version};
    };
    const std::vector<int> packed{-13554432, 5, 0};

    ClosePackage();
    CreatePackage((dir / "out.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    EXPECT_EQ(kuidAt(0), packed);
    EXPECT_FALSE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(WritePackage());
    ClosePackage();

    char err[512] = {};
    ASSERT_TRUE(OpenPackage((dir / "out.cdp").c_str(), err)) << err;
    EXPECT_EQ(kuidAt(0), packed);
    ASSERT_TRUE(AddToPackage((dir / "wagon").c_str(), "wagon", -1));
    ASSERT_TRUE(WritePackage());
    dapplex::TDBContainer written;
    ASSERT_TRUE(written.Load(nullptr, (dir / "out.cdp").c_str(), nullptr));
    EXPECT_EQ(written.GetContainer(Qor::PString("kuid-table")).Count(), 0u);
    EXPECT_FALSE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    EXPECT_EQ(GetCount(), 2);
    ClosePackage();
}

TEST(PackageFamily, ScanConfigChecksTheRequiredTags)
{
    TempFolder dir;
    struct Case {
        const char* content;
        bool ok;
        const char* name;
        const char* err;
    };
    const Case cases[] = {
        {"kuid <kuid:1:2>\nusername \"U\"\ncategory-region-0 \"GB\"\ncategory-era-0 \"1950s\"\ncategory-class \"XC\"\n", true, "U", ""},
        {"name \"N\"\ncategory-era-0 \"1950s\"\n", false, "N",
         "The following required tag was not found in config.txt:\n\ncategory-region-0"},
        {"category-region-0 \"GB\"\ncategory-era-0 \"1950s\"\ncategory-class \"X\"\n", false, "default",
         "The category-class tag in your config.txt is not valid"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "config.txt", c.content);
        char name[DAPPLEX_NAME_BUFFER_SIZE] = {};
        int kuid[3] = {};
        char err[512] = {};
        EXPECT_EQ(ScanConfig((dir / "config.txt").c_str(), "default", name, kuid, err), c.ok) << c.content;
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(err, c.err);
    }
    char name[DAPPLEX_NAME_BUFFER_SIZE] = {};
    int kuid[3] = {};
    EXPECT_FALSE(ScanConfig((dir / "none.txt").c_str(), "", name, kuid, nullptr));
    EXPECT_STREQ(name, "unknown (no username or name tag)");

    // A name longer than the caller's buffer is cut to fit it.
    writeFile(dir / "config.txt", "username \"" + std::string(400, 'u') + "\"\n");
    char guarded[DAPPLEX_NAME_BUFFER_SIZE + 1];
    std::memset(guarded, '#', sizeof guarded);
    ScanConfig((dir / "config.txt").c_str(), "", guarded, kuid, nullptr);
    EXPECT_EQ(std::string(guarded), std::string(DAPPLEX_NAME_BUFFER_SIZE - 1, 'u'));
    EXPECT_EQ(guarded[DAPPLEX_NAME_BUFFER_SIZE], '#');
}

// A member file whose name the package file cannot hold (255 bytes, as a
// Linux file name may be; packed from a folder given relative to the
// working folder, so that its path fits): the write answers false and the
// package written before stays on disk as it was.
TEST(PackageFamily, AMemberNameThePackageCannotHoldFailsTheWrite)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "l/config.txt", "kuid <kuid:523:1001>\nname \"Long\"\n");
    writeFile(dir / ("l/" + std::string(251, 'm') + ".txt"), "long named");
    const fs::path working = fs::current_path();
    fs::current_path(dir.path());

    ClosePackage();
    CreatePackage("out.cdp");
    EXPECT_TRUE(AddToPackage("loco", "loco", -1));
    EXPECT_TRUE(WritePackage());
    const std::string before = fileBytes(dir / "out.cdp");
    EXPECT_TRUE(AddToPackage("l", "long", -1));
    EXPECT_EQ(GetCount(), 2);
    EXPECT_FALSE(WritePackage());
    EXPECT_EQ(fileBytes(dir / "out.cdp"), before);
    ClosePackage();
    fs::current_path(working);
}

} // namespace

#include "content/kuids/KUIDGenerator.h"

using dapplex::KUIDGenerator;

namespace {

// A game folder whose local base KUID is <kuid:321:99>, made the content root.
void useLocalBase(const TempFolder& dir)
{
    fs::create_directories(dir / "game/settings");
    writeFile(dir / "game/settings/kuid.txt", "base-kuid <kuid:321:99>\n");
    KUIDGenerator::SetBuildPath(dir / "game/");
}

// The display name and the KUID of the asset at the index: "name user:content:version".
std::string nameAndKUID(int index)
{
    char name[DAPPLEX_NAME_BUFFER_SIZE] = {};
    GetFilenameFromIndex(index, name, nullptr, nullptr);
    int user = 0, content = 0, version = 0;
    GetKUIDfromIndex(index, &user, &content, &version);
    return std::string(name) + " " + std::to_string(user) + ":" + std::to_string(content) + ":" +
           std::to_string(version);
}

TEST(PackageFamily, AddToPackageSpecialGivesANewLocalKUID)
{
    TempFolder dir;
    useLocalBase(dir);
    writeFile(dir / "skin/config.txt", "kuid <kuid:523:1000>\nname \"Old\"\n");
    writeFile(dir / "skin/main.bmp", "BM");

    ClosePackage();
    char err[512] = {};
    ASSERT_TRUE(AddToPackageSpecial((dir / "skin").c_str(), "New Skin", "dapplex skin", "XC", err)) << err;
    ASSERT_EQ(GetCount(), 1);
    EXPECT_EQ(nameAndKUID(0), "New Skin 321:100:0");
    EXPECT_FALSE(AddToPackageSpecial((dir / "missing").c_str(), "x", nullptr, nullptr, err));
    EXPECT_STREQ(err, "Unable to read from specified folder");
    ClosePackage();
}

// A "kuid" that reads as null (the packed null KUID is the KUID
// -1:-1:127), or that is not a KUID written whole (cut short, or with a
// field that holds no number), names no item: the add is refused as for a
// configuration without one.
TEST(PackageFamily, AnAssetWhoseKuidReadsAsNullIsNotAdded)
{
    TempFolder dir;
    writeFile(dir / "kept/config.txt", "kuid <kuid:523:2000>\nname \"Kept\"\n");
    writeFile(dir / "skin/main.bmp", "BM");
    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "kept").c_str(), "kept", -1));
    for (const char* kuid : {"<NULL>", "\"word\"", "<>", "<kuid:", "<kuid:-", "<kuid:abc>", "<KUID:>", "<kuid2:",
                             "<kuid:523:20", "<kuid:523:x>", "<kuid2:523:20>"}) {
        writeFile(dir / "skin/config.txt", std::string("kuid ") + kuid + "\nname \"Skin\"\n");
        EXPECT_FALSE(AddToPackage((dir / "skin").c_str(), "skin", -1)) << kuid;
        EXPECT_EQ(GetCount(), 1) << kuid;
    }
    ClosePackage();
}

// A "kuid" KUID tag of another size than 8 bytes (a damaged package) names
// no item: the package gives the null KUID for it, and the "config.txt"
// that its extraction writes names none either, so adding the extracted
// folder is refused, not made under the KUID its first 8 bytes pack.
TEST(PackageFamily, AnExtractedKuidTagOfAnotherSizeNamesNoItem)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    const std::string path = dir / "pack.cdp";
    ClosePackage();
    CreatePackage(path.c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    dapplex::TDBContainer asset = dapplex::PackageGetAsset(dapplex::CurrentPackage().package, 0);
    unsigned char twelve[12] = {};
    dapplex::KUID(523, 1000).Pack(twelve);
    asset.Remove(Qor::PString("kuid"));
    asset.GetChunk()->Add(Qor::PString("kuid"), dapplex::TDBContainerTag::NewTag(
                                                    dapplex::kMKBKUID, dapplex::MKBRawDataCore::CreateCopy(twelve, 12)));
    ASSERT_TRUE(WritePackage());
    ClosePackage();

    char err[512] = {};
    ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
    EXPECT_EQ(nameAndKUID(0), "Blue Loco 33554431:-1:127");
    ASSERT_TRUE(ExtractFromPackage((dir / "out").c_str(), nullptr, nullptr, nullptr));
    const std::string config = fileBytes(dir / "out/NULLKUID/config.txt");
    EXPECT_EQ(config.find("523"), std::string::npos) << config;
    ClosePackage();
    EXPECT_FALSE(AddToPackage((dir / "out/NULLKUID").c_str(), "again", -1));
    EXPECT_EQ(GetCount(), 0);
}

// The special add keeps an old "kuid" that names no item as the null
// alias, and the package lists no dependency for it.
TEST(PackageFamily, AddToPackageSpecialKeepsAnOldKuidNotWrittenWholeAsTheNullAlias)
{
    TempFolder dir;
    useLocalBase(dir);
    ClosePackage();
    const char* olds[] = {"<kuid:abc>", "<kuid:", "<kuid:523:10", "<NULL>"};
    for (std::size_t i = 0; i < std::size(olds); ++i) {
        const fs::path folder = dir / ("skin" + std::to_string(i));
        writeFile(folder / "config.txt", std::string("kuid ") + olds[i] + "\nname \"Old\"\n");
        char err[512] = {};
        ASSERT_TRUE(AddToPackageSpecial(folder.c_str(), "New Skin", nullptr, nullptr, err)) << olds[i] << err;
        const dapplex::TDBContainer asset = dapplex::PackageGetAsset(dapplex::CurrentPackage().package, unsigned(i));
        EXPECT_EQ(asset.GetKUID(Qor::PString("alias"), dapplex::kNullKUID), dapplex::KUID::FromFields(-1, -1, 127)) << olds[i];
        EXPECT_EQ(dapplex::CurrentPackage().package.GetContainer(Qor::PString("kuid-table")).Count(), 0u) << olds[i];
    }
    ClosePackage();
}

// ScanConfig gives the null KUID for a "kuid" that names no item, not what
// the parse fills it out to.
TEST(PackageFamily, ScanConfigGivesTheNullKuidForOneNotWrittenWhole)
{
    TempFolder dir;
    const std::pair<const char*, dapplex::KUID> cases[] = {
        {"<kuid:2:5>", dapplex::KUID(2, 5)},     {"<kuid2:2:5:3>", dapplex::KUID::FromFields(2, 5, 3)},
        {"<kuid:2:x>", dapplex::kNullKUID},      {"<kuid:2:", dapplex::kNullKUID},
        {"<kuid:2:5", dapplex::kNullKUID},       {"<kuid:", dapplex::kNullKUID},
        {"<kuid2:2:5>", dapplex::kNullKUID},     {"<NULL>", dapplex::kNullKUID},
    };
    for (const auto& [text, expected] : cases) {
        writeFile(dir / "config.txt", std::string("kuid ") + text + "\ncategory-region-0 \"GB\"\n");
        char name[DAPPLEX_NAME_BUFFER_SIZE] = {};
        int kuid[3] = {};
        ScanConfig((dir / "config.txt").c_str(), "default", name, kuid, nullptr);
        EXPECT_EQ(dapplex::KUID::FromFields(kuid[0], kuid[1], kuid[2]), expected) << text;
    }
}

// A "config.txt" read in part would be packed without the rest of it: the
// add is refused (the special add with the text of a file that cannot be
// read), the package keeps what it held, and no KUID is spent on it.
TEST(PackageFamily, AnAssetWhoseConfigurationIsReadInPartIsNotAdded)
{
    TempFolder dir;
    useLocalBase(dir);
    const std::string head = "kuid <kuid:523:1000>\nusername \"first\"\n";
    const std::string tail = "category-class \"AB\"\ndescription \"lost\"\n";
    std::string deep;
    for (int i = 0; i < 1001; ++i)
        deep += "a {\n";
    const std::string readInPart[] = {
        head + "}\n" + tail,                                        // a stray "}"
        head + "note \"a" + std::string(1, '\0') + "b\"\n" + tail, // a NUL byte
        head + deep + tail,                                         // nesting past the bound
        head + std::string(600, 'n') + " 1\n" + tail,               // a name cut at its limit
        head + "n 1" + std::string(40, '0') + "\n" + tail,          // a number cut at its limit
    };
    writeFile(dir / "kept/config.txt", "kuid <kuid:523:2000>\nname \"Kept\"\n");
    writeFile(dir / "skin/main.bmp", "BM");
    const std::string skin = dir / "skin";

    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "kept").c_str(), "kept", -1));
    for (const std::string& config : readInPart) {
        SCOPED_TRACE(config.substr(head.size(), 12));
        writeFile(dir / "skin/config.txt", config);
        EXPECT_FALSE(AddToPackage(skin.c_str(), "skin", -1));
        char err[512] = {};
        EXPECT_FALSE(AddToPackageSpecial(skin.c_str(), "New Skin", nullptr, nullptr, err));
        EXPECT_EQ(std::string(err), "Unable to open file '" + skin + "/config.txt'");
        EXPECT_EQ(GetCount(), 1);
    }
    EXPECT_EQ(fileBytes(dir / "game/settings/kuid.txt"), "base-kuid <kuid:321:99>\n");

    // Read whole, the same configuration is added with all of its tags.
    writeFile(dir / "skin/config.txt", head + tail);
    ASSERT_TRUE(AddToPackage(skin.c_str(), "skin", -1));
    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), nullptr, nullptr, nullptr));
    EXPECT_NE(fileBytes(dir / "dest/kuid 523 1000/config.txt").find("\"lost\""), std::string::npos);
    ClosePackage();
}

// A package keeps its member names in lower case: a folder holding two
// entries whose names differ only in case, at any level, files or folders,
// would lose one of them. Both adds refuse it with a text naming both,
// adding nothing and spending no KUID; entries that are not packed may
// differ only in case.
TEST(PackageFamily, AFolderOfNamesThatDifferOnlyInCaseIsNotAdded)
{
    TempFolder dir;
    useLocalBase(dir);
    writeFile(dir / "kept/config.txt", "kuid <kuid:523:2000>\nname \"Kept\"\n");
    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "kept").c_str(), "kept", -1));
    struct Case {
        std::vector<std::string> files;
        std::string first, second; // below the folder, as named in the text
    } cases[] = {
        {{"Main.bmp", "main.bmp"}, "Main.bmp", "main.bmp"},
        {{"Tex/a.txt", "tex/b.txt"}, "Tex", "tex"},
        {{"art/Body.TXT", "art/body.txt", "art/x.bmp"}, "art/Body.TXT", "art/body.txt"},
        {{"Notes.txt/a.txt", "notes.txt"}, "Notes.txt", "notes.txt"},
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::string skin = dir / ("skin" + std::to_string(round++));
        SCOPED_TRACE(c.first);
        writeFile(skin + "/config.txt", "kuid <kuid:523:1000>\nname \"Skin\"\n");
        for (const std::string& file : c.files)
            writeFile(skin + "/" + file, file);
        EXPECT_FALSE(AddToPackage(skin.c_str(), "skin", -1));
        char err[512] = {};
        EXPECT_FALSE(AddToPackageSpecial(skin.c_str(), "New Skin", nullptr, nullptr, err));
        EXPECT_EQ(std::string(err), "Unable to pack '" + skin + "/" + c.first + "' and '" + skin + "/" + c.second
                                        + "': their names differ only in case");
        EXPECT_EQ(GetCount(), 1);
    }
    EXPECT_EQ(fileBytes(dir / "game/settings/kuid.txt"), "base-kuid <kuid:321:99>\n");

    writeFile(dir / "plain/config.txt", "kuid <kuid:523:1000>\nname \"Plain\"\n");
    writeFile(dir / "plain/Notes.doc", "one");
    writeFile(dir / "plain/notes.doc", "two");
    writeFile(dir / "plain/main.bmp", "BM");
    EXPECT_TRUE(AddToPackage((dir / "plain").c_str(), "plain", -1));
    EXPECT_EQ(GetCount(), 2);
    ClosePackage();
}

// A package read in part (a stray "}" in the text form, one damaged record
// in the binary form) opens with what was read, but is not written back over
// its file, by any spelling of the path: the file would lose what was not
// read. Written elsewhere it is whole, and opened from there it is written
// back as ever.
TEST(PackageFamily, APackageReadInPartIsNotWrittenBackOverItsFile)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    const struct {
        const char* file;
        std::string (*damage)(std::string);
    } forms[] = {
        {"Pack.txt",
         [](std::string bytes) { return bytes.insert(bytes.find("author"), "}\r\n"); }},
        {"Pack.cdp",
         [](std::string bytes) {
             // The record's length runs past the end of the body.
             return bytes.replace(bytes.find(std::string("\x07" "author", 8)) - 4, 4, "\xFF\xFF\xFF\x7F");
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.file);
        const std::string path = dir / form.file, copy = dir / ("copy-" + std::string(form.file));
        ClosePackage();
        CreatePackage(path.c_str());
        ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
        SetStringData("author", "someone");
        ASSERT_TRUE(WritePackage());
        const std::string damaged = form.damage(fileBytes(path));
        writeFile(path, damaged);

        char err[512] = {};
        ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
        EXPECT_EQ(GetCount(), 1);
        char text[512] = {};
        EXPECT_FALSE(GetStringData("author", text)) << "the damage lost it";
        EXPECT_FALSE(WritePackage());
        std::string upper = path;
        upper.replace(upper.size() - std::strlen(form.file), 4, "PACK");
        CreatePackage(upper.c_str());
        EXPECT_FALSE(WritePackage());
        EXPECT_EQ(fileBytes(path), damaged);
        // Opened through a substitution, the same path is refused as well,
        // and so is the disk path it leads to; opened by the disk path, the
        // substitution that leads there is refused.
        const Qor::PString substitution("pk-read-in-part");
        Qor::File::Subst(substitution, dir.path().c_str(), false);
        const std::string named = "pk-read-in-part:" + std::string(form.file);
        ASSERT_TRUE(OpenPackage(named.c_str(), err)) << err;
        EXPECT_FALSE(WritePackage());
        CreatePackage(path.c_str());
        EXPECT_FALSE(WritePackage());
        ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
        CreatePackage(named.c_str());
        EXPECT_FALSE(WritePackage());
        Qor::File::Subst(substitution, nullptr, false);
        EXPECT_EQ(fileBytes(path), damaged);

        CreatePackage(copy.c_str());
        EXPECT_TRUE(WritePackage());
        ASSERT_TRUE(OpenPackage(copy.c_str(), err)) << err;
        SetStringData("author", "again");
        EXPECT_TRUE(WritePackage());
        ASSERT_TRUE(OpenPackage(copy.c_str(), err)) << err;
        EXPECT_TRUE(GetStringData("author", text));
        EXPECT_STREQ(text, "again");
        EXPECT_EQ(GetCount(), 1);
    }
    ClosePackage();
}

// A file that stands where a package is opened but cannot be opened as one
// leaves the package empty: written there, by any spelling of the path, it
// would replace the whole file. Where nothing stands, the failed open still
// leaves the path to be written.
TEST(PackageFamily, AFileThatCouldNotBeOpenedAsAPackageIsNotWrittenOver)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    ClosePackage();
    CreatePackage((dir / "good.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(WritePackage());
    const std::string good = fileBytes(dir / "good.cdp");
    const std::string versionTag("package-version\0\x01", 17);
    const std::size_t version = good.find(versionTag);
    ASSERT_NE(version, std::string::npos);
    std::string newer = good;
    newer[version + versionTag.size()] = 2;
    const std::pair<const char*, std::string> files[] = {
        {"newer.cdp", newer},
        {"damaged.cdp", good.substr(0, good.size() / 2)},
        {"not a package.cdp", "plain text"},
        {"config.txt", "kind \"traincar\"\r\nusername \"Blue\"\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        writeFile(path, bytes);
        char err[512] = {};
        EXPECT_FALSE(OpenPackage(path.c_str(), err));
        EXPECT_STRNE(err, "");
        EXPECT_FALSE(WritePackage());
        std::string upper = path;
        upper.replace(upper.size() - std::strlen(name), 1, std::string(1, char(std::toupper(name[0]))));
        CreatePackage(upper.c_str());
        EXPECT_FALSE(WritePackage());
        EXPECT_EQ(fileBytes(path), bytes);
    }
    const std::string missing = dir / "missing.cdp";
    EXPECT_FALSE(OpenPackage(missing.c_str(), nullptr));
    EXPECT_TRUE(WritePackage());
    char err[512] = {};
    EXPECT_TRUE(OpenPackage(missing.c_str(), err)) << err;
    ClosePackage();
}

// A read of the package that throws (memory that runs out) is a failed
// open: neither the package opened before nor an empty one is written over
// the file, by WritePackage or by another spelling of its path.
TEST(PackageFamily, AnOpenWhoseReadThrowsLeavesNothingToWriteOverTheFile)
{
    TempFolder dir;
    writeFile(dir / "first/config.txt", "kuid <kuid:523:1000>\nusername \"First\"\n");
    writeFile(dir / "second/config.txt", "kuid <kuid:523:1001>\nusername \"Second\"\n");
    for (const char* name : {"first", "second"}) {
        ClosePackage();
        CreatePackage((dir / (std::string(name) + ".cdp")).c_str());
        ASSERT_TRUE(AddToPackage((dir / name).c_str(), name, -1));
        ASSERT_TRUE(WritePackage());
    }
    const std::string second = dir / "second.cdp", bytes = fileBytes(second);
    char err[512] = {};
    ASSERT_TRUE(OpenPackage((dir / "first.cdp").c_str(), err)) << err;
    {
        const testing_support::DisarmedAtExit disarm(dapplex::tagFileReadFault());
        dapplex::tagFileReadFault().arm([](std::size_t) -> bool { throw std::bad_alloc(); });
        EXPECT_FALSE(OpenPackage(second.c_str(), err));
    }
    EXPECT_STRNE(err, "");
    EXPECT_EQ(GetCount(), 0);
    EXPECT_FALSE(WritePackage());
    CreatePackage((dir / "SECOND.cdp").c_str());
    EXPECT_FALSE(WritePackage());
    EXPECT_TRUE(fileBytes(second) == bytes);
    ClosePackage();
}

// The text form has no value for data: a package holding a member file,
// package data or asset data is not written to a ".txt" path, where it
// would lose the bytes, and the file there stays; one holding data without
// bytes loses nothing, and is written.
TEST(PackageFamily, APackageHoldingDataIsNotWrittenInTheTextForm)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "bare/config.txt", "kuid <kuid:523:1001>\nusername \"Bare\"\n");
    writeFile(dir / "files/config.txt", "kuid <kuid:523:1002>\nusername \"Files\"\n");
    writeFile(dir / "files/body.bmp", "BM body");
    const std::string path = dir / "pack.txt";
    const struct {
        const char* name;
        void (*fill)(TempFolder&);
    } packages[] = {
        {"a member file", [](TempFolder& d) { ASSERT_TRUE(AddToPackage((d / "files").c_str(), "files", -1)); }},
        {"package data", [](TempFolder& d) {
             ASSERT_TRUE(AddToPackage((d / "loco").c_str(), "loco", -1));
             SetFileData("logo", "PNG", 3);
         }},
        {"asset data", [](TempFolder& d) {
             ASSERT_TRUE(AddToPackage((d / "loco").c_str(), "loco", -1));
             SetAssetFileData(0, "thumbnail", "JPEG", 4);
         }},
    };
    for (const auto& package : packages) {
        SCOPED_TRACE(package.name);
        writeFile(path, "kept");
        ClosePackage();
        SetFileData("logo", nullptr, 0);
        CreatePackage(path.c_str());
        package.fill(dir);
        EXPECT_FALSE(WritePackage());
        EXPECT_EQ(fileBytes(path), "kept");
        CreatePackage((dir / "pack.cdp").c_str());
        EXPECT_TRUE(WritePackage());
    }
    ClosePackage();
    SetFileData("logo", nullptr, 0);
    CreatePackage(path.c_str());
    ASSERT_TRUE(AddToPackage((dir / "bare").c_str(), "bare", -1));
    EXPECT_TRUE(WritePackage());
    char err[512] = {};
    ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
    EXPECT_EQ(GetCount(), 1);
    ClosePackage();
}

// A list that a folder's "config.txt" holds whole is packed, and extracted
// into a "config.txt" that holds it whole again ("%g" would write each ".5"
// as "0.5", longer than the reader keeps the line).
TEST(PackageFamily, AListReadWholeIsExtractedWhole)
{
    TempFolder dir;
    std::string list = ".5";
    for (int i = 1; i < 85; ++i)
        list += ",.5";
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nscale " + list + "\n");
    ClosePackage();
    CreatePackage((dir / "pack.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(WritePackage());
    char err[512] = {};
    ASSERT_TRUE(OpenPackage((dir / "pack.cdp").c_str(), err)) << err;
    ASSERT_TRUE(ExtractFromPackage((dir / "out").c_str(), "loco", nullptr, nullptr));
    dapplex::TDBContainer config;
    bool whole = false;
    ASSERT_TRUE(config.Load(nullptr, (dir / "out/loco/config.txt").c_str(), nullptr, &whole));
    EXPECT_TRUE(whole);
    EXPECT_EQ(config.GetData(Qor::PString("scale"))->Size(), 85u * 4);
    ClosePackage();
}

// A package's binary file keeps names as they were written, so it may hold
// members whose names differ only in case; opened, the package keeps names
// in lower case, where the two are one name and one of them is lost. Like a
// name held twice, that is a package read in part: not written back over
// its file.
TEST(PackageFamily, APackageOfNamesThatDifferOnlyInCaseIsNotWrittenBackOverItsFile)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "loco/main.bmp", "lower");
    writeFile(dir / "loco/maio.bmp", "upper");
    const std::string path = dir / "pack.cdp";
    ClosePackage();
    CreatePackage(path.c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(WritePackage());
    std::string bytes = fileBytes(path);
    const std::size_t at = bytes.find("maio.bmp");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "Main.bmp");
    writeFile(path, bytes);

    char err[512] = {};
    ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
    EXPECT_EQ(GetCount(), 1);
    EXPECT_FALSE(WritePackage());
    EXPECT_EQ(fileBytes(path), bytes);
    ClosePackage();
}

// Extracted, such a package writes one file where the package held two: the
// extraction answers false for the member lost, and still writes the rest.
TEST(PackageFamily, APackageOfNamesThatDifferOnlyInCaseIsNotExtractedAsWhole)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "loco/main.bmp", "lower");
    writeFile(dir / "loco/maio.bmp", "upper");
    const std::string path = dir / "pack.cdp";
    ClosePackage();
    CreatePackage(path.c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(WritePackage());
    std::string bytes = fileBytes(path);
    const std::size_t at = bytes.find("maio.bmp");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "Main.bmp");
    writeFile(path, bytes);

    char err[512] = {};
    ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
    EXPECT_FALSE(ExtractFromPackage((dir / "out").c_str(), "loco", nullptr, nullptr));
    EXPECT_TRUE(fs::exists(dir / "out/loco/config.txt"));
    EXPECT_TRUE(fs::exists(dir / "out/loco/main.bmp"));

    // Another package opened in its place is extracted whole again.
    ClosePackage();
    CreatePackage((dir / "again.cdp").c_str());
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    EXPECT_TRUE(ExtractFromPackage((dir / "again").c_str(), "loco", nullptr, nullptr));
    ASSERT_TRUE(WritePackage());
    ASSERT_TRUE(OpenPackage((dir / "again.cdp").c_str(), err)) << err;
    EXPECT_TRUE(ExtractFromPackage((dir / "reread").c_str(), "loco", nullptr, nullptr));
    ClosePackage();
}

using logtest::LogLines;

// Every byte string `from` in `bytes` replaced with `to`, of the same length.
std::string replacedAll(std::string bytes, const std::string& from, const std::string& to)
{
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    return bytes;
}

// A damaged or hostile package whose two assets would go to one folder (of
// one KUID, under two names or one; or both without a KUID, "NULLKUID")
// keeps the first asset's files and "config.txt" there: the second's are
// not written over them, the answer is false, and the "Package" log channel
// names both.
TEST(PackageFamily, NoAssetIsExtractedOverAnother)
{
    TempFolder dir;
    writeFile(dir / "first/config.txt", "kuid <kuid:523:1000>\nusername \"First\"\n");
    writeFile(dir / "first/same.txt", "from first");
    writeFile(dir / "second/config.txt", "kuid <kuid:523:1001>\nusername \"Second\"\n");
    writeFile(dir / "second/same.txt", "from second");
    writeFile(dir / "second/second.txt", "second only");
    const std::string path = dir / "pack.cdp";
    ClosePackage();
    CreatePackage(path.c_str());
    ASSERT_TRUE(AddToPackage((dir / "first").c_str(), "first", -1));
    ASSERT_TRUE(AddToPackage((dir / "second").c_str(), "second", -1));
    ASSERT_TRUE(WritePackage());
    const std::string written = fileBytes(path);
    const std::size_t assets = written.find("assets");
    ASSERT_NE(assets, std::string::npos);
    const std::string packed1000("\x0b\x02\0\0\xe8\x03\0\0", 8), packed1001("\x0b\x02\0\0\xe9\x03\0\0", 8);
    const struct {
        const char* damage;
        std::string body;
        const char* folder;
        const char* named;
    } cases[] = {
        {"one KUID", replacedAll(written.substr(assets), packed1001, packed1000), "kuid 523 1000",
         "asset 0 ('First') and asset 1 ('Second')"},
        {"one KUID and one name",
         replacedAll(replacedAll(written.substr(assets), packed1001, packed1000), "<kuid:523:1001>", "<kuid:523:1000>"),
         "kuid 523 1000", "asset 0 ('First') and asset 1 ('First')"},
        {"no KUID", replacedAll(replacedAll(written.substr(assets), packed1001, std::string(8, '\xff')), packed1000,
                                std::string(8, '\xff')),
         "NULLKUID", "asset 0 ('First') and asset 1 ('Second')"},
    };
    LogLines log;
    std::vector<std::string>& lines = log.lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        writeFile(path, written.substr(0, assets) + c.body);
        char err[512] = {};
        ASSERT_TRUE(OpenPackage(path.c_str(), err)) << err;
        ASSERT_EQ(GetCount(), 2);
        const std::string out = dir / ("out/" + std::string(c.damage)), folder = out + "/" + c.folder;
        lines.clear();
        EXPECT_FALSE(ExtractFromPackage(out.c_str(), nullptr, nullptr, nullptr));
        EXPECT_EQ(fileBytes(folder + "/same.txt"), "from first");
        EXPECT_NE(fileBytes(folder + "/config.txt").find("\"First\""), std::string::npos);
        EXPECT_FALSE(fs::exists(folder + "/second.txt"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::string(c.named) + ": both go to the folder '" + c.folder + "'"), std::string::npos)
            << lines[0];
    }
    ClosePackage();
}

// An asset kept under the name of a KUID that it does not hold (of a
// damaged package, or given another "kuid" by SetAssetFileData) is present
// under that name: an add of that KUID, which the package keeps under the
// same name, is refused and replaces nothing.
TEST(PackageFamily, AnAddReplacesNoAssetOfItsName)
{
    TempFolder dir;
    writeFile(dir / "first/config.txt", "kuid <kuid:523:1000>\nusername \"First\"\n");
    writeFile(dir / "second/config.txt", "kuid <kuid:523:1001>\nusername \"Second\"\n");
    writeFile(dir / "third/config.txt", "kuid <kuid:523:1001>\nusername \"Third\"\n");
    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "first").c_str(), "first", -1));
    ASSERT_TRUE(AddToPackage((dir / "second").c_str(), "second", -1));
    SetAssetFileData(1, "kuid", "x", 1);

    EXPECT_FALSE(AddToPackage((dir / "third").c_str(), "third", -1));
    ASSERT_EQ(GetCount(), 2);
    EXPECT_EQ(nameAndKUID(1), "Second 33554431:-1:127");
    ClosePackage();
}

// The file layer opens no path of 260 bytes or more: no package is written
// there, and one that stands there is refused for that cause, not as a file
// that is no package.
TEST(PackageFamily, NoPackageIsWrittenWhereItCouldNotBeOpenedAgain)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    const std::string fits = testing_support::pathOfLength(dir.path(), 259, "pack.cdp");
    const std::string tooLong = testing_support::pathOfLength(dir.path(), 260, "pack.cdp");
    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    for (const std::string& path : {fits, tooLong}) {
        CreatePackage(path.c_str());
        EXPECT_EQ(WritePackage(), path == fits) << path.size();
    }
    EXPECT_FALSE(fs::exists(tooLong));
    char err[512] = {};
    EXPECT_TRUE(OpenPackage(fits.c_str(), err)) << err;
    fs::copy_file(fits, tooLong, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(OpenPackage(tooLong.c_str(), err));
    EXPECT_STREQ(err, "Content could not be read, as the path of the file is too long");
    ClosePackage();
}

// No file is extracted where the library could not read it again, at a
// path of 260 bytes or more: an extraction that would write one, its
// "config.txt" or a file of the asset, writes nothing at all and answers
// false, the "Package" log channel naming the path. One path shorter, all
// is written, and the "config.txt" reads back.
TEST(PackageFamily, NoFileIsExtractedWhereItCouldNotBeReadAgain)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "loco/art/notes.txt", "notes");
    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    const struct {
        const char* folderName;
        const char* folder; // as the destination holds it
        std::size_t longest;  // the path of art/notes.txt
        bool written;
    } cases[] = {
        {nullptr, "kuid 523 1000", 259, true},  {nullptr, "kuid 523 1000", 260, false},
        {nullptr, "kuid 523 1000", 263, false}, // config.txt too, at 260
        {"Out", "Out", 259, true},               {"Out", "Out", 260, false},
    };
    LogLines log;
    std::vector<std::string>& lines = log.lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.longest));
        const std::string below = std::string("/") + c.folder + "/art/notes.txt";
        const std::string destination = testing_support::pathOfLength(
            dir / ("out" + std::to_string(c.longest) + c.folder + "/"), c.longest - below.size(), "dest");
        const std::string config = destination + "/" + c.folder + "/config.txt";
        lines.clear();
        EXPECT_EQ(ExtractFromPackage(destination.c_str(), c.folderName, nullptr, nullptr), c.written);
        if (c.written) {
            EXPECT_EQ(fileBytes(destination + below), "notes");
            int kuid[3] = {};
            ScanConfig(config.c_str(), "", nullptr, kuid, nullptr);
            EXPECT_EQ(dapplex::KUID::FromFields(kuid[0], kuid[1], kuid[2]), dapplex::KUID(523, 1000));
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_FALSE(fs::exists(destination));
            ASSERT_EQ(lines.size(), 1u);
            const std::string named = config.size() >= 260 ? config : destination + below;
            EXPECT_NE(lines[0].find("'" + named + "': no file is opened by a path of 260 bytes or more"),
                      std::string::npos) << lines[0];
        }
    }
    ClosePackage();
}

// A folder with no packable file is an asset without files: the special add
// gives it its new KUID, the plain add refuses it for want of a "kuid", and
// the package is written, read back and extracted to a folder holding only
// the asset's "config.txt".
TEST(PackageFamily, AFolderWithNothingToPackIsAnAssetWithoutFiles)
{
    TempFolder dir;
    useLocalBase(dir);
    writeFile(dir / "docs/notes.doc", "not packed");

    ClosePackage();
    CreatePackage((dir / "out.cdp").c_str());
    char err[512] = {};
    ASSERT_TRUE(AddToPackageSpecial((dir / "docs").c_str(), "Empty Skin", nullptr, nullptr, err)) << err;
    EXPECT_FALSE(AddToPackage((dir / "docs").c_str(), "docs", -1));
    ASSERT_EQ(GetCount(), 1);
    ASSERT_TRUE(WritePackage());
    ClosePackage();
    ASSERT_TRUE(OpenPackage((dir / "out.cdp").c_str(), err)) << err;
    ASSERT_EQ(GetCount(), 1);
    EXPECT_EQ(nameAndKUID(0), "Empty Skin 321:100:0");

    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), nullptr, nullptr, nullptr));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "dest/kuid 321 100"))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"config.txt"});
    EXPECT_NE(fileBytes(dir / "dest/kuid 321 100/config.txt").find("<kuid:321:100>"), std::string::npos);
    ClosePackage();
}

} // namespace

namespace {

// Links left in the destination, in other spellings than the package's
// names, at the asset's folder and at its "config.txt": nothing goes
// through them, and the answer is false, since entries the package holds
// were not written. An entry whose name is unsafe is left out without a
// false answer.
TEST(PackageFamily, ExtractionAnswersFalseForEntriesALinkKeptOut)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "loco/body.bmp", "BM body");
    writeFile(dir / "loco/extra.txt", "extra");
    writeFile(dir / "other/config.txt", "kuid <kuid:523:1001>\nname \"Other\"\n");
    writeFile(dir / "other/a.txt", "other file");
    writeFile(dir / "outside/config.txt", "victim");
    fs::create_directories(dir / "dest/kuid 523 1000");
    fs::create_symlink(dir / "outside/config.txt", dir / "dest/kuid 523 1000/Config.TXT");
    fs::create_symlink(dir / "outside/extra.txt", dir / "dest/kuid 523 1000/extra.txt");
    fs::create_directory_symlink(dir / "outside", dir / "dest/KUID 523 1001");

    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    ASSERT_TRUE(AddToPackage((dir / "other").c_str(), "other", -1));
    EXPECT_FALSE(ExtractFromPackage((dir / "dest").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest/kuid 523 1000/body.bmp"), "BM body");
    EXPECT_EQ(fileBytes(dir / "outside/config.txt"), "victim");
    EXPECT_FALSE(fs::exists(dir / "outside/a.txt"));
    EXPECT_FALSE(fs::exists(dir / "outside/extra.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "dest/kuid 523 1000/Config.TXT"));

    // A safe entry that cannot be written: a folder stands where it goes.
    fs::create_directories(dir / "dest2/kuid 523 1000/body.bmp");
    EXPECT_FALSE(ExtractFromPackage((dir / "dest2").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest2/kuid 523 1001/a.txt"), "other file"); // the rest is written

    // An entry that would leave the destination is no failure.
    dapplex::TDBContainer files = dapplex::AssetGetFiles(dapplex::PackageGetAsset(dapplex::CurrentPackage().package, 0));
    files.SetData(Qor::PString(".."), dapplex::MKBRawDataCore::CreateCopy("x", 1));
    EXPECT_TRUE(ExtractFromPackage((dir / "dest3").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest3/kuid 523 1000/body.bmp"), "BM body");
    ClosePackage();
}

// The caller's folder is made as named below the destination; a link of
// another spelling standing there is refused like any entry's: nothing
// reaches the folder it points to, and the answer is false. A plain folder of another spelling is
// the folder, as everywhere, for every asset of the package.
TEST(PackageFamily, TheCallersFolderIsTakenAsNamed)
{
    TempFolder dir;
    writeFile(dir / "loco/config.txt", "kuid <kuid:523:1000>\nusername \"Blue Loco\"\n");
    writeFile(dir / "loco/body.bmp", "BM body");
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "dest");
    fs::create_directory_symlink(dir / "elsewhere", dir / "dest/out");
    fs::create_directories(dir / "dest/Plain");

    ClosePackage();
    ASSERT_TRUE(AddToPackage((dir / "loco").c_str(), "loco", -1));
    EXPECT_FALSE(ExtractFromPackage((dir / "dest").c_str(), "Out", nullptr, nullptr)); // refused: nothing written
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_TRUE(fs::is_symlink(dir / "dest/out"));

    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), "New", nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest/New/body.bmp"), "BM body");
    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), "plain", nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest/Plain/body.bmp"), "BM body");
    EXPECT_FALSE(fs::exists(dir / "dest/plain"));
    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), "Two\\Levels", nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest/Two/Levels/body.bmp"), "BM body");

    // Every asset goes to the one folder so named, the first as the last.
    writeFile(dir / "wagon/config.txt", "kuid <kuid:523:1001>\nusername \"Wagon\"\n");
    writeFile(dir / "wagon/wagon.bmp", "BM wagon");
    ASSERT_TRUE(AddToPackage((dir / "wagon").c_str(), "wagon", -1));
    ASSERT_TRUE(ExtractFromPackage((dir / "dest").c_str(), "plain", nullptr, nullptr));
    EXPECT_EQ(fileBytes(dir / "dest/Plain/body.bmp"), "BM body");
    EXPECT_EQ(fileBytes(dir / "dest/Plain/wagon.bmp"), "BM wagon");
    EXPECT_FALSE(fs::exists(dir / "dest/plain"));
    ClosePackage();
}

} // namespace

#include "host/AtomicFile.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// AddToPackageSpecial on a skin folder under a root whose base cannot be
// recorded: false, the text, and no asset.
bool addRefused(const std::string& skin, const std::string& root, std::string& why)
{
    KUIDGenerator::SetBuildPath(root);
    ClosePackage();
    char err[512] = {};
    testing::internal::CaptureStdout();
    const bool added = AddToPackageSpecial(skin.c_str(), "New Skin", nullptr, nullptr, err);
    testing::internal::GetCapturedStdout();
    why = err;
    const bool none = GetCount() == 0;
    ClosePackage();
    return !added && none && why == "Unable to write 'settings/kuid.txt' file.";
}

TEST(PackageFamily, AddToPackageSpecialFailsWhenTheNewBaseCannotBeRecorded)
{
    TempFolder dir;
    writeFile(dir / "skin/config.txt", "kuid <kuid:523:1000>\nname \"Old\"\n");
    writeFile(dir / "skin/main.bmp", "BM");
    const std::string skin = dir / "skin";
    std::string why;

    // "settings" is a file: nothing can be written below it, root or not.
    writeFile(dir / "file/settings", "not a folder");
    EXPECT_TRUE(addRefused(skin, dir / "file/", why)) << why;

    // A read-only settings folder; root writes into one all the same, so
    // this case shows only for other users.
    fs::create_directories(dir / "readonly/settings");
    writeFile(dir / "readonly/settings/kuid.txt", "base-kuid <kuid:321:99>\n");
    ::chmod((dir / "readonly/settings").c_str(), 0555);
    if (::geteuid() != 0) {
        EXPECT_TRUE(addRefused(skin, dir / "readonly/", why)) << why;
    }
    ::chmod((dir / "readonly/settings").c_str(), 0755);

    // A full disk, as a write that fails.
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    EXPECT_TRUE(addRefused(skin, dir / "readonly/", why)) << why;
    host::atomicWriteFault().disarm();
    EXPECT_EQ(fileBytes(dir / "readonly/settings/kuid.txt"), "base-kuid <kuid:321:99>\n");

    // A full disk for real, where this process may mount a small tmpfs in
    // a mount namespace of its own: a child does it and reports 0 (refused
    // as it must be), 1 (added) or 77 (no tmpfs here).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string root = dir / "tmpfs/";
        fs::create_directories(root);
        const bool alone = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (!alone || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        fs::create_directories(root + "settings");
        writeFile(root + "settings/kuid.txt", "base-kuid <kuid:321:99>\n");
        {
            std::ofstream fill(root + "fill", std::ios::binary);
            const std::string chunk(4096, 'x');
            while (fill.write(chunk.data(), chunk.size()) && fill.flush()) {
            }
        }
        ::_exit(addRefused(skin, root, why) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1);
    if (WEXITSTATUS(status) == 77)
        std::printf("no tmpfs could be mounted here: the injected write failure stands for the full disk\n");
}

} // namespace
