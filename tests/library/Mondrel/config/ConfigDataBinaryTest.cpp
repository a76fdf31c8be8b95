// The configuration tree's binary file: the smallest file byte for byte,
// round trips of every kind (plain and compressed), the files it refuses,
// and forged counts and nesting read as outside data.
#include "Qor/Mondrel/config/ConfigData.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Qor;
using testing_support::TempFolder;

namespace {

using testing_support::fileByteValues;
using testing_support::writeByteValues;

void Word(std::vector<std::uint8_t>& out, std::uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(w >> (8 * i)));
}

// The header, then a root record named "r" of kind 0 with `children`.
std::vector<std::uint8_t> Root(std::uint32_t children)
{
    std::vector<std::uint8_t> b = {0x43, 0x44, 0x01, 0x01};
    Word(b, 1);
    b.push_back('r');
    b.push_back(0);
    Word(b, children);
    return b;
}

void Tree(ConfigData& root)
{
    root.SetName(PString("root"));
    root << 3.5f;
    root(PString("int")) << -7;
    root(PString("text")) << PString("hello");
    root(PString("empty")) << PString("");
    ConfigData& block = root(PString("block"));
    block(PString("vector")) << Vector3(1, 2, 3);
    block(PString("rect")) << Rect(1, 2, 3, 4);
    const PString texts[] = {PString("a"), PString(""), PString("c")};
    block(PString("texts")).SetPStringArray(texts, 3);
    block(PString("none")).SetFloatArray(nullptr, 0);
    block.New(PString("deeper")).New() << 1;
    root.New(PString(""));
}

} // namespace

TEST(ConfigDataBinary, WritesTheSmallestFile)
{
    TempFolder dir;
    ConfigData root;
    ASSERT_TRUE(root.WriteBin((dir / "empty.cd").c_str()));
    EXPECT_EQ(fileByteValues(dir / "empty.cd"), std::vector<std::uint8_t>({0x43, 0x44, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ConfigData back(PString("old"));
    back << 5;
    ASSERT_TRUE(back.ReadBin((dir / "empty.cd").c_str()));
    EXPECT_TRUE(back.GetName().IsNull());
    EXPECT_EQ(back.GetDataType(), 0);
    EXPECT_EQ(back.GetChildCount(), 0);
}

TEST(ConfigDataBinary, RoundTripsByteForByte)
{
    TempFolder dir;
    ConfigData tree;
    Tree(tree);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::string first = dir / (compress ? "first.cdz" : "first.cd");
        const std::string second = dir / (compress ? "second.cdz" : "second.cd");
        ASSERT_TRUE(tree.WriteBin(first.c_str(), compress));
        ConfigData back;
        ASSERT_TRUE(back.ReadBin(first.c_str()));
        ASSERT_TRUE(back.WriteBin(second.c_str(), compress));
        EXPECT_EQ(fileByteValues(first), fileByteValues(second));
        // Empty names and text items come back null, so the checksum of the
        // original differs; one of what was read survives another trip.
        EXPECT_NE(back.Crc(), tree.Crc());
        ConfigData again;
        ASSERT_TRUE(again.ReadBin(second.c_str()));
        EXPECT_EQ(again.Crc(), back.Crc());
        const ConfigData& read = back;

        EXPECT_STREQ(static_cast<const char*>(back.GetName().Text()), "root");
        EXPECT_EQ(float(back), 3.5f);
        EXPECT_EQ(read(PString("empty")).GetDataType(), 3); // an empty text stays a text
        const ConfigData& block = read(PString("block"));
        EXPECT_EQ(static_cast<Rect>(block(PString("rect"))), Rect(1, 2, 3, 4));
        EXPECT_TRUE(block(PString("texts")).GetPStringArray()[1].IsNull()); // empty item comes back null
        EXPECT_EQ(block(PString("none")).GetDataType(), 5);
        EXPECT_EQ(block(PString("none")).GetArrayCount(), 0);
        ASSERT_EQ(read.GetChildCount(), 5);
        EXPECT_TRUE(read[4].GetName().IsNull()); // an empty name comes back nameless
    }
    // The compressed file really is another file.
    EXPECT_NE(fileByteValues(dir / "first.cd"), fileByteValues(dir / "first.cdz"));
}

TEST(ConfigDataBinary, RefusesOtherFilesAndKeepsTheNode)
{
    TempFolder dir;
    ConfigData node(PString("keep"));
    node << 9;
    node.New(PString("mine"));
    std::vector<std::uint8_t> wrongMagic = Root(0), wrongVersion = Root(0);
    wrongMagic[0] = 0x44;
    wrongMagic[1] = 0x43;
    wrongVersion[2] = 0x00;
    writeByteValues(dir / "magic.cd", wrongMagic);
    writeByteValues(dir / "version.cd", wrongVersion);
    writeByteValues(dir / "short.cd", {0x43, 0x44, 0x01});
    for (const char* name : {"magic.cd", "version.cd", "short.cd", "missing.cd"}) {
        EXPECT_FALSE(node.ReadBin((dir / name).c_str())) << name;
        EXPECT_EQ(int(node), 9) << name;
        EXPECT_EQ(node.GetName(), PString("keep"));
    }
    // A good file appends its children after the node's own.
    std::vector<std::uint8_t> good = Root(1);
    Word(good, 1);
    good.push_back('c');
    good.push_back(1);
    Word(good, 42);
    Word(good, 0);
    writeByteValues(dir / "good.cd", good);
    ASSERT_TRUE(node.ReadBin((dir / "good.cd").c_str()));
    EXPECT_EQ(node.GetName(), PString("r"));
    EXPECT_EQ(node.GetDataType(), 0);
    ASSERT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(int(node[1]), 42);
}

TEST(ConfigDataBinary, ReadsForgedFilesAsOutsideData)
{
    TempFolder dir;
    auto fails = [&](const std::vector<std::uint8_t>& bytes, int childrenKept) {
        writeByteValues(dir / "forged.cd", bytes);
        ConfigData node;
        EXPECT_FALSE(node.ReadBin((dir / "forged.cd").c_str()));
        EXPECT_EQ(node.GetChildCount(), childrenKept);
    };
    // A kind of 7.
    std::vector<std::uint8_t> kind = Root(1);
    Word(kind, 0);
    kind.push_back(7);
    fails(kind, 0);
    // A child count far beyond the file.
    fails(Root(0x7FFFFFFF), 0);
    fails(Root(0xFFFFFFFF), 0); // negative
    // An array count far beyond the file, and a value cut short after a
    // complete first child, which stays.
    std::vector<std::uint8_t> array = Root(2);
    Word(array, 0);
    array.push_back(0);
    Word(array, 0);
    Word(array, 0);
    array.push_back(4);
    Word(array, 0x10000000);
    fails(array, 1);
    std::vector<std::uint8_t> cut = Root(1);
    Word(cut, 0);
    cut.push_back(1);
    cut.push_back(0x11);
    cut.push_back(0x22);
    fails(cut, 0);
    // A nameless chain nested deeper than the limit.
    std::vector<std::uint8_t> deep = {0x43, 0x44, 0x01, 0x01};
    for (int i = 0; i <= ConfigData::kMaxDepth + 1; ++i) {
        Word(deep, 0);
        deep.push_back(0);
        Word(deep, 1);
    }
    Word(deep, 0);
    deep.push_back(0);
    Word(deep, 0);
    fails(deep, 0);
}

// A tree nested deeper than the reader goes is refused by the writer before
// a byte is written, so that nothing is written that cannot be read back: a
// file of that name keeps what it held. One at the limit round trips.
TEST(ConfigDataBinary, WritesOnlyTreesTheReaderTakes)
{
    TempFolder dir;
    const std::string path = dir / "deep.cd";
    writeByteValues(path, {'o', 'l', 'd'});
    for (const int levels : {ConfigData::kMaxDepth + 1, 5000, 100000}) {
        ConfigData root;
        ConfigData* node = &root;
        for (int i = 0; i < levels; ++i)
            node = &node->New();
        EXPECT_FALSE(root.WriteBin(path.c_str())) << levels << " levels";
        EXPECT_FALSE(root.WriteBin(path.c_str(), true)) << levels << " levels";
        EXPECT_EQ(fileByteValues(path), std::vector<std::uint8_t>({'o', 'l', 'd'})) << levels << " levels";
        File open;
        ASSERT_TRUE(open.Open((dir / "open.cd").c_str(), 0x101ul).Succeeded());
        EXPECT_FALSE(root.WriteBin(open)) << levels << " levels";
        EXPECT_EQ(open.Tell(), 0ul) << levels << " levels";
    }

    ConfigData shallow;
    ConfigData* node = &shallow;
    for (int i = 0; i < ConfigData::kMaxDepth; ++i)
        node = &node->New();
    ASSERT_TRUE(shallow.WriteBin(path.c_str()));
    EXPECT_EQ(fileByteValues(path).size(), 4u + 9u * (ConfigData::kMaxDepth + 1u));
    ConfigData back;
    EXPECT_TRUE(back.ReadBin(path.c_str()));
    EXPECT_EQ(back.Crc(), shallow.Crc());
}
