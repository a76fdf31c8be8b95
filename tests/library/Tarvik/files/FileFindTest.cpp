// Folder searches: wildcard patterns, the entry of each match and the rule
// on names that differ only in case: all of one folder are reported, and an
// earlier layer's hide those of later layers.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"
#include "SubstitutionTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using Qor::File;
using substitution_test::ScopedSubst;
using substitution_test::writeDisk;
using testing_support::TempFolder;

namespace {

std::vector<std::string> namesOf(const std::string& pattern)
{
    std::vector<std::string> names;
    File::Find find;
    for (bool more = find.Open(pattern.c_str()); more; more = find.Next())
        names.push_back(find.GetEntry().name);
    return names;
}

TEST(FileFind, MatchesTheLastComponentInListingOrder)
{
    TempFolder dir;
    for (const char* name : {"b.txt", "A.TXT", "c.cdp", "notes", "back\\slash"})
        std::ofstream(dir / name) << "12345";
    std::filesystem::create_directory(dir / "sub.txt");

    using Names = std::vector<std::string>;
    // A '\\' in a name is a separator to a pattern: no wildcard crosses it.
    EXPECT_EQ(namesOf(dir / "*"), (Names{"A.TXT", "b.txt", "c.cdp", "notes", "sub.txt"}));
    EXPECT_EQ(namesOf(dir / "*?"), (Names{"A.TXT", "b.txt", "c.cdp", "notes", "sub.txt"}));
    EXPECT_EQ(namesOf(dir / "*.txt"), (Names{"A.TXT", "b.txt", "sub.txt"}));
    EXPECT_EQ(namesOf(dir / "*.txt;*.cdp"), (Names{"A.TXT", "b.txt", "c.cdp", "sub.txt"}));
    EXPECT_EQ(namesOf(dir / "?.*"), (Names{"A.TXT", "b.txt", "c.cdp"}));
    EXPECT_EQ(namesOf(dir.path() + "NOTES"), (Names{"notes"}));
    EXPECT_EQ(namesOf(dir / "*.bmp"), Names{});
    EXPECT_EQ(namesOf(dir.path() + "*/x.txt"), Names{}); // wildcards only in the last component
}

TEST(FileFind, EntriesDescribeTheMatch)
{
    TempFolder dir;
    std::ofstream(dir / "five.bin") << "12345";
    std::ofstream(dir / ".hidden") << "";
    std::filesystem::create_directory(dir / "folder");

    File::Find find;
    ASSERT_TRUE(find.Open((dir / "*").c_str()));
    std::set<std::string> seen;
    do {
        const File::Entry& e = find.GetEntry();
        seen.insert(e.name);
        if (std::string(e.name) == "five.bin") {
            EXPECT_EQ(e.size, 5u);
            EXPECT_EQ(e.storedSize, 5u);
            EXPECT_FALSE(e.IsDir());
            EXPECT_GT(e.modified.Seconds(), 0);
        }
        EXPECT_EQ(e.IsDir(), std::string(e.name) == "folder");
        EXPECT_EQ(e.IsHidden(), std::string(e.name) == ".hidden");
    } while (find.Next());
    EXPECT_EQ(seen, (std::set<std::string>{".hidden", "five.bin", "folder"}));
    EXPECT_FALSE(find.Next());
}

// The entries of one folder whose names differ only in case are files and
// folders of their own here: each is reported. Through a substitution, a
// name an earlier layer reported hides its case variants in later layers.
TEST(FileFind, NamesThatDifferOnlyInCaseAreReportedOncePerLayer)
{
    TempFolder dir;
    std::ofstream(dir / "a.txt") << "lower";
    std::ofstream(dir / "A.txt") << "UPPER, first in listing order";
    std::ofstream(dir / "b.txt") << "";
    std::filesystem::create_directory(dir / "Item");
    std::filesystem::create_directory(dir / "item");

    using Names = std::vector<std::string>;
    EXPECT_EQ(namesOf(dir / "*.txt"), (Names{"A.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(namesOf(dir / "item"), (Names{"Item", "item"}));
    File::Find find;
    ASSERT_TRUE(find.Open((dir / "A.txt").c_str()));
    EXPECT_EQ(find.GetEntry().size, 29u);
    ASSERT_TRUE(find.Next());
    EXPECT_EQ(find.GetEntry().size, 5u);
    EXPECT_FALSE(find.Next());
    // After Close the reported names are forgotten.
    find.Close();
    EXPECT_TRUE(find.Open((dir / "a.TXT").c_str()));

    writeDisk(dir / "first/Item/x.txt", "");
    writeDisk(dir / "first/item/x.txt", "");
    writeDisk(dir / "second/ITEM/x.txt", "");
    writeDisk(dir / "second/other/x.txt", "");
    ScopedSubst layers("case-layers");
    layers.Add(dir / "first/");
    layers.Add(dir / "second/");
    find.Close();
    std::multiset<std::string> found;
    for (bool more = find.Open(layers("*").c_str()); more; more = find.Next())
        found.insert(find.GetEntry().name);
    EXPECT_EQ(found, (std::multiset<std::string>{"Item", "item", "other"}));
}

TEST(FileFind, EmptyMissingAndUnknownPlaces)
{
    TempFolder dir;
    EXPECT_EQ(namesOf(dir / "*.txt"), std::vector<std::string>{});
    EXPECT_EQ(namesOf(dir / "missing/*.txt"), std::vector<std::string>{});
    File::Find find;
    try {
        find.Open("*.txt", Qor::PString("nosuchsubst"));
        FAIL() << "no exception";
    } catch (const Qor::FileEx& e) {
        EXPECT_STREQ(e.Reason(), "Open() Subst not found");
    }
}

} // namespace
