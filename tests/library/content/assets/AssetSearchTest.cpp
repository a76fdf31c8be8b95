// The asset search inside the library: how items are read (plain and
// compressed files, damage, a read that throws), which roots hold items,
// and how record texts are cut to their fields.
#include "library/content/AssetTree.h"
#include "ChildProcess.h"
#include "TempFolder.h"

#include "content/assets/AssetList.h"
#include "content/assets/AssetSearch.h"
#include "content/tagfiles/TagFileFaults.h"

#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/files/File.h"
#include "DisarmedAtExit.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

using namespace dapplex;

namespace {

using assettest::configText;
using assettest::writeFile;

void writeCompressed(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Qor::File file;
    ASSERT_TRUE(file.Open(path.c_str(), Qor::File::WriteCompressed | Qor::File::CreateTruncate).Succeeded());
    file.SafeWrite(bytes.data(), bytes.size(), 1);
    ASSERT_TRUE(file.Close().Succeeded());
}

TEST(AssetSearch, ReadsCompressedConfigAndSkipsDamagedOnes)
{
    testing_support::TempFolder root;
    writeCompressed(root / "items/packed/config.txt", configText("<kuid:7:1>", "Packed"));
    std::string header;
    {
        // A compressed file cut short after its header and a little data.
        writeCompressed(root / "items/broken/config.txt", configText("<kuid:7:2>", std::string(5000, 'x')));
        header = testing_support::fileBytes(root / "items/broken/config.txt");
        ASSERT_EQ(header.substr(0, 4), "CFIL");
        writeFile(root / "items/broken/config.txt", header.substr(0, header.size() / 2));
    }

    AssetList list;
    SearchFolderAssets(list, root.path(), "items");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list.At(0)->username, "Packed");
    EXPECT_STREQ(list.At(0)->folder, "items/packed");
    EXPECT_EQ(list.At(0)->kuid, KUID(7, 1));
}

TEST(AssetSearch, AConfigFileThatIsAFifoIsPassedOverAtOnce)
{
    testing_support::TempFolder root;
    writeFile(root / "items/good/config.txt", configText("<kuid:7:3>", "Good"));
    std::filesystem::create_directories(root / "items/pipe");
    ASSERT_EQ(::mkfifo((root / "items/pipe/config.txt").c_str(), 0666), 0);
    // In a child: a search that waits for a writer of the FIFO never ends.
    EXPECT_EQ(testing_support::runInChild([&] {
                  AssetList list;
                  SearchFolderAssets(list, root.path(), "items");
                  return list.Count() == 1 && std::strcmp(list.At(0)->username, "Good") == 0 ? 0 : 1;
              }),
              0);
}

// An item whose read throws (memory that runs out, any other failure) is
// passed over and the items after it are listed; a thread's own end is not
// caught, it passes on out of the search.
TEST(AssetSearch, AnItemWhoseReadThrowsIsPassedOverAndTheOthersListed)
{
    testing_support::TempFolder root;
    writeFile(root / "items/a/config.txt", configText("<kuid:7:1>", "A"));
    writeFile(root / "items/b/config.txt", configText("<kuid:7:2>", "The item whose read throws"));
    writeFile(root / "items/c/config.txt", configText("<kuid:7:3>", "C"));
    writeFile(root / "items/d/config.txt", configText("<kuid:7:4>", "D"));
    const std::size_t throwing = std::filesystem::file_size(root / "items/b/config.txt");
    const testing_support::DisarmedAtExit disarm(tagFileReadFault());
    const struct {
        const char* what;
        void (*toss)();
    } throws[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"another std::exception", [] { throw std::length_error("no room"); }},
        {"something else", [] { throw 7; }},
    };
    for (const auto& t : throws) {
        SCOPED_TRACE(t.what);
        tagFileReadFault().arm([&](std::size_t size) {
            if (size == throwing)
                t.toss();
            return false;
        });
        AssetList list;
        EXPECT_NO_THROW(SearchFolderAssets(list, root.path(), "items"));
        std::string folders;
        for (unsigned i = 0; i < list.Count(); ++i)
            folders += std::string(i ? " " : "") + list.At(int(i))->folder;
        EXPECT_EQ(folders, "items/a items/c items/d");
    }
    tagFileReadFault().arm([&](std::size_t size) {
        if (size == throwing)
            throw Qor::ThreadExit{3};
        return false;
    });
    AssetList list;
    EXPECT_THROW(SearchFolderAssets(list, root.path(), "items"), Qor::ThreadExit);
}

TEST(AssetSearch, ListsOnlyFoldersOneLevelDeepUnderAFolderRoot)
{
    testing_support::TempFolder root;
    writeFile(root / "items/a/config.txt", configText("<kuid:1:1>", "A"));
    writeFile(root / "items/a/inner/config.txt", configText("<kuid:1:2>", "Inner"));
    writeFile(root / "items/config.txt", configText("<kuid:1:3>", "Loose"));
    writeFile(root / "items/notags/config.txt", "\r\n\r\n");
    // A text file without tags gives way to the binary one beside it.
    writeFile(root / "items/textless/config.txt", "\r\n");
    ASSERT_TRUE(assettest::writeChump(root / "items/textless/config.chump", KUID(1, 4), "Textless"));
    writeFile(root / "items/badchump/config.chump", "MKB$ not really");
    writeFile(root / "items/none/readme.txt", "no configuration\r\n");

    struct Case {
        std::string root, subfolder;
        std::size_t found;
    } cases[] = {
        {root.path(), "items", 2},
        {root.path(), "items/", 2},
        {root.path(), "ITEMS", 2}, // any case on disk
        {root.path(), "missing", 0},
        {root.path() + "missing/", "items", 0},
        // No trailing separator: the root names an archive.
        {root.path().substr(0, root.path().size() - 1), "items", 0},
        {"", "items", 0},
    };
    for (const Case& c : cases) {
        AssetList list;
        SearchFolderAssets(list, c.root, c.subfolder);
        EXPECT_EQ(list.Count(), c.found) << c.root << " + " << c.subfolder;
    }
}

// Folders whose names differ only in case are items of their own, each
// read from its own configuration.
TEST(AssetSearch, ListsFoldersThatDifferOnlyInCase)
{
    testing_support::TempFolder root;
    writeFile(root / "items/Item/config.txt", configText("<kuid:3:1>", "Upper"));
    writeFile(root / "items/item/config.txt", configText("<kuid:3:2>", "Lower"));
    AssetList list;
    SearchFolderAssets(list, root.path(), "items");
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list.At(0)->folder, "items/Item");
    EXPECT_EQ(list.At(0)->kuid, KUID(3, 1));
    EXPECT_STREQ(list.At(1)->folder, "items/item");
    EXPECT_EQ(list.At(1)->kuid, KUID(3, 2));
    EXPECT_STREQ(list.At(1)->username, "Lower");
}

TEST(AssetSearch, DropsDuplicateKUIDsAcrossSearchesUntilReset)
{
    testing_support::TempFolder root;
    writeFile(root / "one/a/config.txt", configText("<kuid:5:1>", "First"));
    writeFile(root / "one/b/config.txt", configText("<kuid:5:1>", "Same KUID"));
    writeFile(root / "one/c/config.txt", configText("<kuid2:5:1:3>", "Other version"));
    writeFile(root / "one/d/config.txt", configText("", "No KUID"));
    writeFile(root / "one/e/config.txt", configText("", "No KUID either"));
    writeFile(root / "two/a/config.txt", configText("<kuid:5:1>", "Found again"));

    AssetList list;
    SearchFolderAssets(list, root.path(), "one");
    SearchFolderAssets(list, root.path(), "two");
    SearchFolderAssets(list, root.path(), "one");
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_STREQ(list.At(0)->username, "First");
    EXPECT_STREQ(list.At(1)->username, "Other version");
    EXPECT_STREQ(list.At(2)->username, "No KUID");
    EXPECT_TRUE(list.At(2)->kuid.IsNull());
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);

    list.SetFilter("ignored");
    list.Reset();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_STREQ(list.Filter(), "");
    SearchFolderAssets(list, root.path(), "two");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list.At(0)->username, "Found again");
}

// Items are told apart by KUIDs written whole: a "kuid" cut short, or with
// a field that holds no number, is the null KUID, so it neither stands for
// nor hides the item whose KUID the parse would fill it out to.
TEST(AssetSearch, AKuidNotWrittenWholeHidesNoItem)
{
    testing_support::TempFolder root;
    writeFile(root / "items/a/config.txt", configText("<kuid:2:x>", "No content number"));
    writeFile(root / "items/b/config.txt", configText("<kuid:2:-1>", "Real"));
    writeFile(root / "items/c/config.txt", configText("<kuid:2:>", "Cut after the user"));
    writeFile(root / "items/d/config.txt", configText("<kuid:2:-1", "Cut before the bracket"));
    writeFile(root / "items/e/config.txt", configText("<kuid:2:-10>", "Other"));

    AssetList list;
    SearchFolderAssets(list, root.path(), "items");
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_STREQ(list.At(0)->username, "No content number");
    EXPECT_TRUE(list.At(0)->kuid.IsNull());
    EXPECT_STREQ(list.At(1)->username, "Real");
    EXPECT_EQ(list.At(1)->kuid, KUID(2, -1));
    EXPECT_STREQ(list.At(2)->username, "Other");
}

TEST(AssetSearch, ListKeepsRecordsInPlaceAndDropsDuplicatesPastManyRooms)
{
    AssetList list;
    const std::size_t n = 3 * AssetList::kGrowthStep + 5;
    for (int round = 0; round < 2; ++round) {
        const AssetInfo* first = nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            AssetInfo* record = list.Append(KUID::FromFields(9, int(i), 0));
            ASSERT_NE(record, nullptr) << i;
            EXPECT_STREQ(record->username, "");
            EXPECT_TRUE(record->config.IsNull());
            list.SetText(record->username, AssetInfo::kUsernameSize, std::to_string(i));
            if (i == 0)
                first = record;
            // Every KUID listed so far, early or late, is refused again.
            EXPECT_EQ(list.Append(KUID::FromFields(9, int(i / 2), 0)), nullptr);
        }
        EXPECT_NE(list.Append(kNullKUID), nullptr);
        EXPECT_EQ(list.Append(kNullKUID), nullptr);
        ASSERT_EQ(list.Count(), n + 1);
        EXPECT_EQ(list.At(0), first);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(list.At((long long)i)->kuid, KUID::FromFields(9, int(i), 0));
            EXPECT_EQ(list.At((long long)i)->username, std::to_string(i));
        }
        EXPECT_TRUE(list.Has(KUID::FromFields(9, int(n - 1), 0)));
        EXPECT_FALSE(list.Has(KUID::FromFields(9, int(n), 0)));
        EXPECT_FALSE(list.Has(KUID::FromFields(9, 0, 1)));
        list.Reset();
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_FALSE(list.Has(KUID::FromFields(9, 0, 0)));
    }
}

TEST(AssetSearch, RecordTextsAreCutToTheirFieldsAndOutliveTheListGrowing)
{
    // Texts longer than their fields, and enough of them to fill the
    // list's text store many times over, each read back whole to its cut.
    const auto text = [](char c, std::size_t n, int i) { return std::to_string(i) + std::string(n, c); };
    AssetList list;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            // Three roots in turn, a hundred records each.
            const AssetInfo* record = list.Append(KUID::FromFields(4, i, 0), {text('r', 300, i / 100), text('f', 300, i),
                                                                              text('u', 200, i), text('k', 100, i)});
            ASSERT_NE(record, nullptr);
        }
        ASSERT_EQ(list.Count(), 300u);
        for (int i = 0; i < 300; ++i) {
            const AssetInfo& record = *list.At(i);
            EXPECT_EQ(record.root, text('r', 300, i / 100).substr(0, 255)) << i;
            EXPECT_EQ(record.folder, text('f', 300, i).substr(0, 255)) << i;
            EXPECT_EQ(record.username, text('u', 200, i).substr(0, 127)) << i;
            EXPECT_EQ(record.kind, text('k', 100, i).substr(0, 63)) << i;
        }
        list.Reset();
    }
    // An empty text, and a cut that would split a character.
    const AssetInfo* record = list.Append(kNullKUID, {"", std::string(254, 'f') + "\xC3\xA9", "", "k"});
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->root, "");
    EXPECT_EQ(record->folder, std::string(254, 'f'));
    EXPECT_STREQ(record->username, "");
    EXPECT_STREQ(record->kind, "k");
}

TEST(AssetSearch, CutsTextsToTheirFieldsOnWholeCharacters)
{
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"abc", "abc"},
        {"abcdefgh", "abcdefg"},
        {"abcdef\xC3\xA9", "abcdef"},             // a two-byte character that would not fit
        {"abcde\xC3\xA9z", "abcde\xC3\xA9"},      // one that just fits
        {"abcde\xE2\x82\xAC", "abcde"},          // a three-byte one
        {"", ""},
    };
    for (const Case& c : cases) {
        char field[8];
        std::memset(field, '#', sizeof field);
        AssetInfo::SetText(field, c.text);
        EXPECT_EQ(std::string(field), c.expected) << c.text;
    }
}

} // namespace

namespace {

TEST(AssetSearch, SearchesThroughASubstitutionOfItsOwnAndLeavesOthersAlone)
{
    testing_support::TempFolder root;
    testing_support::TempFolder elsewhere;
    writeFile(root / "items/a/config.txt", configText("<kuid:3:1>", "Mine"));
    writeFile(elsewhere / "items/b/config.txt", configText("<kuid:3:2>", "Theirs"));
    const Qor::PString name(root.path().c_str());

    // The search's own substitution lasts only as long as the search.
    {
        AssetList list;
        SearchFolderAssets(list, root.path(), "items");
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_STREQ(list.At(0)->username, "Mine");
        EXPECT_TRUE(Qor::File::SubstExists(name).Failed());
    }

    // A substitution of the same name that someone else holds is neither
    // used nor removed: the search takes a substitution of its own.
    Qor::File::Subst(name, elsewhere.path().c_str(), true);
    AssetList list;
    SearchFolderAssets(list, root.path(), "items");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list.At(0)->username, "Mine");
    EXPECT_TRUE(Qor::File::SubstExists(name).Succeeded());
    Qor::File file;
    EXPECT_TRUE(file.Open(name, "items/b/config.txt", 0x10).Succeeded());
    file.Close();
    Qor::File::Subst(name, nullptr, false);
}

} // namespace
