// The tags a reader carves from slabs: they outlive the read and each other
// in any order, keep their bytes, and give the slabs' memory back when the
// last of them goes; and the reader's own bookkeeping of names per block,
// which must replace a tag only within its own block.
#include "library/content/TagText.h"

#include "content/tags/TDBDataTag.h"
#include "content/tags/TagSlab.h"

#include "Qor/Tarvik/memory/Alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dapplex;

namespace {

using tagtest::namesOf;
using tagtest::readTags;
using tagtest::str;

// Sizes from none to well inside a slab, and now and then one too large for
// a slab that comes from Qor::Alloc's large blocks on its own.
std::uint32_t sizeOf(std::size_t i)
{
    return i % 50 == 49 ? 2000 : std::uint32_t(i * 7 % 400);
}

TEST(TagSlab, TagsOutliveTheirMakerAndTheLastOneFreesTheSlabs)
{
    const std::uint64_t before = Qor::Alloc::GetStatistics().allocated;
    std::vector<Ref<TDBDataTag>> tags;
    {
        TagSlabs slabs(0);
        for (std::uint32_t i = 0; i < 500; ++i) {
            const std::uint32_t size = sizeOf(i);
            Ref<TDBDataTag> tag = TDBDataTag::WithBytes(kMKBRaw, size, &slabs);
            if (size)
                std::memset(tag->Bytes(), int(i & 0xFF), size);
            tags.push_back(std::move(tag));
        }
    }
    // Every other one first, then the rest from the back.
    for (std::size_t i = 0; i < tags.size(); i += 2)
        tags[i].Reset();
    for (std::size_t i = tags.size(); i-- > 0;) {
        if (!tags[i])
            continue;
        const std::uint32_t size = sizeOf(i);
        ASSERT_EQ(tags[i]->GetDataSize(), size);
        ASSERT_EQ(tags[i]->GetDataPointer() == nullptr, size == 0);
        for (std::uint32_t k = 0; k < size; ++k)
            ASSERT_EQ(static_cast<const unsigned char*>(tags[i]->GetDataPointer())[k], i & 0xFF);
        tags[i].Reset();
    }
    EXPECT_EQ(Qor::Alloc::GetStatistics().allocated, before);
}

// Trees read under kept slabs, as the asset list keeps them: once every tree
// is gone a recycle carves the next reads from the same slabs (no new large
// block), while a tree still out keeps its slab and its bytes through later
// reads, and frees it when it goes after the slabs' owner.
TEST(TagSlab, KeptSlabsAreCarvedAgainOnlyOnceTheirTreesAreGone)
{
    const auto text = [](int i) {
        return "kuid <kuid:4000:" + std::to_string(i) + ">\nusername \"Item " + std::to_string(i)
               + "\"\nmesh-table {\n default {\n  mesh \"item.im\"\n  auto-create " + std::to_string(i) + "\n }\n}\n";
    };
    TDBContainer still;
    {
        TagSlabs kept{TagSlabs::Keep{}};
        std::vector<TDBContainer> trees;
        const auto readAll = [&](int first) {
            const TagSlabs::Lend lend(kept);
            for (int i = first; i < first + 300; ++i)
                trees.push_back(readTags(text(i)));
        };
        readAll(0);
        trees.clear();
        kept.Recycle();
        const std::uint64_t large = Qor::Alloc::GetStatistics().large;
        readAll(1000);
        EXPECT_EQ(Qor::Alloc::GetStatistics().large, large);
        still = trees[150];
        trees.clear();
        kept.Recycle();
        readAll(2000);
        for (std::size_t i = 0; i < trees.size(); ++i)
            ASSERT_EQ(trees[i].GetContainer("mesh-table").GetContainer("default").GetInt("auto-create", 0), int(2000 + i));
    }
    EXPECT_EQ(still.GetKUID("kuid", kNullKUID), KUID(4000, 1150));
    EXPECT_EQ(still.GetContainer("mesh-table").GetContainer("default").GetInt("auto-create", 0), 1150);
#if !(defined(QOR_ALLOC_USE_MALLOC) && QOR_ALLOC_USE_MALLOC)
    // Its small blocks go to the free lists, which still count as held:
    // only the slab going back to the C heap lowers the count.
    const std::uint64_t withStill = Qor::Alloc::GetStatistics().allocated;
    still = TDBContainer();
    EXPECT_LT(Qor::Alloc::GetStatistics().allocated, withStill);
#endif
}

TEST(TagSlab, AContainerFromASlabLivesOnInAnotherTree)
{
    TDBContainer kept;
    {
        TDBContainer tags = readTags("a {\n b 1\n c \"two\"\n}\nd 4\n");
        kept = tags.GetContainer("a");
    }
    EXPECT_EQ(namesOf(kept), "b c");
    EXPECT_EQ(kept.GetInt("b", 0), 1);
    EXPECT_EQ(str(kept.GetString("c")), "two");
}

// A later tag of a name replaces the earlier one of its own block only: a
// block inside may use the name freely, and after it the outer block still
// knows that it holds the name.
TEST(TagSlab, ATagReplacesOnlyTheEarlierTagOfItsOwnBlock)
{
    const TDBContainer tags = readTags("x 1\nb {\n x 2\n c {\n  x 3\n }\n x 4\n}\ny 5\nx 6\nb 7\n");
    EXPECT_EQ(namesOf(tags), "y x b");
    EXPECT_EQ(tags.GetInt("x", 0), 6);
    EXPECT_EQ(tags.GetInt("b", 0), 7);

    const TDBContainer inner = readTags("b {\n x 2\n c {\n  x 3\n }\n x 4\n}\n").GetContainer("b");
    EXPECT_EQ(namesOf(inner), "c x");
    EXPECT_EQ(inner.GetInt("x", 0), 4);
    EXPECT_EQ(inner.GetContainer("c").GetInt("x", 0), 3);
}

} // namespace
