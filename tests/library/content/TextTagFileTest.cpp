// The text tag file: the classifier's cases, the writer's exact bytes on a
// golden file, Windows-1252 texts, quoting and escapes, and the bounds that
// keep a hostile file from exhausting the stack.
#include "TagText.h"

#include "content/tags/FlatDynamicArray.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace dapplex;

namespace {

using tagtest::namesOf;
using tagtest::readTags;
using tagtest::str;
using tagtest::writeTags;

// Reads the whole fixture as bytes; a file that cannot be opened gives an empty string, which
// WritesTheFixedBytes rejects with ASSERT_FALSE.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(DAPPLEX_TEST_SOURCE_DIR) + "/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Classifies the bytes that follow a tag name; for every kind except Container the stream must be
// left where it started, so only a block's opening may be consumed.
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

// The named tag must exist, because the result of Find is used without a check.
MKBDataType typeOf(const TDBContainer& c, const char* name)
{
    return c.GetChunk()->Find(name)->GetDataType();
}

// E.g. " 1.2.3" counts as Float, " 0x10", " +5" and " 1 }" as Text, and a lone " -" as Integer;
// blank lines before the next name, or a closing brace, count as Empty.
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
    // E.g. "list 1 2,,3" is stored as the text "1,2,3", "three 1.2.3" as 1.2f, a quoted or
    // mixed-case kuid as a KUID, a kuid2 as text, and 99999999999 as 2147483647.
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

    // The writer's output must match the golden file byte for byte and must survive a read and a
    // second write unchanged; an empty container writes nothing.
    const std::string golden = fixture("written.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(writeTags(c), golden);
    // What the writer wrote reads back into the same tags.
    EXPECT_EQ(writeTags(readTags(golden)), golden);
    EXPECT_EQ(writeTags(TDBContainer()), "");
}

TEST(TextTagFile, BracesInNamesAreWrittenAsUnderscores)
{
    TDBContainer c;
    c.SetEmpty("flag");
    c.SetInt("{a", 1);
    c.SetInt("b}c", 2);
    c.SetInt("after", 3);
    // The search shows the layout of a line: CR LF, then the name with its brace made an
    // underscore, then a tab.
    const std::string written = writeTags(c);
    EXPECT_NE(written.find("\r\n_a\t"), std::string::npos);
    EXPECT_EQ(namesOf(readTags(written)), "flag _a b_c after");
}

TEST(TextTagFile, FloatsThatPrintWithoutADotReadBackAsOtherKinds)
{
    // 2.0f is written without a dot, so it reads back as an int; 1e10f is written as "1e+010",
    // which the reader takes for text.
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
    // Without a byte order mark, byte E9 is read as Windows-1252 and stored as the UTF-8 bytes C3
    // A9; with the mark the bytes are kept as they are.
    TDBContainer plain = readTags("caf\xe9 \"caf\xe9\"\nu caf\xe9\n");
    EXPECT_EQ(str(plain.GetString("caf\xe9")), "caf\xc3\xa9");
    EXPECT_EQ(str(plain.GetString("u")), "caf\xc3\xa9");
    TDBContainer marked = readTags("\xEF\xBB\xBF" "caf\xe9 \"caf\xe9\"\n");
    EXPECT_EQ(str(marked.GetString("caf\xe9")), "caf\xe9");
    EXPECT_EQ(writeTags(plain).substr(5, 4), "caf_");
}

TEST(TextTagFile, ReadsNamesBlocksAndQuotes)
{
    // Names are lowercased, and a repeated name replaces the earlier tag and takes the later
    // place, hence "other name"; a quoted text may span lines, keeps braces and turns \n into a
    // newline, and a word after the closing quote becomes an empty tag.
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

    // A stray closing brace at the top ends the read, an unclosed block keeps what it read, and a
    // 600-character name is cut to 511 lowercase bytes.
    EXPECT_EQ(namesOf(readTags("a 1\n}\nb 2\n")), "a");
    EXPECT_EQ(namesOf(readTags("a {\n b 1\n")), "a");
    EXPECT_EQ(namesOf(readTags(std::string_view("a 1\n\0b 2", 8))), "a"); // a NUL where a name starts ends the file
    EXPECT_EQ(readTags("").Count(), 0u);
    EXPECT_EQ(str(readTags(std::string(600, 'N') + " 1").GetName(0)), std::string(511, 'n'));
}

TEST(TextTagFile, NestingStopsAtTheDepthBound)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "a {\n";
    deep += "leaf 1\n";
    // With 100000 nested blocks the reader keeps "first" and the chain of "a" up to the bound,
    // then drops the rest, including "after".
    TDBContainer c = readTags("first 1\n" + deep + "after 2\n");
    EXPECT_EQ(namesOf(c), "first a");
    unsigned levels = 0;
    for (TDBContainer level = c.GetContainer("a"); !level.IsNull(); level = level.GetContainer("a"))
        ++levels;
    EXPECT_EQ(levels, kTextTagMaxDepth + 1);
}

} // namespace
