// The views of a loaded binary tag file: exact lookups, and edits kept in
// the file's overlay (records removed, children added) seen by every view
// of the container and by the writer.
#include "library/content/BinaryTags.h"
#include "library/content/TagText.h"

#include "content/tagfiles/TDBBinarySoup.h"
#include "content/tagfiles/TDBDataChunk.h"
#include "content/tags/TDBContainerTag.h"

#include <gtest/gtest.h>

using namespace dapplex;

namespace {

using bintest::bytesOf;
using bintest::file;
using bintest::record;
using bintest::u32;
using tagtest::namesOf;
using tagtest::str;

// kuid 1, name "first", name "second", a box holding x 1.
std::string sample(std::uint32_t version = 1)
{
    return file(record("Kuid", kFileInt, u32(1)) + record("name", kFileText, std::string("first\0", 6)) + record("name", kFileText, std::string("second\0", 7)) +
                    record("box", kFileContainer, record("x", kFileInt, u32(1))) + record("e", kFileEmpty, ""),
                version);
}

TEST(TDBBinarySoup, LookupsCompareNamesExactly)
{
    const TDBContainer root = bintest::read(sample());
    const Ref<MKBChunk> soup = root.GetChunk();
    EXPECT_EQ(soup->Find("kuid"), MKBChunk::GetEmptyChunk());
    EXPECT_EQ(bytesOf(soup->Find("Kuid")), u32(1));
    EXPECT_EQ(soup->Find(Qor::PString()), MKBChunk::GetEmptyChunk());
    // Each lookup makes a new view of the same bytes.
    const Ref<MKBChunk> a = soup->Find("name"), b = soup->Find("name");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetDataPointer(), b->GetDataPointer());
    EXPECT_EQ(str(soup->GetName(4)), "e");
    EXPECT_EQ(soup->GetName(5).Length(), 0u);
    // A value read from the file cannot be changed in place.
    a->SetData(kMKBInt, MKBRawDataCore::CreateCopy("abcd", 4));
    EXPECT_EQ(a->GetDataType(), kMKBText);
}

TEST(TDBBinarySoup, RemovingARecordHidesItFromEveryView)
{
    const TDBContainer root = bintest::read(sample());
    const Ref<MKBChunk> soup = root.GetChunk();
    const Ref<MKBChunk> other = root.GetChunk()->Find("box")->Find("x");

    // Through another view of the same record than the one found.
    soup->Remove(soup->Find("name"));
    EXPECT_EQ(soup->Count(), 4u);
    EXPECT_EQ(str(root.GetString("name")), "second");
    soup->Remove(soup->Find("name"));
    EXPECT_EQ(soup->Find("name"), MKBChunk::GetEmptyChunk());
    EXPECT_EQ(namesOf(root), "Kuid box e");

    // A record of another container is not this container's to remove; the
    // empty tag and a whole container are.
    soup->Remove(other);
    EXPECT_EQ(soup->Find("box")->Count(), 1u);
    soup->Remove(soup->Find("e"));
    soup->Remove(soup->Find("box"));
    EXPECT_EQ(namesOf(root), "Kuid");
    EXPECT_EQ(bintest::write(root), file(record("Kuid", kFileInt, u32(1))));
}

TEST(TDBBinarySoup, AddedChildrenFollowTheRecords)
{
    const TDBContainer root = bintest::read(sample());
    const Ref<MKBChunk> soup = root.GetChunk();
    const Ref<MKBChunk> extra = soup->Create(kMKBInt, MKBRawDataCore::CreateCopy("\x05\0\0\0", 4));
    EXPECT_EQ(dynamic_cast<TDBBinarySoup*>(extra.Get()), nullptr);
    soup->Add("Extra", extra);
    soup->Add("Extra", extra); // the same child once
    const Ref<MKBChunk> later = soup->Create(kMKBContainer, nullptr);
    soup->Add("later", later);
    EXPECT_EQ(soup->Count(), 7u);
    EXPECT_EQ(str(soup->GetName(5)), "Extra");
    EXPECT_EQ(str(soup->GetName(6)), "later");
    EXPECT_EQ(soup->Find("Extra"), extra);
    // Another view of the same container sees the additions.
    EXPECT_EQ(root.GetChunk()->Count(), 7u);

    soup->Remove(extra);
    EXPECT_EQ(soup->Count(), 6u);
    EXPECT_EQ(str(soup->GetName(5)), "later");
    soup->Add("again", extra);
    EXPECT_EQ(str(soup->GetName(6)), "again");
    EXPECT_EQ(soup->Find("Extra"), MKBChunk::GetEmptyChunk());
    // Children of a nested view go to that container only.
    soup->Find("box")->Add("y", extra);
    EXPECT_EQ(soup->Find("box")->Count(), 2u);
    EXPECT_EQ(soup->Count(), 7u);
}

TEST(TDBBinarySoup, SettersThroughTheHandleReplaceWhatWasRead)
{
    // In the oldest files texts are converted copies: setting them still
    // replaces the record.
    for (std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        TDBContainer root = bintest::read(sample(version));
        root.SetString("name", "third");
        root.SetInt("Kuid", 2);
        EXPECT_EQ(namesOf(root), "name box e name Kuid");
        EXPECT_EQ(str(root.GetString("name")), "second");
        root.Remove("name");
        EXPECT_EQ(str(root.GetString("name")), "third");

        const TDBContainer back = bintest::read(bintest::write(root));
        EXPECT_EQ(namesOf(back), "box e name Kuid");
        EXPECT_EQ(back.GetInt("Kuid", 0), 2);
        EXPECT_EQ(str(back.GetString("name")), "third");
    }
}

TEST(TDBBinarySoup, TheFileLivesAsLongAsAnyView)
{
    Ref<MKBChunk> value;
    {
        const TDBContainer root = bintest::read(sample());
        root.GetChunk()->Add("kept", MakeRef<TDBContainerTag>());
        value = root.GetChunk()->Find("box")->Find("x");
    }
    EXPECT_EQ(bytesOf(value), u32(1));
    const Ref<MKBRawDataCore> data = value->GetRawData();
    value.Reset();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->Data()), data->Size()), u32(1));
}

} // namespace
