// The binary tag file: the writer's bytes, a tree written and read back,
// headers that give no tree, damaged records read as far as they go, deep
// nesting, the oldest files' texts, and tag files by extension.
#include "library/content/BinaryTags.h"
#include "library/content/TagText.h"
#include "TempFolder.h"

#include "content/tagfiles/TDBBinarySoup.h"
#include "content/tagfiles/TDBDataChunk.h"
#include "content/values/KUID.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <vector>

using namespace dapplex;

namespace {

using bintest::bytesOf;
using bintest::file;
using bintest::record;
using bintest::u32;
using tagtest::namesOf;
using tagtest::str;

std::string intBytes(std::int32_t v)
{
    return u32(std::uint32_t(v));
}

TEST(TDBBinaryFile, WritesTheRecordsOfTheTree)
{
    TDBContainer tags;
    tags.SetInt("a", 7);
    TDBContainer inner;
    inner.SetString("t", "hi");
    tags.SetContainer("box", inner);
    tags.SetEmpty("e");

    const std::string body = record("a", kFileInt, intBytes(7)) + record("box", kFileContainer, record("t", kFileText, std::string("hi\0", 3))) + record("e", kFileEmpty, "");
    EXPECT_EQ(bintest::write(tags), file(body));
    // A handle without a tree writes a header and no body.
    EXPECT_EQ(bintest::write(TDBContainer()), "MKB$" + u32(1) + u32(0) + u32(0));
}

TEST(TDBBinaryFile, TreeRoundTripsAsViewsOfTheSameBytes)
{
    TDBContainer tags;
    tags.SetInt("count", -3);
    tags.SetFloat("scale", 1.5f);
    tags.SetString("username", "Blue Coach");
    tags.SetKUID("kuid", KUID::FromFields(12345, 678, 2));
    const unsigned char raw[] = {0, 1, 2, 255};
    tags.SetData("raw", MKBRawDataCore::CreateCopy(raw, sizeof raw));
    tags.SetEmpty("empty");
    TDBContainer inner;
    inner.SetInt("deep", 9);
    tags.SetContainer("inner", inner);

    const std::string written = bintest::write(tags);
    const TDBContainer back = bintest::read(written);
    ASSERT_NE(dynamic_cast<TDBBinarySoup*>(back.GetChunk().Get()), nullptr);
    EXPECT_EQ(namesOf(back), namesOf(tags));
    for (unsigned i = 0; i < tags.Count(); ++i) {
        const Qor::PString name = tags.GetName(i);
        const Ref<MKBChunk> was = tags.GetChunk()->Find(name);
        const Ref<MKBChunk> is = back.GetChunk()->Find(name);
        SCOPED_TRACE(str(name));
        if (was->GetDataType() == kMKBContainer) {
            EXPECT_NE(dynamic_cast<TDBBinarySoup*>(is.Get()), nullptr);
            continue;
        }
        ASSERT_NE(dynamic_cast<TDBDataChunk*>(is.Get()), nullptr);
        EXPECT_EQ(is->GetDataType(), was->GetDataType());
        EXPECT_EQ(bytesOf(is), bytesOf(was));
    }
    EXPECT_EQ(back.GetContainer("inner").GetInt("deep", 0), 9);
    EXPECT_EQ(back.GetKUID("kuid", KUID()), KUID::FromFields(12345, 678, 2));
    EXPECT_EQ(str(back.GetString("username")), "Blue Coach");
    // The tree of views writes the same file again.
    EXPECT_EQ(bintest::write(back), written);

    // A code above 7 is written with its bytes and reads back as an empty tag.
    TDBContainer odd;
    odd.GetRoot()->Add("odd", odd.GetRoot()->Create(9, MKBRawDataCore::CreateCopy("xyz", 3)));
    EXPECT_EQ(bintest::write(odd), file(record("odd", kFileEmpty, "xyz")));
    const Ref<MKBChunk> read = bintest::read(bintest::write(odd)).GetChunk()->Find("odd");
    EXPECT_EQ(read->GetDataType(), kMKBEmpty);
    EXPECT_EQ(read->GetDataPointer(), nullptr);
}

TEST(TDBBinaryFile, InvalidHeadersGiveTheEmptyRoot)
{
    const std::string body = record("a", kFileInt, intBytes(1));
    const std::string good = file(body);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", "MKB#" + good.substr(4)},
        {"body length 0", "MKB$" + u32(1) + u32(0) + u32(0) + body},
        {"negative body length", "MKB$" + u32(1) + u32(0) + u32(0x80000000u) + body},
        {"body shorter than its length", good.substr(0, good.size() - 1)},
        {"huge body length", "MKB$" + u32(1) + u32(0) + u32(0x7FFFFFFFu) + body},
        {"huge body length past a read-ahead", "MKB$" + u32(1) + u32(0) + u32(0x7FFFFFFFu) + std::string(100000, 'x')},
        {"version 2", file(body, 2)},
        {"header only", good.substr(0, 10)},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDBContainer root = bintest::read(c.bytes);
        EXPECT_EQ(root.GetChunk(), MKBChunk::GetEmptyChunk());
    }
    EXPECT_EQ(bintest::read(file(body, 0)).GetInt("a", 0), 1);
    EXPECT_EQ(bintest::read(good + "trailing").GetInt("a", 0), 1);
}

// A stream over bytes that notes the largest read asked of it.
class ReadSizeStream : public TStream {
public:
    explicit ReadSizeStream(std::string bytes) : bytes(std::move(bytes)) {}
    std::uint32_t Tell() override { return std::uint32_t(at) - Pending(); }
    bool IsOpen() override { return true; }
    std::uint32_t Read(void* out, std::uint32_t n) override
    {
        largest = std::max(largest, n);
        const std::size_t moved = std::min<std::size_t>(n, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, moved);
        at += moved;
        return std::uint32_t(moved);
    }
    std::uint32_t largest = 0;

private:
    std::string bytes;
    std::size_t at = 0;
};

TEST(TDBBinaryFile, AHugeBodyLengthTakesMemoryOnlyAsTheBytesArrive)
{
    // The body is read into memory that grows with what arrived; the reads
    // show how large it got.
    ReadSizeStream stream("MKB$" + u32(1) + u32(0) + u32(0x7FFFFFFFu) + std::string(100000, 'x'));
    const Ref<TDBBinaryFile> f = MakeRef<TDBBinaryFile>();
    f->Read(stream);
    EXPECT_EQ(f->GetRoot(), MKBChunk::GetEmptyChunk());
    EXPECT_LE(stream.largest, 2u * 100000u);
}

TEST(TDBBinaryFile, DamagedRecordsEndTheirContainerBehindWhatWasRead)
{
    const std::string good = record("a", kFileInt, intBytes(1)) + record("b", kFileInt, intBytes(2));
    const std::string tail = record("z", kFileInt, intBytes(9));
    struct Case {
        const char* what;
        std::string damage;
    } cases[] = {
        {"record shorter than its fixed fields", std::string("\x03\x00\x00\x00", 4)},
        {"rest too short for its name and type", u32(2) + std::string("\x05name\0", 6) + tail},
        {"rest reaching past the container", u32(1000) + std::string("\x02z\0\x01", 4) + intBytes(9)},
        {"huge rest", u32(0xFFFFFFFFu) + std::string("\x02z\0\x01", 4) + tail},
        {"rest of zero", u32(0) + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDBContainer root = bintest::read(file(good + c.damage));
        EXPECT_EQ(namesOf(root), "a b");
        EXPECT_EQ(root.GetInt("b", 0), 2);
        EXPECT_FALSE(root.Has("z"));
        EXPECT_EQ(bintest::write(root), file(good));
    }

    // A child longer than its parent: the child's rest reaches past the
    // container's payload (into the parent's following sibling).
    const std::string child = record("c", kFileInt, intBytes(5));
    std::string box = record("box", kFileContainer, child);
    box[4 + 1 + 4 + 1 + 0] = 40; // the child's rest
    const TDBContainer root = bintest::read(file(box + tail));
    EXPECT_EQ(namesOf(root), "box z");
    EXPECT_EQ(root.GetContainer("box").Count(), 0u);
    EXPECT_EQ(root.GetInt("z", 0), 9);
}

TEST(TDBBinaryFile, NamesNeverReachPastTheirField)
{
    // A name without its NUL reads as the bytes of its field; a name length
    // of 0 is the empty name.
    const std::string body = u32(2 + 4 + 4) + std::string("\x04" "abcd" "\x01", 6) + intBytes(4) + u32(2 + 4) + std::string("\x00\x01", 2) + intBytes(6);
    const TDBContainer root = bintest::read(file(body));
    EXPECT_EQ(namesOf(root), "abcd ");
    EXPECT_EQ(root.GetInt("abcd", 0), 4);
    EXPECT_EQ(root.GetName(1).Length(), 0u);
    EXPECT_EQ(root.GetInt("", 0), 6);
}

TEST(TDBBinaryFile, NestingIsFollowedToABoundedDepth)
{
    // Each level is a container holding the next; 5000 levels deep.
    std::string inner = record("leaf", kFileInt, intBytes(1));
    for (int i = 0; i < 5000; ++i)
        inner = record("n", kFileContainer, inner);
    const TDBContainer root = bintest::read(file(inner));
    unsigned levels = 0;
    Ref<MKBChunk> at = root.GetChunk();
    while (at->Count() > 0) {
        at = at->Find("n");
        ++levels;
    }
    EXPECT_EQ(at->GetDataType(), kMKBContainer);
    EXPECT_EQ(levels, kBinaryTagMaxDepth + 1);
    // Writing and copying end on such a tree. The binary form takes it (its
    // deepest container is empty); the text form refuses it, since the text
    // reader stops at a block that deep.
    const std::string again = bintest::write(root);
    EXPECT_EQ(bintest::write(bintest::read(again)), again);
    TDBContainer copy;
    copy.CopyFrom(root);
    EXPECT_EQ(bintest::write(copy), again);
    EXPECT_TRUE(tagtest::writeTags(copy).empty());
}

TEST(TDBBinaryFile, TextsOfTheOldestFilesAreTakenAsWindows1252)
{
    const std::string body = record("t", kFileText, std::string("caf\xE9\0", 5));
    const Ref<MKBChunk> old = bintest::read(file(body, 0)).GetChunk()->Find("t");
    EXPECT_EQ(old->GetDataType(), kMKBText);
    EXPECT_EQ(bytesOf(old), std::string("caf\xC3\xA9\0", 6));
    EXPECT_EQ(bytesOf(bintest::read(file(body, 1)).GetChunk()->Find("t")), std::string("caf\xE9\0", 5));
}

TEST(TDBBinaryFile, AlignedRawDataStartsAtA16ByteAddress)
{
    const std::string payload(40, '\x11');
    const Ref<MKBChunk> value = bintest::read(file(record("r", kFileAlignedRaw, payload))).GetChunk()->Find("r");
    EXPECT_EQ(value->GetDataType(), kMKBRaw);
    const auto address = reinterpret_cast<std::uintptr_t>(value->GetDataPointer());
    EXPECT_EQ(address % 16, 0u);
    EXPECT_GT(value->GetDataSize(), 40u - 16);
    EXPECT_LE(value->GetDataSize(), 40u);
    // Padding larger than the payload leaves no bytes.
    const Ref<MKBChunk> tiny = bintest::read(file(record("r", kFileAlignedRaw, "\x01"))).GetChunk()->Find("r");
    EXPECT_LE(tiny->GetDataSize(), 1u);
}

TEST(TDBBinaryFile, LoadAndSaveChooseTheBinaryFormByExtension)
{
    testing_support::TempFolder folder;
    TDBContainer tags;
    tags.SetString("username", "Coach");
    tags.SetKUID("kuid", KUID(1, 2));
    for (const char* name : {"config.chump", "pack.CDP"}) {
        SCOPED_TRACE(name);
        const std::string path = folder / name;
        ASSERT_TRUE(tags.Save(nullptr, path.c_str()));
        EXPECT_EQ(testing_support::fileBytes(path), bintest::write(tags));

        TDBContainer back;
        ASSERT_TRUE(back.Load(nullptr, path.c_str(), nullptr));
        EXPECT_EQ(str(back.GetString("username")), "Coach");
        EXPECT_EQ(back.GetKUID("kuid", KUID()), KUID(1, 2));
    }
    // A damaged file still loads, as a tree without tags.
    std::ofstream(folder / "bad.chump", std::ios::binary) << "MKB$";
    TDBContainer bad;
    EXPECT_TRUE(bad.Load(nullptr, (folder / "bad.chump").c_str(), nullptr));
    EXPECT_EQ(bad.Count(), 0u);
}

// A name's length byte counts its NUL, so 254 bytes is the longest name the
// form holds. A tree with a longer one, at the top, deeper down or added to
// a file's view, is refused whole rather than written without that tag, and
// the file on disk stays as it was.
TEST(TDBBinaryFile, ATreeWithANameTooLongForTheFormIsNotWritten)
{
    const std::string longest(254, 'n'), tooLong(255, 'n');
    TDBContainer fits;
    fits.SetInt(longest.c_str(), 1);
    const std::string written = bintest::write(fits);
    EXPECT_EQ(written, file(record(longest, kFileInt, intBytes(1))));
    EXPECT_EQ(bintest::read(written).GetInt(longest.c_str(), 0), 1);

    testing_support::TempFolder folder;
    const std::string path = folder / "config.chump";
    ASSERT_TRUE(fits.Save(nullptr, path.c_str()));
    TDBContainer loaded;
    ASSERT_TRUE(loaded.Load(nullptr, path.c_str(), nullptr));

    TDBContainer atTop, deeper, inner;
    atTop.SetInt("a", 1);
    atTop.SetString(tooLong.c_str(), "lost");
    inner.SetString(std::string(300, 'd').c_str(), "lost");
    deeper.SetContainer("box", inner);
    loaded.SetString(tooLong.c_str(), "lost");
    for (const TDBContainer* tree : {&atTop, &deeper, &loaded}) {
        SCOPED_TRACE(tree == &atTop ? "at the top" : tree == &deeper ? "in a container" : "added to a file's view");
        EXPECT_EQ(bintest::write(*tree), "");
        EXPECT_FALSE(tree->Save(nullptr, path.c_str()));
        EXPECT_EQ(testing_support::fileBytes(path), written);
    }
}

// The one-pass walk gives what asking each index for its name and child
// gives: the first child of each name, for a file view with repeats, an
// unnamed record, a removed record and added children, and for a container
// long enough to keep its names in a set.
TEST(TDBBinaryFile, WalkingByNameSeesWhatLookupsByIndexSee)
{
    const auto byIndex = [](const MKBChunk& chunk) {
        std::vector<std::tuple<std::string, MKBDataType, std::string>> out;
        for (unsigned i = 0; i < chunk.Count(); ++i) {
            const Qor::PString name = chunk.GetName(i);
            const Ref<MKBChunk> child = chunk.Find(name);
            out.emplace_back(str(name), child->GetDataType(), bytesOf(child));
        }
        return out;
    };
    const auto walked = [](const MKBChunk& chunk) {
        std::vector<std::tuple<std::string, MKBDataType, std::string>> out;
        chunk.ForEachNamed([&](const Qor::PString& name, const Ref<MKBChunk>& child) {
            out.emplace_back(str(name), child->GetDataType(), bytesOf(child));
            return true;
        });
        return out;
    };

    TDBContainer view = bintest::read(file(record("a", kFileInt, intBytes(1)) + record("b", kFileInt, intBytes(2))
                                           + record("a", kFileInt, intBytes(3)) + record("", kFileInt, intBytes(4))
                                           + record("c", kFileInt, intBytes(5)) + record("b", kFileInt, intBytes(6))));
    view.Remove("c");
    view.SetInt("d", 7);
    view.GetChunk()->Add("d", view.GetChunk()->Create(kMKBInt, MKBRawDataCore::CreateCopy("\x08\0\0\0", 4)));
    ASSERT_EQ(byIndex(*view.GetChunk()).size(), 7u);
    EXPECT_EQ(walked(*view.GetChunk()), byIndex(*view.GetChunk()));

    TDBContainer wide;
    for (int i = 0; i < 40; ++i)
        wide.GetRoot()->Add(Qor::PString(("n" + std::to_string(i % 15)).c_str()),
                            wide.GetRoot()->Create(kMKBInt, MKBRawDataCore::CreateCopy(intBytes(i).data(), 4)));
    EXPECT_EQ(walked(*wide.GetChunk()), byIndex(*wide.GetChunk()));
}

// Lookups by index (Count, GetName, NamedAt) read positions that the first
// of them makes; every edit of the file's tree is seen by the next of them,
// whether made through the view that made the positions, another view of
// the same container, or a view of another container of the file. Each
// gives what the walk by name gives, with repeats, an unnamed record, a
// removed record and added children, one of them bearing a record's name.
TEST(TDBBinaryFile, LookupsByIndexSeeEveryEditOfTheFile)
{
    using Tags = std::vector<std::tuple<std::string, MKBDataType, std::string>>;
    const auto byIndex = [](const TDBContainer& tags) {
        Tags out;
        Qor::PString name;
        Ref<MKBChunk> first;
        for (unsigned i = 0; tags.NamedAt(i, name, first); ++i) {
            EXPECT_EQ(tags.GetName(i), name);
            out.emplace_back(str(name), first->GetDataType(), bytesOf(first));
        }
        EXPECT_EQ(tags.Count(), out.size());
        EXPECT_EQ(str(tags.GetName(tags.Count())), "");
        return out;
    };
    const auto walked = [](const TDBContainer& tags) {
        Tags out;
        tags.GetChunk()->ForEachNamed([&](const Qor::PString& name, const Ref<MKBChunk>& child) {
            out.emplace_back(str(name), child->GetDataType(), bytesOf(child));
            return true;
        });
        return out;
    };
    const std::string box = record("a", kFileInt, intBytes(1)) + record("b", kFileInt, intBytes(2))
                          + record("a", kFileInt, intBytes(3)) + record("", kFileInt, intBytes(4))
                          + record("c", kFileContainer, record("x", kFileInt, intBytes(5)));
    TDBContainer root = bintest::read(file(record("box", kFileContainer, box) + record("z", kFileInt, intBytes(9))));
    TDBContainer seen = root.GetContainer("box"), edited = root.GetContainer("box");
    ASSERT_NE(seen.GetChunk(), edited.GetChunk());
    ASSERT_EQ(byIndex(seen).size(), 5u);
    EXPECT_EQ(byIndex(seen), walked(seen));
    EXPECT_EQ(seen.GetContainerAt(4).GetInt("x", 0), 5);

    const auto addInt = [](TDBContainer& tags, const char* name, std::int32_t v) {
        tags.GetChunk()->Add(name, tags.GetChunk()->Create(kMKBInt, MKBRawDataCore::CreateCopy(&v, 4)));
    };
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"a record removed through the view itself", [&] { seen.Remove("b"); }},
        {"a record removed through another view", [&] { edited.Remove("c"); }},
        {"a child added", [&] { edited.SetInt("d", 7); }},
        {"a child added under a record's name", [&] { addInt(edited, "a", 8); }},
        {"an added child removed", [&] { edited.Remove("d"); }},
        {"the first of a name removed", [&] { root.GetContainer("box").Remove("a"); }},
        {"another container edited", [&] { root.SetInt("y", 10); }},
        {"the last record removed", [&] { edited.Remove(""); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        edit();
        EXPECT_EQ(byIndex(seen), walked(seen));
        EXPECT_EQ(byIndex(edited), walked(seen));
    }
    EXPECT_EQ(byIndex(seen), (Tags{{"a", kMKBInt, intBytes(3)}, {"a", kMKBInt, intBytes(3)}}));
}

// The file a tree read by bintest::read is a view of.
Ref<TDBBinaryFile> fileOf(const TDBContainer& root)
{
    return Ref<TDBBinaryFile>(const_cast<TDBBinaryFile*>(dynamic_cast<const TDBBinarySoup&>(*root.GetChunk()).File()));
}

// What is nested into a loaded file's tree and holds that file (a view of
// it, a memory tree holding one, a tree copied from it, whose tags share
// its bytes) is kept as a copy of its own: in the file's overlay it would
// hold the file, and neither would go with the last handle. So is what
// holds the file nested into a memory tree that the file's tree holds. The
// nested tags read as they did when they were added; a tree that holds
// nothing of the file stays shared.
TEST(TDBBinaryFile, ATreeHoldingTheFileNestedIntoItLetsTheFileGo)
{
    const std::string bytes = file(record("x", kFileInt, intBytes(7)) + record("box", kFileContainer, record("y", kFileInt, intBytes(8))));
    struct Case {
        const char* how;
        int reads;
        // Nests into `one` under "inner", given `two`, a second handle on
        // the same file's root; answers what "inner" reads back.
        std::function<int(TDBContainer& one, TDBContainer& two)> nest;
    };
    const auto inner = [](const TDBContainer& one) { return one.GetContainer("inner"); };
    // A memory tree of one tag nested into `one` under "inner".
    const auto nestMemory = [](TDBContainer& one) {
        TDBContainer memory;
        memory.SetInt("z", 1);
        one.SetContainer("inner", memory);
        return memory;
    };
    const Case cases[] = {
        {"a root view", 8, [&](TDBContainer& one, TDBContainer& two) {
             one.SetContainer("inner", two);
             return inner(one).GetContainer("box").GetInt("y", 0);
         }},
        {"a child view", 8, [&](TDBContainer& one, TDBContainer& two) {
             TDBContainer box = two.GetContainer("box");
             one.SetContainer("inner", box);
             return inner(one).GetInt("y", 0);
         }},
        {"a value view", 7, [&](TDBContainer& one, TDBContainer& two) {
             one.GetChunk()->Add("inner", two.GetChunk()->Find("x"));
             return one.GetInt("inner", 0);
         }},
        {"a memory tree holding a view", 8, [&](TDBContainer& one, TDBContainer& two) {
             TDBContainer wrapper;
             TDBContainer box = two.GetContainer("box");
             wrapper.SetContainer("held", box);
             one.SetContainer("inner", wrapper);
             return inner(one).GetContainer("held").GetInt("y", 0);
         }},
        {"a copy of the tree", 8, [&](TDBContainer& one, TDBContainer& two) {
             TDBContainer copy;
             copy.CopyFrom(two);
             one.SetContainer("inner", copy);
             return inner(one).GetContainer("box").GetInt("y", 0);
         }},
        {"a copy of a copy", 78, [&](TDBContainer& one, TDBContainer& two) {
             TDBContainer first, second;
             first.CopyFrom(two);
             second.CopyFrom(first);
             first.Clear();
             one.SetContainer("inner", second);
             return inner(one).GetInt("x", 0) * 10 + inner(one).GetContainer("box").GetInt("y", 0);
         }},
        {"a memory tree of its own", 9, [&](TDBContainer& one, TDBContainer&) {
             TDBContainer own;
             own.SetInt("z", 1);
             one.SetContainer("inner", own);
             own.SetInt("z", 9);
             return inner(one).GetInt("z", 0);
         }},
        // Into a memory tree nested first, whose entry would hold the file
        // whose overlay holds the memory tree.
        {"a view of another container, into a memory tree", 8, [&](TDBContainer& one, TDBContainer&) {
             TDBContainer memory = nestMemory(one), box = one.GetContainer("box");
             memory.SetContainer("held", box);
             return inner(one).GetContainer("held").GetInt("y", 0);
         }},
        {"a value view, into a memory tree", 7, [&](TDBContainer& one, TDBContainer& two) {
             nestMemory(one).GetChunk()->Add("held", two.GetChunk()->Find("x"));
             return inner(one).GetInt("held", 0);
         }},
        {"a block shared with a value view, into a memory tree", 7, [&](TDBContainer& one, TDBContainer& two) {
             nestMemory(one).SetData("held", two.GetData("x"));
             const Ref<MKBRawDataCore> block = inner(one).GetData("held");
             std::int32_t v = 0;
             if (block && block->Size() == 4)
                 std::memcpy(&v, block->Data(), 4);
             return int(v);
         }},
        {"a view of a file holding a view of this one, into a memory tree", 8, [&](TDBContainer& one, TDBContainer& two) {
             TDBContainer memory = nestMemory(one), other = bintest::read(bytes);
             TDBContainer box = two.GetContainer("box");
             other.SetContainer("from-one", box);
             TDBContainer otherBox = other.GetContainer("box");
             memory.SetContainer("held", otherBox);
             return inner(one).GetContainer("held").GetInt("y", 0);
         }},
        {"a memory tree of its own, into a memory tree", 9, [&](TDBContainer& one, TDBContainer&) {
             TDBContainer memory = nestMemory(one), own;
             own.SetInt("y", 1);
             memory.SetContainer("held", own);
             own.SetInt("y", 9);
             return inner(one).GetContainer("held").GetInt("y", 0);
         }},
        // The root's tree holds the memory tree itself: nothing is nested.
        {"a view of the root, into a memory tree it holds", 1, [&](TDBContainer& one, TDBContainer& two) {
             nestMemory(one).SetContainer("held", two);
             return int(inner(one).Count());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Ref<TDBBinaryFile> held;
        {
            TDBContainer one = bintest::read(bytes);
            held = fileOf(one);
            TDBContainer two(held->GetRoot());
            EXPECT_EQ(c.nest(one, two), c.reads);
        }
        EXPECT_EQ(held->RefCount(), 1);
    }
}

// A view of one loaded file nested into another, then a view of the second
// into the first: the second nesting would close a ring through both
// overlays (though the view nested holds nothing of the other file below
// it), and is kept as a copy. Both files go with their last handles.
TEST(TDBBinaryFile, FilesNestedIntoEachOtherBothGo)
{
    const std::string bytes = file(record("box", kFileContainer, record("y", kFileInt, intBytes(8))));
    Ref<TDBBinaryFile> first, second;
    {
        TDBContainer a = bintest::read(bytes), b = bintest::read(bytes);
        first = fileOf(a);
        second = fileOf(b);
        TDBContainer bBox = b.GetContainer("box");
        a.SetContainer("from-b", bBox);
        TDBContainer aBox = a.GetContainer("box");
        b.SetContainer("from-a", aBox);
        EXPECT_EQ(b.GetContainer("from-a").GetInt("y", 0), 8);
    }
    EXPECT_EQ(first->RefCount(), 1);
    first.Reset();
    EXPECT_EQ(second->RefCount(), 1);
}

} // namespace
