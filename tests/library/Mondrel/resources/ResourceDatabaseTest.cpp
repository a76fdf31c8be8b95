// Resource databases over temporary folders: the folder shadowing the
// archive, file names, parents (a diamond walked once, a refused cycle),
// RemoveParent, Remove, removing a type, and teardown that deletes what
// nobody holds and detaches what callers still hold.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qor;
using resource_kit::WriteFile;
using resource_kit::Status;

namespace {

// Returns "<missing>" when the file layer cannot open the name, so a test can tell an unresolved
// name from an empty file; otherwise it reads exactly f.Size() bytes into a string of that length.
std::string ReadThrough(const std::string& name)
{
    File f;
    if (f.Open(name.c_str(), File::ReadDetect).Failed())
        return "<missing>";
    std::string text(f.Size(), '\0');
    f.Read(text.data(), 1, (unsigned long)text.size());
    f.Close();
    return text;
}

} // namespace

// "a.tex" is written both to the archive and to the folder, while "b.tex" is written only to the
// archive.
TEST(ResourceDatabase, TheFolderShadowsTheArchive)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    resource_kit::WriteArchive(dir / "data/ui.qa", {{"a.tex", "archive"}, {"b.tex", "only archive"}});
    WriteFile(dir / "data/ui/a.tex", "folder");
    // Both spellings of the folder, with and without a trailing slash, must give the same file
    // names and the same contents.
    for (std::string path : {dir / "data", dir / "data/"}) {
        ResourceDatabase db("ui", path);
        EXPECT_EQ(db.GetFileName("a.tex"), "ui:a.tex");
        // The folder's copy of a.tex is read, not the archive's.
        EXPECT_EQ(ReadThrough(db.GetFileName("a.tex")), "folder");
        EXPECT_EQ(ReadThrough(db.GetFileName("b.tex")), "only archive");
        // A kNoCache Get of an archive-only name still makes a resource, and its status is Ready;
        // the reference it returns is released before the next round.
        Resource* b = db.Get("b.tex", ResourceDatabase::kNoCache);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetStatus(), Status::Ready);
        b->ReleaseReference();
    }
    // Gone with its database.
    EXPECT_EQ(ReadThrough("ui:a.tex"), "<missing>");

    // A nameless database built on the folder itself hands a full path back unchanged.
    ResourceNamelessDatabase nameless(dir / "data/ui/", "");
    EXPECT_EQ(nameless.GetFileName(dir / "data/ui/a.tex"), dir / "data/ui/a.tex");
}

TEST(ResourceDatabase, ParentsRefuseCyclesAndListADiamondOnce)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    // The four databases share one folder. Parents can be given by pointer or by name, and an
    // unknown name is refused.
    ResourceDatabase top("p-top", dir.path()), left("p-left", dir.path()), right("p-right", dir.path()),
        child("p-child", dir.path());
    EXPECT_TRUE(left.AddParent(&top));
    EXPECT_TRUE(right.AddParent("p-top"));
    EXPECT_TRUE(child.AddParent(&left));
    EXPECT_TRUE(child.AddParent(&right));
    EXPECT_FALSE(child.AddParent("p-nobody"));
    EXPECT_FALSE(top.AddParent(&child)); // child already has top as an ancestor
    // A database cannot be its own parent either.
    EXPECT_FALSE(top.AddParent(&top));
    std::vector<std::string> names;
    // Ancestors are listed depth first from the first parent: left, then its parent top, then
    // right. Top is reached again through right but is listed only once.
    child.GetParentResourceDatabases(names);
    EXPECT_EQ(names, (std::vector<std::string>{"p-left", "p-top", "p-right"}));
    // FindDatabase looks a database up by its name.
    EXPECT_EQ(ResourceDatabase::FindDatabase("p-right"), &right);
}

TEST(ResourceDatabase, RemoveParentDropsExactlyItsRedirects)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    // a.tex exists in both parents and b.tex only in "two", so lookup through the parents in the
    // order they were added gives a from one and b from two.
    WriteFile(dir / "one/a.tex", "1");
    WriteFile(dir / "two/a.tex", "2");
    WriteFile(dir / "two/b.tex", "2");
    ResourceDatabase one("one", dir.path()), two("two", dir.path()), child("kid", dir.path());
    child.AddParent(&one);
    child.AddParent(&two);
    Resource* a = child.Get("a.tex", ResourceDatabase::kNoCache);
    Resource* b = child.Get("b.tex", ResourceDatabase::kNoCache);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetOwner(), &one);
    EXPECT_EQ(b->GetOwner(), &two);
    // The child has no files of its own, so each resource it found left a redirect entry in its
    // table.
    EXPECT_EQ(child.GetEntryCount(), 2u); // two redirects
    a->ReleaseReference();
    b->ReleaseReference();
    // Only the redirect into "one" (a's) goes. The next Get of a.tex falls through to "two", and
    // its owner shows it came from there.
    child.RemoveParent(&one);
    EXPECT_EQ(child.GetEntryCount(), 1u);
    Resource* again = child.Get("a.tex", ResourceDatabase::kNoCache);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetOwner(), &two);
    again->ReleaseReference();
}

TEST(ResourceDatabase, RemoveTakesAnInactiveResourceOutOfTheBinFirst)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    WriteFile(dir / "rm/a.tex", "");
    ResourceDatabase db("rm", dir.path());
    Resource* a = db.Get("a.tex", ResourceDatabase::kNoCache);
    // Locking, unlocking, releasing and then dumping the unused resources makes a Inactive and
    // leaves it in the bin.
    ASSERT_EQ(a->Lock(&db), Resource::RES_OK);
    a->Unlock();
    a->ReleaseReference();
    db.DumpUnusedResourcesFromCache();
    EXPECT_EQ(a->GetStatus(), Status::Inactive);
    EXPECT_EQ(sys.cache->GetCount(), 1u);
    EXPECT_EQ(sys.rs->BinnedCount(), 1u);
    long resources = Resource::totalResources.load();
    // Remove has to take a out of the bin and out of every tally before deleting it, or the binned
    // count and bytes would stay above zero.
    db.Remove("a.tex");
    EXPECT_EQ(sys.cache->GetCount(), 0u);
    EXPECT_EQ(sys.rs->BinnedCount(), 0u);
    EXPECT_EQ(sys.rs->BinnedBytes(), 0u);
    EXPECT_EQ(sys.rs->LoadCompleteCount(), 0u);
    EXPECT_EQ(Resource::totalResources.load(), resources - 1);
    EXPECT_EQ(db.GetEntryCount(), 0u);
    // A name with no entry is allowed; the call only has to return.
    db.Remove("nothing");
}

TEST(ResourceDatabase, RemovingATypeLeavesCallersTheirReferences)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    WriteFile(dir / "ty/held.tex", "");
    WriteFile(dir / "ty/free.tex", "");
    ResourceDatabase db("ty", dir.path());
    Resource* held = db.Get("held.tex", ResourceDatabase::kNoCache);
    // free.tex is released at once, while held keeps the caller's reference.
    db.Get("free.tex", ResourceDatabase::kNoCache)->ReleaseReference();
    long resources = Resource::totalResources.load();
    // Removing the type deletes only the resource nobody holds (one fewer in total) and still
    // empties the table.
    db.Remove(&sys.tex);
    EXPECT_EQ(db.GetEntryCount(), 0u);
    EXPECT_EQ(Resource::totalResources.load(), resources - 1);
    // Still the caller's: detached, usable, deleted by the last release.
    EXPECT_EQ(held->GetOwner(), nullptr);
    EXPECT_EQ(held->GetReferenceCount(), 1);
    // The detached resource still locks, with a null database.
    EXPECT_EQ(held->Lock(nullptr), Resource::RES_OK);
    held->Unlock();
    EXPECT_TRUE(held->ReleaseReference());
    EXPECT_EQ(Resource::totalResources.load(), resources - 2);
    // Afterwards no resource keeps the type referenced.
    EXPECT_EQ(sys.tex.GetReferenceCount(), 0);
}

TEST(ResourceDatabase, TeardownLeavesNoEntryPointingIntoIt)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    WriteFile(dir / "base/a.tex", "");
    WriteFile(dir / "base/b.tex", "");
    long resources = Resource::totalResources.load();
    ResourceDatabase child("child", dir.path());
    Resource* held = nullptr;
    {
        ResourceDatabase base("base", dir.path());
        child.AddParent(&base);
        // a.tex is released at once and b.tex stays held; both are redirects in the child that
        // point into base.
        child.Get("a.tex", ResourceDatabase::kNoCache)->ReleaseReference();
        held = child.Get("b.tex", ResourceDatabase::kNoCache);
        EXPECT_EQ(child.Get("missing.tex"), nullptr); // a placeholder in the child
        EXPECT_EQ(base.Get("gone.tex"), nullptr);     // and one in the base
        // Three entries: the redirects for a and b and the placeholder for missing.tex. The
        // placeholder for gone.tex lives in base's own table.
        EXPECT_EQ(child.GetEntryCount(), 3u);
    }
    EXPECT_EQ(child.GetEntryCount(), 1u); // the child's own placeholder
    EXPECT_EQ(held->GetOwner(), nullptr);
    EXPECT_EQ(held->GetRedirCount(), 0u); // the redirect left the child's table and the target's list
    // a.tex, which nobody held, is no longer found. kNoPlaceholder keeps this miss from adding a
    // new entry.
    EXPECT_EQ(child.Get("a.tex", ResourceDatabase::kNoCache | ResourceDatabase::kNoPlaceholder), nullptr);
    held->ReleaseReference();
    // One resource more than at the start remains, matching the child's one remaining entry.
    EXPECT_EQ(Resource::totalResources.load(), resources + 1);
}

// Many names, a third of them removed in between: every name left is still
// found as the resource it was, with no second one made for it.
TEST(ResourceDatabase, NamesLeftAfterRemovalsAreStillFound)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    ResourceDatabase db("many", dir.path());
    constexpr int kNames = 600;
    std::vector<Resource*> made;
    for (int i = 0; i < kNames; ++i) {
        // The ".fly" names have no files behind them. Each resource made is remembered and its
        // reference released.
        made.push_back(db.Get("n" + std::to_string(i) + ".fly", ResourceDatabase::kNoCache));
        ASSERT_NE(made.back(), nullptr);
        made.back()->ReleaseReference();
    }
    // Every third name goes, starting with n0: 200 of the 600, which leaves the 400 checked next.
    for (int i = 0; i < kNames; i += 3)
        db.Remove("n" + std::to_string(i) + ".fly");
    EXPECT_EQ(db.GetEntryCount(), std::size_t(kNames - kNames / 3));
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "n" + std::to_string(i) + ".fly";
        if (i % 3 == 0) {
            // A removed name has no entry left.
            EXPECT_TRUE(db.Entries(name).empty()) << name;
            continue;
        }
        // kNoPlaceholder keeps a miss from adding an entry, so the final count would show a second
        // resource made for a name.
        Resource* r = db.Get(name, ResourceDatabase::kNoCache | ResourceDatabase::kNoPlaceholder);
        // Pointer equality proves that the name still leads to the resource first made for it.
        EXPECT_EQ(r, made[std::size_t(i)]) << name;
        if (r)
            r->ReleaseReference();
    }
    EXPECT_EQ(db.GetEntryCount(), std::size_t(kNames - kNames / 3));
}
