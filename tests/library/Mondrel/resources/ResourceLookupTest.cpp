// The lookup chain over a small tree of databases: alternatives, variants,
// the text form, on-the-fly creation, placeholders keyed by the whole name,
// parent redirects, a diamond asked once, aliases, the bin's take-back,
// template definitions and Exists keeping the counts where they were.
#include "ResourceTestKit.h"
#include "TempFolder.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace Qor;
using resource_kit::WriteFile;
using resource_kit::Status;
// Shorthand for the flag passed to Get in most lookups here; the miss checks call Get without it,
// or with kNoPlaceholder, to show the default path.
constexpr int kNoCache = ResourceDatabase::kNoCache;

namespace {

// Four databases in a diamond: child has parents left then right, and both of those have top as
// their parent. Members are destroyed in reverse order, so the databases go before the folder and
// the system they were built on.
struct Tree {
    resource_kit::System sys;
    testing_support::TempFolder dir;
    std::unique_ptr<ResourceDatabase> top, left, right, child;

    Tree()
    {
        WriteFile(dir / "top/t.tex", "");
        WriteFile(dir / "top/shared.tex", "");
        WriteFile(dir / "left/l.tex", "");
        WriteFile(dir / "child/a.tex", "");
        WriteFile(dir / "child/b.tex", "");
        // v.tex exists both in the hi variant folder and in child itself, so the lookup below
        // shows which one is searched first.
        WriteFile(dir / "child/hi/v.tex", "");
        WriteFile(dir / "child/v.tex", "");
        // w.tex exists only in the lo variant folder and in child, so hi is passed over and lo is
        // tried before the plain folder.
        WriteFile(dir / "child/lo/w.tex", "");
        WriteFile(dir / "child/w.tex", "");
        // Only the .txt form exists on disk; a lookup of text.tex has to find it through the text
        // form.
        WriteFile(dir / "child/text.tex.txt", "");
        WriteFile(dir / "child/tpl.tex", "");
        // Two comment lines start with ';', and the target line ends in CRLF; the alias below
        // still resolves to t.tex.
        WriteFile(dir / "child/alias.txt", ";a comment\n;another\nt.tex\r\n");
        // The first line is empty, and CreateAliasResource gives nothing for this file even though
        // t.tex follows it.
        WriteFile(dir / "child/empty-alias.txt", "\nt.tex\n");
        // In UTF-16: a comment that does not convert, and a target line that
        // does not.
        const std::u16string lone = testing_support::kLoneSurrogate;
        // The unconvertible comment is skipped and the alias still reaches t.tex; in the broken
        // file, the bad target line makes CreateAliasResource fail rather than fall through to the
        // next line.
        WriteFile(dir / "child/wide-alias.txt", testing_support::utf16File(u";a " + lone + u"comment\r\nt.tex\r\n"));
        WriteFile(dir / "child/wide-broken-alias.txt",
                  testing_support::utf16File(u"t" + lone + u".tex\r\nt.tex\r\n"));
        top = std::make_unique<ResourceDatabase>("top", dir.path());
        left = std::make_unique<ResourceDatabase>("left", dir.path());
        right = std::make_unique<ResourceDatabase>("right", dir.path());
        child = std::make_unique<ResourceDatabase>("child", dir.path());
        // The order in which parents are added is the order in which they are asked; the ask count
        // of 4 below depends on it.
        left->AddParent(top.get());
        right->AddParent(top.get());
        child->AddParent(left.get());
        child->AddParent(right.get());
        // The variants are searched in the order added, so hi comes before lo.
        child->AddVariant("hi");
        child->AddVariant("lo");
    }
};

} // namespace

TEST(ResourceLookup, AlternativesAndPlaceholdersKeyedByTheWholeName)
{
    Tree t;
    // An empty name finds nothing and leaves no placeholder.
    EXPECT_EQ(t.child->Get(""), nullptr);
    EXPECT_EQ(t.child->GetEntryCount(), 0u);

    // Alternatives are split on ';' and tried left to right, stopping at the first one that
    // exists, so b.tex is never entered.
    Resource* a = t.child->Get("a.tex;b.tex", kNoCache);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "a.tex");
    EXPECT_TRUE(t.child->Entries("b.tex").empty()); // not looked up
    Resource* b = t.child->Get("nope.tex;b.tex", kNoCache);
    EXPECT_EQ(b->GetName(), "b.tex");

    std::size_t entries = t.child->GetEntryCount();
    // When no alternative exists, one Invalid placeholder is stored under the whole string
    // "x.tex;y.tex", not one per part. Asking again finds that placeholder and adds no entry.
    EXPECT_EQ(t.child->Get("x.tex;y.tex"), nullptr);
    EXPECT_EQ(t.child->GetEntryCount(), entries + 1);
    ASSERT_EQ(t.child->Entries("x.tex;y.tex").size(), 1u);
    EXPECT_EQ(t.child->Entries("x.tex;y.tex")[0]->GetStatus(), Status::Invalid);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.child->Get("x.tex;y.tex"), nullptr);
    EXPECT_EQ(t.child->GetEntryCount(), entries + 1);
    a->ReleaseReference();
    b->ReleaseReference();
}

TEST(ResourceLookup, AMissIsRememberedUnlessAskedNotTo)
{
    Tree t;
    // With kNoPlaceholder a miss leaves no entry; the plain Get that follows does leave one.
    EXPECT_EQ(t.child->Get("gone.tex", ResourceDatabase::kNoPlaceholder), nullptr);
    EXPECT_TRUE(t.child->Entries("gone.tex").empty());
    EXPECT_EQ(t.child->Get("gone.tex"), nullptr);
    ASSERT_EQ(t.child->Entries("gone.tex").size(), 1u);
    // Even a file that appears later is not looked at again.
    WriteFile(t.dir / "child/gone.tex", "");
    EXPECT_EQ(t.child->Get("gone.tex"), nullptr);
    EXPECT_FALSE(t.child->Exists("gone.tex"));
    EXPECT_EQ(t.child->Entries("gone.tex").size(), 1u);
}

TEST(ResourceLookup, VariantsTextFormAndOnTheFly)
{
    Tree t;
    Resource* v = t.child->Get("v.tex", kNoCache);
    EXPECT_EQ(v->GetLoadName(), "hi/v.tex");
    Resource* w = t.child->Get("w.tex", kNoCache);
    EXPECT_EQ(w->GetLoadName(), "lo/w.tex");
    Resource* text = t.child->Get("text.tex", kNoCache);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsTxt());
    EXPECT_EQ(text->GetType(), &t.sys.texTxt);
    EXPECT_EQ(text->GetName(), "text.tex");
    // Only tpl.tex is on disk; the resource keeps the marked name as both its name and its load
    // name.
    Resource* tpl = t.child->Get("tpl<red>.tex", kNoCache);
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(tpl->GetName(), "tpl<red>.tex");
    EXPECT_EQ(tpl->GetLoadName(), "tpl<red>.tex");
    // No file backs made.fly, yet it comes back Ready and owned by child.
    Resource* fly = t.child->Get("made.fly", kNoCache);
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->GetStatus(), Status::Ready);
    EXPECT_EQ(fly->GetOwner(), t.child.get());
    for (Resource* r : {v, w, text, tpl, fly})
        r->ReleaseReference();
    EXPECT_EQ(t.child->GetUniqueName("a", "b"), "a.b");
}

TEST(ResourceLookup, ParentsAnswerThroughRedirectsAndADiamondIsAskedOnce)
{
    Tree t;
    // shared.tex exists only in top, so child stores a redirect while the resource itself stays
    // owned by top.
    Resource* first = t.child->Get("shared.tex", kNoCache);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOwner(), t.top.get());
    ASSERT_EQ(t.child->Entries("shared.tex").size(), 1u);
    EXPECT_TRUE(t.child->Entries("shared.tex")[0]->IsRedir());
    // The second lookup goes through the same redirect and returns the same object with a second
    // reference; no new entry is added.
    Resource* second = t.child->Get("shared.tex", kNoCache);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_EQ(t.child->Entries("shared.tex").size(), 1u);
    first->ReleaseReference();
    second->ReleaseReference();

    // The ask type counts each database asked: child, left, top, then right. Top is reached
    // through both parents but asked only once.
    EXPECT_EQ(t.child->Get("other.ask"), nullptr);
    EXPECT_EQ(t.sys.ask.asks, 4); // child, left, top, right: top once
}

TEST(ResourceLookup, AliasesFollowToTheirTarget)
{
    Tree t;
    // The alias comes back holding only the caller's reference, which is released at once; the
    // lookup of its name still works afterwards.
    Resource* alias = t.child->CreateAliasResource("nick.tex", "alias.txt");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->GetReferenceCount(), 1); // the caller's
    EXPECT_TRUE(alias->IsAliased());
    EXPECT_EQ(alias->GetOwner(), t.child.get());
    alias->ReleaseReference();
    // The alias leads to t.tex, found in top through the parents. The count of 1 is this Get's
    // reference alone.
    Resource* target = t.child->Get("nick.tex", kNoCache);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetName(), "t.tex");
    EXPECT_EQ(target->GetReferenceCount(), 1);
    target->ReleaseReference();
    Resource* wide = t.child->CreateAliasResource("wide.tex", "wide-alias.txt");
    ASSERT_NE(wide, nullptr);
    wide->ReleaseReference();
    target = t.child->Get("wide.tex", kNoCache);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetName(), "t.tex");
    target->ReleaseReference();
    // The bad UTF-16 target line, the blank first line and the missing file each give nullptr.
    EXPECT_EQ(t.child->CreateAliasResource("broken.tex", "wide-broken-alias.txt"), nullptr);
    EXPECT_EQ(t.child->CreateAliasResource("blank.tex", "empty-alias.txt"), nullptr);
    EXPECT_EQ(t.child->CreateAliasResource("none.tex", "no-such-alias.txt"), nullptr);
}

TEST(ResourceLookup, ExistsAndTemplateDefinitionsKeepCountsBalanced)
{
    Tree t;
    for (int i = 0; i < 3; ++i) {
        // Each Exists takes back any reference it takes, so repeated calls leave both counts at
        // zero. For shared.tex the count is checked on top's entry, since child holds only a
        // redirect.
        EXPECT_TRUE(t.child->Exists("a.tex"));
        EXPECT_TRUE(t.child->Exists("shared.tex"));
    }
    EXPECT_EQ(t.child->Entries("a.tex")[0]->GetReferenceCount(), 0);
    EXPECT_EQ(t.top->Entries("shared.tex")[0]->GetReferenceCount(), 0);
    EXPECT_FALSE(t.child->Exists(""));

    // A redirect whose target turned Invalid.
    Resource* s = t.child->Get("l.tex", kNoCache);
    s->SetStatus(Status::Invalid);
    s->ReleaseReference();
    EXPECT_FALSE(t.child->Exists("l.tex"));
    EXPECT_EQ(s->GetReferenceCount(), 0);

    WriteFile(t.dir / "child/def.tex", "");
    // def.tex is written just before this lookup. Each Get of the template definition returns it
    // with exactly one reference, and releasing that reference brings the count to zero.
    Resource* def = t.child->Get("def<%a>.tex", kNoCache);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetReferenceCount(), 1); // the handle's to give back
    def->ReleaseReference();
    def = t.child->Get("def<%a>.tex", kNoCache);
    EXPECT_EQ(def->GetReferenceCount(), 1);
    def->ReleaseReference();
    EXPECT_EQ(def->GetReferenceCount(), 0);
}

TEST(ResourceLookup, TheBinGivesBackWithoutAFileAndDeletionDoesNotShadow)
{
    Tree t;
    Resource* a = t.child->Get("a.tex", kNoCache);
    // Locking loads the resource, and the last release leaves it Available. Only
    // DumpUnusedResourcesFromCache moves it to the bin as Inactive.
    a->Lock(t.child.get());
    a->Unlock();
    a->ReleaseReference();
    EXPECT_EQ(a->GetStatus(), Status::Available); // the last release changes nothing
    t.child->DumpUnusedResourcesFromCache();
    ASSERT_EQ(a->GetStatus(), Status::Inactive);
    std::filesystem::remove(t.dir / "child/a.tex");
    // With the file deleted, the lookup still gets the same object back from the bin, Loaded and
    // with one reference. Update then moves it on to Available.
    Resource* back = t.child->Get("a.tex", kNoCache);
    EXPECT_EQ(back, a);
    EXPECT_EQ(a->GetStatus(), Status::Loaded);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    t.sys.rs->Update(0.0);
    EXPECT_EQ(a->GetStatus(), Status::Available);

    // Held while the bin gave it up: a new resource of the name stands beside it.
    WriteFile(t.dir / "child/a.tex", "");
    // A resource marked Delete is not returned again: the next Get builds a second entry beside
    // it, and later lookups keep finding the new one.
    a->SetStatus(Status::Delete);
    Resource* fresh = t.child->Get("a.tex", kNoCache);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, a);
    EXPECT_EQ(t.child->Get("a.tex", kNoCache), fresh);
    EXPECT_EQ(t.child->Entries("a.tex").size(), 2u);
    long resources = Resource::totalResources.load();
    // Dropping the deleted resource's last reference destroys it and removes its entry, leaving
    // the fresh one as the only match.
    a->ReleaseReference(); // the last hold on the deleted one
    EXPECT_EQ(Resource::totalResources.load(), resources - 1);
    EXPECT_EQ(t.child->Entries("a.tex").size(), 1u);
    EXPECT_EQ(t.child->Get("a.tex", kNoCache), fresh); // found with the first entry gone
    // Three releases for the three Gets that returned fresh.
    fresh->ReleaseReference();
    fresh->ReleaseReference();
    fresh->ReleaseReference();
}

TEST(ResourceLookup, ThreadsShareADatabaseAndLoadEachResourceOnce)
{
    Tree t;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back("made" + std::to_string(i) + ".fly");
    std::vector<std::thread> threads;
    for (int k = 0; k < 6; ++k)
        threads.emplace_back([&t, &names, k] {
            for (int i = 0; i < 3000; ++i) {
                // Each thread starts at a different name, (i + k) % 10, so all ten names are
                // contended from the start. Afterwards each name must have one entry, one load and
                // no references left.
                Resource* r = t.child->Get(names[std::size_t(i + k) % names.size()], kNoCache);
                if (r->Lock(t.child.get()) == Resource::RES_OK)
                    r->Unlock();
                r->ReleaseReference();
            }
        });
    for (auto& th : threads)
        th.join();
    for (const std::string& n : names) {
        ASSERT_EQ(t.child->Entries(n).size(), 1u) << n;
        auto* r = static_cast<resource_kit::Counted*>(t.child->Entries(n)[0]);
        EXPECT_EQ(r->GetReferenceCount(), 0);
        EXPECT_EQ(r->loads, 1);
        EXPECT_EQ(r->GetStatus(), Status::Available);
    }
}
