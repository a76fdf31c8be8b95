// Link layers: what a link reaches of its target, which substitution it
// reports, how removing the target releases it, and links in a circle.
#include "Qor/Tarvik/files/File.h"
#include "SubstitutionTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using Qor::File;
using Qor::PString;
using testing_support::fileBytes;
using substitution_test::readThrough;
using substitution_test::ScopedSubst;
using substitution_test::writeDisk;
using substitution_test::writeThrough;
using testing_support::TempFolder;

namespace {

TEST(FileSubLink, ALinkReachesItsTargetBehindTheOwnLayers)
{
    TempFolder dir;
    writeDisk(dir / "a/both.txt", "a");
    writeDisk(dir / "b/both.txt", "b");
    writeDisk(dir / "b/only_b.txt", "only b");
    ScopedSubst b("link-b");
    b.Add(dir / "b/");
    ScopedSubst a("link-a");
    File::SubstLink(a.name, b.name);
    a.Add(dir / "a/", true);

    EXPECT_EQ(readThrough(a("both.txt")), "a");
    EXPECT_EQ(readThrough(a("only_b.txt")), "only b");

    // Existence through the link names the substitution that holds the file.
    PString holder = a.name;
    EXPECT_EQ(File::Exists(holder, "only_b.txt"), File::RES_OK);
    EXPECT_EQ(holder, b.name);
    holder = a.name;
    EXPECT_EQ(File::Exists(holder, "both.txt"), File::RES_OK);
    EXPECT_EQ(holder, a.name);
    EXPECT_EQ(File::Exists(holder, "none.txt"), File::RES_FILENOTFOUND);
    EXPECT_EQ(holder, a.name);

    // a's own layer is read-only: a write goes on through the link.
    ASSERT_TRUE(writeThrough(a("new.txt"), "written"));
    EXPECT_EQ(fileBytes(dir / "b/new.txt"), "written");

    File::Find find;
    int found = 0;
    for (bool more = find.Open("*.txt", a.name); more; more = find.Next())
        ++found;
    EXPECT_EQ(found, 3); // both.txt, only_b.txt, new.txt
}

TEST(FileSubLink, RemovingTheTargetReleasesTheLink)
{
    TempFolder dir;
    writeDisk(dir / "b/x.txt", "b");
    ScopedSubst a("release-a");
    {
        ScopedSubst b("release-b");
        b.Add(dir / "b/");
        File::SubstLink(a.name, b.name);
        EXPECT_EQ(readThrough(a("x.txt")), "b");
    }
    EXPECT_EQ(File::SubstExists(a.name), File::RES_OK);
    EXPECT_EQ(readThrough(a("x.txt")), "<none>");
    EXPECT_FALSE(writeThrough(a("y.txt"), "y"));

    // A new substitution of the old name is not the released target.
    ScopedSubst again("release-b");
    again.Add(dir / "b/");
    EXPECT_EQ(readThrough(a("x.txt")), "<none>");
}

TEST(FileSubLink, LinksInACircleEndTheWalk)
{
    TempFolder dir;
    ScopedSubst c("circle-c");
    ScopedSubst d("circle-d");
    c.Add(dir / "c/");
    File::SubstLink(c.name, c.name);
    File::SubstLink(d.name, c.name);
    File::SubstLink(c.name, d.name);

    EXPECT_EQ(readThrough(d("none.txt")), "<none>");
    EXPECT_EQ(File::Exists(d("none.txt").c_str()), File::RES_FILENOTFOUND);
    File::Find find;
    EXPECT_FALSE(find.Open("*", d.name));
    // The folder at the start of the circle still takes writes.
    EXPECT_TRUE(writeThrough(d("made.txt"), "m"));
    EXPECT_EQ(fileBytes(dir / "c/made.txt"), "m");
}

} // namespace
