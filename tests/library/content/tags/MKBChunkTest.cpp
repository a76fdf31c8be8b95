// The tag model: lookups that never answer null, the container tag's names
// and order, data blocks and what keeps them alive, and the deep copy.
#include "library/content/TagText.h"

#include "content/tags/MKBChunk.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TDBContainerTag.h"
#include "content/tags/TDBDataTag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dapplex;

namespace {

using tagtest::str;

Ref<MKBChunk> textTag(MKBChunk& factory, const char* text)
{
    // The block is copied with the terminating NUL, so "1" gives a two-byte text block; the new
    // tag is not added to the factory, and each caller adds it where it needs it.
    return factory.Create(kMKBText, MKBRawDataCore::CreateCopy(text, unsigned(std::strlen(text) + 1)));
}

// Observes its own destruction, to show what a reference keeps alive.
struct Watched : MKBChunk {
    explicit Watched(bool* gone) : gone(gone) {}
    ~Watched() override { *gone = true; }
    MKBDataType GetDataType() const override { return kMKBInt; }
    // Points at a flag owned by the test, which must outlive the chunk because the destructor
    // writes through it.
    bool* gone;
};

TEST(MKBChunk, LookupsThatFindNothingAnswerTheSharedEmptyChunk)
{
    Ref<MKBChunk> container = MakeRef<TDBContainerTag>();
    Ref<MKBChunk> data = container->Create(kMKBInt, nullptr);
    Ref<MKBChunk> empty = MKBChunk::GetEmptyChunk();

    // Each of the three kinds (a container, a data tag and the empty chunk itself) answers a
    // failed Find with the one shared empty chunk, so the check compares pointers.
    for (const Ref<MKBChunk>& chunk : {container, data, empty}) {
        Ref<MKBChunk> found = chunk->Find("anything");
        EXPECT_EQ(found.Get(), empty.Get());
        EXPECT_TRUE(MKBChunk::IsEmpty(found));
    }
    // A container with no children still is not empty; only a chunk of type kMKBEmpty counts as
    // empty.
    EXPECT_FALSE(MKBChunk::IsEmpty(container));
    EXPECT_TRUE(MKBChunk::IsEmpty(container->Create(kMKBEmpty, nullptr)));
    EXPECT_EQ(container->GetDataType(), kMKBContainer);
    EXPECT_EQ(container->GetDataPointer(), nullptr);
}

TEST(MKBChunk, ContainerStoresNamesInLowerCaseAndKeepsDuplicates)
{
    Ref<MKBChunk> c = MakeRef<TDBContainerTag>();
    Ref<MKBChunk> first = textTag(*c, "1");
    Ref<MKBChunk> second = textTag(*c, "2");
    // "Color" is stored as "color", so both entries carry the same lower-case name.
    c->Add("Color", first);
    c->Add("color", second);
    // A null child adds no entry, which is why the count stays at 2.
    c->Add("null", nullptr);

    ASSERT_EQ(c->Count(), 2u);
    EXPECT_EQ(str(c->GetName(0)), "color");
    EXPECT_EQ(str(c->GetName(1)), "color");
    // Find ignores case and, of two entries with one name, answers the first one added.
    EXPECT_EQ(c->Find("COLOR").Get(), first.Get());
    // FindExact compares against the stored lower-case name byte for byte, so "Color" matches
    // nothing and the empty chunk comes back.
    EXPECT_TRUE(MKBChunk::IsEmpty(c->FindExact("Color")));
    EXPECT_EQ(c->FindExact("color").Get(), first.Get());
}

TEST(MKBChunk, RemoveTakesOutOneEntryByIdentityAndFreesEmptiedBlocks)
{
    Ref<MKBChunk> c = MakeRef<TDBContainerTag>();
    Ref<MKBChunk> twice = textTag(*c, "x");
    c->Add("a", twice);
    c->Add("b", twice);
    // The same child sits under "a" and "b"; one Remove takes out only the first entry holding it.
    c->Remove(twice);
    ASSERT_EQ(c->Count(), 1u);
    EXPECT_EQ(str(c->GetName(0)), "b");
    // Removing a chunk that the container does not hold changes nothing.
    c->Remove(textTag(*c, "stranger"));
    EXPECT_EQ(c->Count(), 1u);
    c->Remove(twice);
    EXPECT_EQ(c->Count(), 0u);

    auto* tag = static_cast<TDBContainerTag*>(c.Get());
    Ref<MKBChunk> children[14];
    for (int i = 0; i < 14; ++i) {
        children[i] = textTag(*c, "v");
        c->Add("n", children[i]);
    }
    // With 14 entries the head block links to a second block, so 13 entries fit in the head and
    // the 14th spills over.
    EXPECT_NE(tag->Entries().Head()->next, tag->Entries().Head());
    // Removing the only entry of the second block frees that block, and the head links back to
    // itself.
    c->Remove(children[13]);
    EXPECT_EQ(tag->Entries().Head()->next, tag->Entries().Head());
    EXPECT_EQ(c->Count(), 13u);
}

TEST(MKBChunk, SortOrdersByNameBytes)
{
    Ref<MKBChunk> c = MakeRef<TDBContainerTag>();
    // "B" is stored as "b", so after the sort two "b" entries stand together.
    for (const char* name : {"b", "B", "a10", "a9", "a"})
        c->Add(name, textTag(*c, name));
    c->Sort();
    std::string order;
    for (unsigned i = 0; i < c->Count(); ++i)
        order += str(c->GetName(i)) + " ";
    // The order is by bytes, not by number: "a10" sorts before "a9" because '1' is below '9'.
    EXPECT_EQ(order, "a a10 a9 b b ");
}

TEST(MKBChunk, CreateMakesUnattachedTagsSharingTheBlock)
{
    Ref<MKBChunk> c = MakeRef<TDBContainerTag>();
    Ref<MKBRawDataCore> block = MKBRawDataCore::CreateCopy("hi", 3);
    Ref<MKBChunk> text = c->Create(kMKBText, block);
    // The tag reads the block's own bytes, so the size of 3 includes the NUL and no copy is made.
    EXPECT_EQ(text->GetDataPointer(), block->Data());
    EXPECT_EQ(text->GetDataSize(), 3u);
    // Asked for a container, Create makes a container even though a block is given.
    EXPECT_EQ(c->Create(kMKBContainer, block)->GetDataType(), kMKBContainer);
    EXPECT_EQ(c->Count(), 0u);
    // A data tag makes nothing and holds no children.
    EXPECT_EQ(text->Create(kMKBText, block).Get(), MKBChunk::GetEmptyChunk().Get());
    text->Add("child", c);
    EXPECT_EQ(text->Count(), 0u);
}

TEST(MKBRawDataCore, CopiesNeedBytesWhileViewsAndOwnedBlocksAreAlwaysMade)
{
    // CreateCopy answers null when there are no bytes to copy, whether the size is zero or the
    // source is null.
    EXPECT_FALSE(MKBRawDataCore::CreateCopy("x", 0));
    EXPECT_FALSE(MKBRawDataCore::CreateCopy(nullptr, 4));
    EXPECT_TRUE(MKBRawDataCore::CreateView(nullptr, 0, nullptr));
    EXPECT_TRUE(MKBRawDataCore::CreateOwned(nullptr, 0));
    EXPECT_EQ(MKBRawDataCore::CreateCopy("abc", 3)->Text(), "abc"); // no NUL stored
}

TEST(MKBRawDataCore, AViewKeepsItsTagAliveAfterTheTreeIsGone)
{
    bool gone = false;
    Ref<MKBRawDataCore> view;
    {
        Ref<MKBChunk> root = MakeRef<TDBContainerTag>();
        Ref<MKBChunk> leaf = MakeRef<Watched>(&gone);
        root->Add("leaf", leaf);
        // The view taken from the leaf holds a reference to it, so the leaf outlives both root and
        // leaf at the end of the scope.
        view = leaf->GetRawData();
    }
    EXPECT_FALSE(gone);
    // Dropping the view releases the last reference, and only then is the leaf destroyed.
    view.Reset();
    EXPECT_TRUE(gone);
}

TEST(MKBChunk, CopyTreeReplacesChildrenAndCopiesTheFirstOfEachName)
{
    TDBContainer source = tagtest::readTags("a 1\nb {\n c \"x\"\n}\n");
    // The second "a" holds bytes other than the first one's, so the copy can show which source
    // child was used.
    Ref<MKBChunk> secondSource = source.GetRoot()->Create(kMKBInt, MKBRawDataCore::CreateCopy("\x02\0\0\0", 4));
    source.GetRoot()->Add("a", secondSource);
    Ref<MKBChunk> dest = MakeRef<TDBContainerTag>();
    dest->Add("old", textTag(*dest, "gone"));
    // CopyTree first drops dest's own "old" child, so only the source's names remain.
    dest->CopyTree(source.GetChunk());

    TDBContainer copy(dest);
    EXPECT_EQ(tagtest::namesOf(copy), "a b a");
    EXPECT_EQ(copy.GetInt("a", 0), 1);
    EXPECT_EQ(dest->FindExact("a")->GetDataType(), kMKBInt);
    // Both copies of "a" are copies of the first source child.
    auto* tag = static_cast<TDBContainerTag*>(dest.Get());
    Ref<MKBChunk> secondA = tag->ChildAt(2);
    ASSERT_EQ(secondA->GetDataSize(), 4u);
    // The third child reads 1, the first source "a"'s value: every copy of a name is taken from
    // the first source child of that name.
    EXPECT_EQ(*static_cast<const std::int32_t*>(secondA->GetDataPointer()), 1);
    // The copy is deep: editing it leaves the source alone.
    TDBContainer b = copy.GetContainer("b");
    b.SetInt("c", 5);
    EXPECT_EQ(tagtest::str(source.GetContainer("b").GetString("c")), "x");
}

// Checks every lookup by position of `c` against what its entries alone
// give: the entry at each index, and for its name the child of the first
// entry bearing it (as a lookup by the name finds it).
void expectLookupsByPositionHold(const Ref<MKBChunk>& c, const std::string& when)
{
    const auto& tag = static_cast<const TDBContainerTag&>(*c);
    std::vector<const TDBContainerTag::Entry*> all;
    for (const TDBContainerTag::Entry& e : tag.Entries())
        all.push_back(&e);
    // Finds the earliest entry whose name is the same string node as entry i's and answers that
    // entry's child; this is what a lookup by name is expected to give.
    auto firstOf = [&all](std::size_t i) {
        std::size_t j = 0;
        while (all[j]->name.GetNode() != all[i]->name.GetNode())
            ++j;
        return all[j]->child.Get();
    };
    const TDBContainer handle(c);
    for (int pass = 0; pass < 2; ++pass) { // the second pass reads what the first left
        ASSERT_EQ(c->Count(), all.size()) << when;
        for (std::size_t i = 0; i < all.size(); ++i) {
            Qor::PString name;
            Ref<MKBChunk> first;
            // NamedAt gives the name at index i but the child of the first entry bearing that
            // name, which is not always the entry's own child.
            ASSERT_TRUE(handle.NamedAt(unsigned(i), name, first)) << when << " at " << i;
            EXPECT_EQ(name.GetNode(), all[i]->name.GetNode()) << when << " at " << i;
            EXPECT_EQ(first.Get(), firstOf(i)) << when << " at " << i;
            EXPECT_EQ(c->GetName(unsigned(i)).GetNode(), all[i]->name.GetNode()) << when << " at " << i;
            EXPECT_EQ(tag.ChildAt(unsigned(i)).Get(), all[i]->child.Get()) << when << " at " << i;
            const bool isContainer = firstOf(i)->GetDataType() == kMKBContainer;
            // GetContainerAt answers a handle over that first child only when it is a container,
            // and a handle over no chunk otherwise.
            EXPECT_EQ(handle.GetContainerAt(unsigned(i)).GetChunk().Get(), isContainer ? firstOf(i) : nullptr)
                << when << " at " << i;
        }
        Qor::PString name;
        Ref<MKBChunk> first;
        // One past the end, NamedAt answers false, GetContainerAt answers a null handle and
        // ChildAt answers nullptr.
        EXPECT_FALSE(handle.NamedAt(unsigned(all.size()), name, first)) << when;
        EXPECT_TRUE(handle.GetContainerAt(unsigned(all.size())).IsNull()) << when;
        EXPECT_EQ(tag.ChildAt(unsigned(all.size())), nullptr) << when;
        std::size_t visited = 0;
        // The walk goes in entry order and passes the first child of each name; returning true
        // lets it go on, so every entry is visited.
        c->ForEachNamed([&](const Qor::PString& each, const Ref<MKBChunk>& child) {
            EXPECT_EQ(each.GetNode(), all[visited]->name.GetNode()) << when << " visit " << visited;
            EXPECT_EQ(child.Get(), firstOf(visited)) << when << " visit " << visited;
            ++visited;
            return true;
        });
        EXPECT_EQ(visited, all.size()) << when;
    }
}

// Lists short enough to be walked and long enough to be looked up by
// position, with names repeated: every lookup by index, by name and by
// walk agrees with the entries through every kind of edit.
TEST(MKBChunk, LookupsByPositionFollowRepeatsAndEdits)
{
    for (const unsigned length : {5u, 26u, 27u, 60u}) {
        const std::string of = "length " + std::to_string(length);
        Ref<MKBChunk> c = MakeRef<TDBContainerTag>();
        std::vector<Ref<MKBChunk>> children;
        for (unsigned i = 0; i < length; ++i) {
            // Every third child a container; names repeat at different distances.
            Ref<MKBChunk> child = i % 3 == 0 ? c->Create(kMKBContainer, nullptr) : textTag(*c, "v");
            children.push_back(child);
            // Names repeat modulo length/3+2, except at indices with i%7==6, which use the index
            // itself; for length 5 the modulus is 3, giving n0 n1 n2 n0 n1.
            c->Add(Qor::PString(("n" + std::to_string(i % 7 == 6 ? i : i % (length / 3 + 2))).c_str()), child);
        }
        expectLookupsByPositionHold(c, of + " as built");
        c->Add("n0", textTag(*c, "late"));
        // children[1] now stands under a second name, so one child is held by two entries.
        c->Add("fresh", children[1]);
        expectLookupsByPositionHold(c, of + " after adds");
        c->Remove(children[0]); // the first "n0" goes: a later one becomes the first
        // The middle child is removed, so repeats are also changed inside the list and not only at
        // its ends.
        c->Remove(children[length / 2]);
        expectLookupsByPositionHold(c, of + " after removes");
        c->Sort();
        expectLookupsByPositionHold(c, of + " after sort");
        // This also visits children[0], which is already gone and so changes nothing, and removes
        // the other even-indexed children.
        for (unsigned i = 0; i < length; i += 2)
            c->Remove(children[i]);
        expectLookupsByPositionHold(c, of + " after half went");
    }
}

} // namespace
