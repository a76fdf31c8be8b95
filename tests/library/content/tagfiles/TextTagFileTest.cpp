// The text tag file: the classifier's cases, the writer's exact bytes on a
// golden file, Windows-1252 texts, quoting and escapes, and the bounds that
// keep a hostile file from exhausting the stack.
#include "library/content/TagText.h"

#include "content/tags/FlatDynamicArray.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

using namespace dapplex;

namespace {

using tagtest::namesOf;
using tagtest::readTags;
using tagtest::str;
using tagtest::writeTags;

std::string fixture(const char* name)
{
    const std::string folder = std::string(DAPPLEX_SOURCE_ROOT) + "/tests/library/content/tagfiles/fixtures/";
    return testing_support::fileBytes(folder + name);
}

TextValueKind kindOf(const std::string& afterName)
{
    Qor::DynamicBuffer memory(const_cast<char*>(afterName.data()), afterName.size(), true);
    TBuffer stream(&memory, false);
    const TextValueKind kind = ReadValueKind(stream);
    if (kind != TextValueKind::Container) {
        EXPECT_EQ(stream.Tell(), 0u) << afterName;
    }
    return kind;
}

MKBDataType typeOf(const TDBContainer& c, const char* name)
{
    return c.GetChunk()->Find(name)->GetDataType();
}

TEST(TextTagFile, ClassifiesValues)
{
    using K = TextValueKind;
    const struct {
        const char* value;
        K kind;
    } cases[] = {
        {" 5\r\n", K::Integer},     {" -5\n", K::Integer},       {" 5.", K::Float},
        {" .5  \n", K::Float},      {" 1 2\n", K::FloatList},    {" 1,2\n", K::FloatList},
        {" 1.2.3\n", K::Float},     {" 0x10\n", K::Text},        {" +5\n", K::Text},
        {" 12abc\n", K::Text},      {" <KUID:1:2>\n", K::Text},  {" \"5\"\n", K::Text},
        {" 1 }\n", K::Text},        {"\n", K::Empty},            {"   }", K::Empty},
        {"", K::Empty},             {"\r\n\r\n  next 1", K::Empty}, {" {\n", K::Container},
        {"\r\n\t\r\n {", K::Container}, {" -\n", K::Integer},    {" .\n", K::Float},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(c.value), c.kind) << '"' << c.value << '"';
}

TEST(TextTagFile, StoresEachKindInItsType)
{
    TDBContainer c = readTags("i -5\nf 5.\nlist 1 2,,3\nthree 1.2.3\nhex 0x10\nplus +5\n"
                              "k <Kuid:12:34>\nq \"<kuid:1:2>\"\nv2 <kuid2:1:2:3>\nalone\nquotes \"\"\nbig 99999999999\n");
    EXPECT_EQ(typeOf(c, "i"), kMKBInt);
    EXPECT_EQ(c.GetInt("i", 0), -5);
    EXPECT_EQ(typeOf(c, "f"), kMKBFloat);
    EXPECT_EQ(str(c.GetString("list")), "1,2,3");
    EXPECT_EQ(c.GetFloat("three", 0), 1.2f);
    EXPECT_EQ(typeOf(c, "hex"), kMKBText);
    EXPECT_EQ(str(c.GetString("plus")), "+5");
    EXPECT_EQ(typeOf(c, "k"), kMKBKUID);
    EXPECT_EQ(c.GetKUID("k", kNullKUID), KUID(12, 34));
    EXPECT_EQ(typeOf(c, "q"), kMKBKUID);
    EXPECT_EQ(typeOf(c, "v2"), kMKBText);
    EXPECT_EQ(str(c.GetString("v2")), "<kuid2:1:2:3>");
    EXPECT_EQ(typeOf(c, "alone"), kMKBEmpty);
    EXPECT_EQ(typeOf(c, "quotes"), kMKBText);
    EXPECT_EQ(c.GetChunk()->Find("quotes")->GetDataSize(), 0u);
    EXPECT_EQ(c.GetInt("big", 0), 2147483647);
}

TEST(TextTagFile, WritesTheFixedBytes)
{
    TDBContainer c;
    c.SetKUID("kuid", KUID(12, 34));
    c.SetString("name", "My skin");
    c.SetString("username", "a \"b\" c");
    c.SetInt("width", 3);
    c.SetFloat("scale", 0.5f);
    FlatDynamicArray<float> pos(16);
    pos.Append(1.0f);
    pos.Append(2.5f);
    c.SetFloatArray("pos", pos);
    c.SetEmpty("flag");
    c.SetString("blank", "");
    c.SetInt(std::string(56, 'a').c_str(), 1);
    c.SetInt(std::string(55, 'a').c_str(), 2);
    c.SetString("caf\xe9", "x");
    TDBContainer block, nested;
    block.SetInt("child", 1);
    nested.SetString("deep", "x");
    block.SetContainer("nested", nested);
    c.SetContainer("block", block);
    c.SetString("version2", "<kuid2:1:2:3>");
    c.SetString("lines", "line1\nline2");
    c.SetString("path", "C:\\dir");

    const std::string golden = fixture("written.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(writeTags(c), golden);
    // What the writer wrote reads back into the same tags.
    EXPECT_EQ(writeTags(readTags(golden)), golden);
    EXPECT_EQ(writeTags(TDBContainer()), "");
}

// A "{" inside a name is a byte of the name and is written so. One that
// begins a name would open a block of the bare tag before it, and a "}"
// would end the name and the block: both are written as "_", so that every
// tag reads back, in its place.
TEST(TextTagFile, BracesInNamesAreWrittenOnlyWhereTheyReadBackAsTheName)
{
    TDBContainer c;
    c.SetEmpty("flag");
    c.SetInt("{a", 1);
    c.SetEmpty("b}c");
    c.SetInt("d{e", 2);
    c.SetEmpty("f{");
    c.SetInt("{", 3);
    c.SetInt("after", 4);
    const std::string written = writeTags(c);
    EXPECT_NE(written.find("\r\n_a\t"), std::string::npos);
    EXPECT_NE(written.find("\r\nd{e\t"), std::string::npos);
    const TDBContainer back = readTags(written);
    EXPECT_EQ(namesOf(back), "flag _a b_c d{e f{ _ after");
    EXPECT_EQ(back.GetInt("d{e", 0), 2);
    EXPECT_EQ(writeTags(back), written);
}

TEST(TextTagFile, FloatsThatPrintWithoutADotReadBackAsOtherKinds)
{
    TDBContainer c;
    c.SetFloat("two", 2.0f);
    c.SetFloat("large", 1e10f);
    TDBContainer back = readTags(writeTags(c));
    EXPECT_EQ(typeOf(back, "two"), kMKBInt);
    EXPECT_EQ(typeOf(back, "large"), kMKBText);
    EXPECT_EQ(str(back.GetString("large")), "1e+010");
}

TEST(TextTagFile, TextsWithoutAByteOrderMarkAreWindows1252)
{
    TDBContainer plain = readTags("caf\xe9 \"caf\xe9\"\nu caf\xe9\n");
    EXPECT_EQ(str(plain.GetString("caf\xe9")), "caf\xc3\xa9");
    EXPECT_EQ(str(plain.GetString("u")), "caf\xc3\xa9");
    TDBContainer marked = readTags("\xEF\xBB\xBF" "caf\xe9 \"caf\xe9\"\n");
    EXPECT_EQ(str(marked.GetString("caf\xe9")), "caf\xe9");
    EXPECT_EQ(writeTags(plain).substr(5, 4), "caf_");
}

TEST(TextTagFile, ReadsNamesBlocksAndQuotes)
{
    TDBContainer c = readTags("Name 1\nother 3\nNAME 2\n"
                              "a {\n b 1 }\n"
                              "c\n\n{\n d \"x\" e\n}\n"
                              "q \"one\ntwo { } \\n three\"   tail\n"
                              "slash back\\slash\\\n");
    EXPECT_EQ(namesOf(c), "other name a c q tail slash");
    EXPECT_EQ(c.GetInt("name", 0), 2);
    EXPECT_EQ(str(c.GetContainer("a").GetString("b")), "1 "); // blanks end an unquoted text
    EXPECT_EQ(typeOf(c.GetContainer("a"), "b"), kMKBText);
    EXPECT_EQ(namesOf(c.GetContainer("c")), "d e");
    EXPECT_EQ(str(c.GetString("q")), "one\ntwo { } \n three");
    EXPECT_EQ(typeOf(c, "tail"), kMKBEmpty);
    EXPECT_EQ(str(c.GetString("slash")), "back\\slash\\");

    EXPECT_EQ(namesOf(readTags("a 1\n}\nb 2\n")), "a");
    EXPECT_EQ(namesOf(readTags("a {\n b 1\n")), "a");
    EXPECT_EQ(namesOf(readTags(std::string_view("a 1\n\0b 2", 8))), "a"); // a NUL where a name starts ends the file
    EXPECT_EQ(readTags("").Count(), 0u);
    EXPECT_EQ(str(readTags(std::string(600, 'N') + " 1").GetName(0)), std::string(511, 'n'));
}

// Blocks that repeat one order of names, and blocks that break it: each
// block holds its own tags, a name met twice in a block keeps the later tag
// last, and a name of a sibling block is not taken for one of this block.
TEST(TextTagFile, BlocksThatRepeatOrBreakAnOrderOfNames)
{
    TDBContainer c = readTags("b1 {\n x 1\n y 2\n z 3\n}\n"
                              "b2 {\n x 4\n y 5\n z 6\n}\n"
                              "b3 {\n x 7\n x 8\n z 9\n Y 10\n}\n"
                              "b4 {\n z 11\n y 12\n}\n"
                              "b5 {\n xylophone-of-many-letters 13\n xylophone-of-many-letterz 14\n}\n");
    EXPECT_EQ(namesOf(c), "b1 b2 b3 b4 b5");
    EXPECT_EQ(namesOf(c.GetContainer("b2")), "x y z");
    EXPECT_EQ(c.GetContainer("b2").GetInt("y", 0), 5);
    EXPECT_EQ(namesOf(c.GetContainer("b3")), "x z y");
    EXPECT_EQ(c.GetContainer("b3").GetInt("x", 0), 8);
    EXPECT_EQ(c.GetContainer("b3").GetInt("y", 0), 10);
    EXPECT_EQ(namesOf(c.GetContainer("b4")), "z y");
    EXPECT_EQ(c.GetContainer("b4").GetInt("x", -1), -1);
    EXPECT_EQ(namesOf(c.GetContainer("b5")), "xylophone-of-many-letters xylophone-of-many-letterz");
    EXPECT_EQ(c.GetContainer("b5").GetInt("xylophone-of-many-letterz", 0), 14);
}

// Many names given again, in reverse order and across the blocks of the
// entry list, around a nested block that uses them too, and an empty list
// that takes a tag out: each block holds the last tag of each name, in the
// order of those last tags, as the setters would have left it.
TEST(TextTagFile, NamesGivenAgainKeepTheirLastTagInItsPlace)
{
    std::string file;
    for (int i = 0; i < 40; ++i)
        file += "n" + std::to_string(i) + " " + std::to_string(i) + "\n";
    file += "box {\n";
    for (int i = 0; i < 20; ++i)
        file += "n" + std::to_string(i) + " 1\nn" + std::to_string(i) + " 2\n";
    file += "n5 ,\n}\n";
    for (int i = 39; i >= 20; --i)
        file += "n" + std::to_string(i) + " " + std::to_string(100 + i) + "\n";
    file += "n3 , ,\nn0 \"last\"\n";
    TDBContainer tags = readTags(file);
    std::string expected;
    for (int i = 1; i < 20; ++i)
        if (i != 3)
            expected += "n" + std::to_string(i) + " ";
    expected += "box";
    for (int i = 39; i >= 20; --i)
        expected += " n" + std::to_string(i);
    EXPECT_EQ(namesOf(tags), expected + " n0");
    EXPECT_EQ(tags.GetInt("n1", 0), 1);
    EXPECT_EQ(tags.GetInt("n25", 0), 125);
    EXPECT_EQ(str(tags.GetString("n0")), "last");
    const TDBContainer box = tags.GetContainer("box");
    EXPECT_EQ(box.Count(), 19u);
    EXPECT_FALSE(box.Has("n5"));
    EXPECT_EQ(box.GetInt("n19", 0), 2);
}

// Names given again thousands of times over, with values of every kind and
// size (a value of the kind and size it had, one of another, an empty list
// that takes the tag out), around a nested block that gives the same names:
// each block holds the last tag of each name, in the order of those last
// tags, as a file that gives each name once in that order does.
TEST(TextTagFile, NamesGivenAgainAndAgainKeepTheirLastTagInItsPlace)
{
    std::minstd_rand random(72);
    const auto value = [&random](unsigned kind) -> std::string {
        switch (kind % 7) {
        case 0: return std::to_string(random() % 1000);
        case 1: return std::to_string(random() % 100) + ".5";
        case 2: return "\"" + std::string(random() % 3, 'x') + "\"";
        case 3: return "<kuid:" + std::to_string(random() % 9) + ":7>";
        case 4: return "";
        case 5: return "1,2," + std::to_string(random() % 4);
        default: return ",";
        }
    };
    // A block of `lines` lines over `names` names, and the block that gives
    // each name once, as the reader should leave it.
    struct Block {
        std::string given, expected;
    };
    const auto block = [&](int lines, int names, const std::string& nested) {
        std::vector<std::pair<std::string, std::string>> last;
        std::string given;
        for (int i = 0; i < lines; ++i) {
            const std::string name = "n" + std::to_string(random() % unsigned(names));
            const bool box = !nested.empty() && i == lines / 2;
            const std::string line = box ? "box {\n" + nested + "}" : name + " " + value(unsigned(random()));
            given += line + "\n";
            const std::string key = box ? "box" : name;
            std::erase_if(last, [&key](const auto& entry) { return entry.first == key; });
            if (box || line != name + " ,")
                last.emplace_back(key, line);
        }
        std::string expected;
        for (const auto& entry : last)
            expected += entry.second + "\n";
        return Block{given, expected};
    };
    const Block inner = block(3000, 12, "");
    const Block outer = block(6000, 40, inner.given);
    // The nested block as given, its one "}" ending it, becomes the block
    // as it should read.
    std::string expected = outer.expected;
    const std::size_t box = expected.find("box {\n");
    ASSERT_NE(box, std::string::npos);
    expected.replace(box, expected.find('}', box) + 1 - box, "box {\n" + inner.expected + "}");
    EXPECT_EQ(writeTags(readTags(outer.given)), writeTags(readTags(expected)));
}

// A stream that tells a size (true or not) is read to its end all the same.
TEST(TextTagFile, ReadsTheWholeStreamWhateverSizeItTells)
{
    struct Telling : TBuffer {
        Telling(Qor::DynamicBuffer* buffer, std::uint64_t told) : TBuffer(buffer, false), told(told) {}
        std::uint64_t SizeHint() override { return told; }
        std::uint64_t told;
    };
    std::string file = "skip";
    for (int i = 0; i < 2000; ++i)
        file += "tag-" + std::to_string(i) + "\t" + std::to_string(i) + "\r\n";
    const std::uint64_t size = file.size();
    for (const std::uint64_t told : {std::uint64_t(0), std::uint64_t(4), size / 2, size, size + 1, size * 3,
                                     std::uint64_t(1) << 40}) {
        Qor::DynamicBuffer memory(file.data(), file.size(), true);
        Telling stream(&memory, told);
        stream.Seek(4, 0);
        TDBContainer c;
        EXPECT_TRUE(ReadTextTagFile(c, stream, false)) << told;
        EXPECT_EQ(c.Count(), 2000u) << told;
        EXPECT_EQ(c.GetInt("tag-1999", 0), 1999) << told;
        EXPECT_EQ(stream.Tell(), size) << told;
    }
}

// A name the reader keeps whole (511 bytes) is written; a longer one would
// read back cut, as another tag, and an empty one (which the binary form
// holds) as no tag at all: a container's " {" reads as a name whose block
// ends at the container's "}", losing every tag after it, and a value reads
// as a tag named by the value. The tree is refused and nothing is written,
// whether the name stands at the top or inside a block.
TEST(TextTagFile, ANameTheReaderCannotReadBackRefusesTheTree)
{
    const std::string longest(511, 'n'), tooLong(512, 'n');
    TDBContainer fits;
    fits.SetInt(longest.c_str(), 1);
    EXPECT_EQ(namesOf(readTags(writeTags(fits))), longest);

    for (const std::string& name : {tooLong, std::string()}) {
        TDBContainer value, container, inBlock, block, empty;
        value.SetInt("a", 1);
        value.SetString(name.c_str(), "a b");
        value.SetInt("z", 2);
        empty.SetInt("inner", 3);
        container.SetInt("a", 1);
        container.SetContainer(name.c_str(), empty);
        container.SetInt("z", 2);
        block.SetInt(name.c_str(), 2);
        inBlock.SetContainer("block", block);
        for (const TDBContainer* tree : {&value, &container, &inBlock}) {
            SCOPED_TRACE(name.size());
            ASSERT_EQ(str(tree == &inBlock ? block.GetName(0) : tree->GetName(1)), name);
            Qor::DynamicBuffer memory;
            TBuffer stream(&memory, false);
            EXPECT_FALSE(WriteTextTagFile(*tree, stream));
            EXPECT_EQ(memory.GetSize(), 0u);
        }
    }
}

// Whether the reader takes the whole of `file`, and the tree it reads.
bool readsWhole(const std::string& file, TDBContainer& tags)
{
    Qor::DynamicBuffer memory(const_cast<char*>(file.data()), file.size(), true);
    TBuffer stream(&memory, false);
    return ReadTextTagFile(tags, stream, false);
}

// Blanks behind a number or a list carry no value and are not held against
// its limit; a number or list longer than its limit is read in part. A
// "}" with nothing but blanks and line ends behind it ends a file alike,
// with its line end or without.
TEST(TextTagFile, OnlyWhatCarriesAValueCountsAgainstItsLimit)
{
    const std::string blanks(40, ' '), tabs(300, '\t');
    const struct {
        std::string file;
        bool whole;
    } cases[] = {
        {"width 12" + blanks + "\r\nnext 1\r\n", true},
        {"width 12.5" + tabs + "\r\nnext 1\r\n", true},
        {"width -12" + blanks, true},
        {"width 1 2,3" + tabs + "\r\nnext 1\r\n", true},
        {"width " + std::string(33, '1') + "\r\nnext 1\r\n", false},
        {"width 1" + std::string(40, '0') + "." + "\r\nnext 1\r\n", false},
        {"width " + std::string(257, '1') + " 1\r\nnext 1\r\n", false},
        {"box {\r\n\twidth 12" + blanks + "\r\n}\r\nnext 1\r\n", true},
        {"box {\r\n\twidth 12\r\n}\r\n", true},
        {"box {\r\n\twidth 12\r\n}", true},
        {"width 12\r\n}", true},
        {"width 12\r\n}\r\n", true},
        {"width 12\r\n}\t \r\n\r\n", true},
        {"width 12\r\n}\r\nnext 1\r\n", false},
    };
    for (const auto& c : cases) {
        TDBContainer tags;
        EXPECT_EQ(readsWhole(c.file, tags), c.whole) << c.file;
        if (c.whole) {
            EXPECT_NE(tags.Count(), 0u) << c.file;
        }
    }
    TDBContainer tags;
    ASSERT_TRUE(readsWhole("width 12" + blanks + "\r\nlist 1 2" + tabs + "\r\nf -1.5 \t\r\n", tags));
    EXPECT_EQ(tags.GetInt("width", 0), 12);
    EXPECT_EQ(str(tags.GetString("list")), "1,2");
    EXPECT_EQ(tags.GetFloat("f", 0), -1.5f);
}

TEST(TextTagFile, NestingStopsAtTheDepthBound)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "a {\n";
    deep += "leaf 1\n";
    TDBContainer c = readTags("first 1\n" + deep + "after 2\n");
    EXPECT_EQ(namesOf(c), "first a");
    unsigned levels = 0;
    for (TDBContainer level = c.GetContainer("a"); !level.IsNull(); level = level.GetContainer("a"))
        ++levels;
    EXPECT_EQ(levels, kTextTagMaxDepth + 1);
}

} // namespace
