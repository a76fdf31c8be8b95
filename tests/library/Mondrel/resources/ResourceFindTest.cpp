// Listing a database's files with a wildcard pattern: the folder and the
// archive together, the entry kept after the search ends, reopening, and
// the searches that give nothing.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include "Qor/Mondrel/resources/ResourceDatabaseFind.h"
#include "Qor/Tarvik/diagnostics/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Qor;

namespace {

struct ResourceFind : testing::Test {
    resource_kit::System sys;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> db;
    ResourceFind()
    {
        resource_kit::WriteFile(dir / "fd/a.tex", "a");
        resource_kit::WriteFile(dir / "fd/b.tex", "bb");
        resource_kit::WriteFile(dir / "fd/notes.txt", "n");
        resource_kit::WriteArchive(dir / "fd.qa", {{"c.tex", "ccc"}, {"a.tex", "packed"}});
        db = std::make_unique<ResourceDatabase>("fd", dir.path());
    }

    std::multiset<std::string> List(const char* pattern)
    {
        std::multiset<std::string> names;
        ResourceDatabase::Find find;
        if (find.Open(pattern, db.get())) {
            do
                names.insert(find.GetEntry().name);
            while (find.Next());
        }
        return names;
    }
};

class NoHandle : public ResourceDatabase {
public:
    using ResourceDatabase::ResourceDatabase;
    SearchHandle* GetSearchHandle() const override { return nullptr; }
};

} // namespace

TEST_F(ResourceFind, ListsTheFolderAndTheArchive)
{
    std::multiset<std::string> tex = List("*.tex");
    EXPECT_EQ(tex.count("b.tex"), 1u);
    EXPECT_EQ(tex.count("c.tex"), 1u);
    EXPECT_GE(tex.count("a.tex"), 1u); // as the file search lists a shadowed name
    EXPECT_EQ(tex.count("notes.txt"), 0u);
    EXPECT_EQ(List("notes.*"), (std::multiset<std::string>{"notes.txt"}));
    EXPECT_TRUE(List("*.none").empty());
    EXPECT_TRUE(List("sub*/*.tex").empty()); // wildcards before the last part
    // The search made no resources.
    EXPECT_EQ(db->GetEntryCount(), 0u);
}

TEST_F(ResourceFind, KeepsTheLastMatchAndReopens)
{
    ResourceDatabase::Find find;
    EXPECT_FALSE(find.Next());
    EXPECT_STREQ(find.GetEntry().name, "");
    EXPECT_EQ(find.GetEntry().size, 0u);

    ASSERT_TRUE(find.Open("b.*", db.get()));
    EXPECT_STREQ(find.GetEntry().name, "b.tex");
    EXPECT_FALSE(find.Next());
    EXPECT_TRUE(find.IsOpen());
    find.Close();
    EXPECT_FALSE(find.IsOpen());
    EXPECT_STREQ(find.GetEntry().name, "b.tex");

    ASSERT_TRUE(find.Open("notes.*", db.get()));
    ASSERT_TRUE(find.Open("c.*", db.get())); // the first search is closed
    EXPECT_STREQ(find.GetEntry().name, "c.tex");
}

TEST_F(ResourceFind, SearchesThatGiveNothing)
{
    ResourceDatabase::Find find;
    EXPECT_FALSE(find.Open("*.tex", nullptr));
    EXPECT_FALSE(find.IsOpen());
    NoHandle none("nohandle", dir.path());
    EXPECT_FALSE(find.Open("*.tex", &none));
    EXPECT_FALSE(find.Open("*.zzz", db.get()));
    EXPECT_FALSE(find.IsOpen());

    // A base handle finds nothing.
    ResourceDatabase::SearchHandle base;
    EXPECT_FALSE(base.Open("*", db.get()));
    EXPECT_FALSE(base.Next());
    EXPECT_EQ(base.GetEntry(), nullptr);
}

// A database without a substitution of its name: the file search throws,
// and the handle stays with the Find until it is closed.
TEST_F(ResourceFind, ADatabaseWithoutFilesThrows)
{
    class Bare : public ResourceDatabase {
    public:
        Bare() : ResourceDatabase(std::string("bare-no-files")) {}
    } bare;
    ResourceDatabase::Find find;
    try {
        find.Open("*.tex", &bare);
        ADD_FAILURE() << "no exception";
    } catch (const FileEx& e) {
        EXPECT_STREQ(e.Reason(), "Open() Subst not found");
    }
    EXPECT_TRUE(find.IsOpen());
    find.Close();
    EXPECT_FALSE(find.IsOpen());
}
