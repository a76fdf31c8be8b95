// Folder listings: one order on every machine, and the filters.
#include "host/FolderListing.h"
#include "host/ProgramFolder.h"

#include "TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Reduces a listing to its names, in listing order, so that whole listings compare as plain
// vectors.
std::vector<std::string> namesOf(const std::vector<host::FolderEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

// Names that are equal once folded keep the uppercase one first, so "A.txt" precedes "a.txt". The
// default listing leaves out names starting with a dot and the dangling link, but keeps the link
// to a file.
TEST(ListFolder, SortsWithoutCaseAndFilters)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Tree/Sub");
    fs::create_directories(root / "Tree/.git");
    for (const char* name : {"b.txt", "a.txt", "A.txt", "_x", ".hidden"})
        std::ofstream(root / "Tree/" + name) << "12345";
    // A link to a file is listed among the files and marked as a link, as the ListFiles checks
    // below show.
    fs::create_symlink(root / "Tree/b.txt", root / "Tree/link");
    fs::create_symlink(root / "Tree/gone", root / "Tree/dangling");

    using V = std::vector<std::string>;
    // "_" (0x5F) sorts before the folded letters (0x61...).
    EXPECT_EQ(namesOf(host::listFolder(root / "TREE/")), (V{"_x", "A.txt", "a.txt", "b.txt", "link", "Sub"}));
    // The folder is found in any case and with or without its trailing slash; ListFolders still
    // leaves out the hidden ".git".
    EXPECT_EQ(namesOf(host::listFolder(root / "tree", host::ListFolders)), (V{"Sub"}));
    EXPECT_EQ(namesOf(host::listFolder(root / "Tree/", host::ListAll | host::ListHidden)),
              (V{".git", ".hidden", "_x", "A.txt", "a.txt", "b.txt", "link", "Sub"}));

    // ListFiles holds "_x", "A.txt", "a.txt", "b.txt" and "link". So index 1 is "A.txt" with the
    // five bytes written to it, index 3 is the real "b.txt", and index 4 is the link to it.
    auto files = host::listFolder(root / "Tree/", host::ListFiles);
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[1].size, 5u);
    EXPECT_FALSE(files[1].isFolder);
    EXPECT_GT(files[1].modified, 1600000000);
    EXPECT_TRUE(files[4].isSymlink);
    EXPECT_FALSE(files[3].isSymlink);

    // A missing folder and a path naming a file both give an empty list, just as an empty folder
    // would.
    EXPECT_TRUE(host::listFolder(root / "Missing/").empty());
    EXPECT_TRUE(host::listFolder(root / "Tree/a.txt").empty());
}

// The listing that answers tells a folder it cannot read from an empty one,
// and why; the one that gives a list keeps giving an empty list for both.
TEST(ListFolder, TellsAFolderItCannotReadFromAnEmptyOne)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Empty");
    std::ofstream(root / "file.txt") << "1";

    const struct {
        std::string folder;
        bool armed;
        int cause;
    } cases[] = {
        {root / "Empty/", false, 0},
        {root / "Missing/", false, ENOENT},
        {root / "file.txt", false, ENOTDIR},
        {root / "Empty/", true, EACCES}, // as a folder without read permission
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + (c.armed ? " (unreadable)" : ""));
        // The armed fault point makes the listing fail. Its trigger sets errno to EACCES, which
        // the listing hands back as its cause.
        if (c.armed)
            host::folderListingFault().arm([](std::size_t) {
                errno = EACCES;
                return true;
            });
        // A stale entry shows that the answering listing empties the vector on success and on
        // failure alike.
        std::vector<host::FolderEntry> entries{host::FolderEntry{"stale"}};
        // Starting at -1 shows that the cause is written even on success, as 0.
        int cause = -1;
        EXPECT_EQ(host::listFolder(c.folder, entries, host::ListAll, &cause), c.cause == 0);
        EXPECT_EQ(cause, c.cause);
        EXPECT_TRUE(entries.empty());
        EXPECT_TRUE(host::listFolder(c.folder).empty());
        // The fault point stays armed across calls until it is disarmed, so each case disarms it
        // before the next case and before later tests.
        host::folderListingFault().disarm();
    }
}

// Names that agree in their first eight bytes, or differ there only in
// case or in length, keep the order of the folded names in full.
TEST(ListFolder, LongAndPrefixedNamesKeepTheFoldedOrder)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Tree");
    for (const char* name : {"Item10", "item1", "ITEM100", "Item2", "longprefixB", "LONGPREFIXa", "longprefix",
                             "longprefiX", "\xC3\xA9", "Z"})
        std::ofstream(root / "Tree/" + name) << "1";
    // Folded names compare in full. "item1" precedes "Item10" as its prefix, and "Item2" follows
    // "ITEM100" at the digit. "longprefiX" precedes "longprefix" because names equal when folded
    // fall back to their bytes, where 'X' (0x58) is below 'x' (0x78). The name made of bytes above
    // ASCII sorts after "Z".
    EXPECT_EQ(namesOf(host::listFolder(root / "Tree/")),
              (std::vector<std::string>{"item1", "Item10", "ITEM100", "Item2", "longprefiX", "longprefix", "LONGPREFIXa",
                                        "longprefixB", "Z", "\xC3\xA9"}));
}

TEST(ListFolder, KindsOnlyListsTheSameEntriesAsTheFullListing)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Tree/Sub");
    fs::create_directories(root / "Tree/.hiddenDir");
    for (const char* name : {"b.txt", "A.txt", ".hidden"})
        std::ofstream(root / "Tree/" + name) << "12345";
    fs::create_symlink(root / "Tree/b.txt", root / "Tree/fileLink");
    fs::create_symlink(root / "Tree/Sub", root / "Tree/folderLink");
    fs::create_symlink(root / "Tree/gone", root / "Tree/dangling");

    // Every filter mix, hidden entries included, must give the same entries and kinds with
    // ListKindsOnly as without it.
    for (unsigned flags : {unsigned(host::ListAll), unsigned(host::ListFiles), unsigned(host::ListFolders),
                           unsigned(host::ListAll | host::ListHidden)}) {
        const auto full = host::listFolder(root / "tree/", flags);
        const auto kinds = host::listFolder(root / "tree/", flags | host::ListKindsOnly);
        ASSERT_EQ(namesOf(kinds), namesOf(full)) << flags;
        for (std::size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(kinds[i].isFolder, full[i].isFolder) << full[i].name;
            EXPECT_EQ(kinds[i].isSymlink, full[i].isSymlink) << full[i].name;
        }
    }
    const auto all = host::listFolder(root / "Tree/", host::ListAll | host::ListKindsOnly);
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{"A.txt", "b.txt", "fileLink", "folderLink", "Sub"}));
    // "folderLink", at index 3, counts as a folder and as a link at once.
    EXPECT_TRUE(all[3].isFolder);
    EXPECT_TRUE(all[3].isSymlink);
}

// Without links a listing holds only what lies in the folder itself: no
// link to a file or a folder, inside it or outside, broken or not.
TEST(ListFolder, WithoutLinksLeavesEveryLinkOut)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Tree/Sub");
    fs::create_directories(root / "Outside/Folder");
    std::ofstream(root / "Outside/file.txt") << "theirs";
    std::ofstream(root / "Tree/own.txt") << "ours";
    fs::create_symlink(root / "Outside/file.txt", root / "Tree/readme.txt");
    fs::create_symlink(root / "Outside/Folder", root / "Tree/linked");
    fs::create_symlink(root / "Tree/own.txt", root / "Tree/.inner");
    fs::create_symlink(root / "Tree/Sub", root / "Tree/subLink");
    fs::create_symlink(root / "Tree/gone", root / "Tree/dangling");

    for (unsigned flags : {unsigned(host::ListAll), unsigned(host::ListAll | host::ListHidden),
                           unsigned(host::ListAll | host::ListHidden | host::ListKindsOnly)}) {
        // ListNoLinks drops every link, even the hidden ".inner" that ListHidden would otherwise
        // bring in, leaving only the real file and the real folder.
        EXPECT_EQ(namesOf(host::listFolder(root / "tree/", flags | host::ListNoLinks)),
                  (std::vector<std::string>{"own.txt", "Sub"}))
            << flags;
        // ListAll includes the ListFolders bit, so clearing that bit leaves the files alone, here
        // just "own.txt".
        EXPECT_EQ(namesOf(host::listFolder(root / "tree/", (flags & ~unsigned(host::ListFolders)) | host::ListNoLinks)),
                  (std::vector<std::string>{"own.txt"}))
            << flags;
    }
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessOverridden)
{
    std::string folder = host::programFolder();
    // The program folder ends in a slash and holds this test's own executable.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "test_platform_host"));

    host::overrideProgramFolder("/somewhere/else");
    // An override given without its slash gets one added.
    EXPECT_EQ(host::programFolder(), "/somewhere/else/");
    // An empty override goes back to the executable's own folder.
    host::overrideProgramFolder("");
    EXPECT_EQ(host::programFolder(), folder);
}

} // namespace
