// The block text reader: entries with their values, comments, blocks on
// their own lines and on the entry's line, skipped and nested blocks,
// quoted strings, braces inside comments and inside quoted strings, number
// forms, the bounded line buffer, and copies.
#include "Qor/Mondrel/files/BlockReader.h"

#include "TempFolder.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using namespace Qor;
using testing_support::TempFolder;

namespace {

// A file holding the text, open for reading, and a reader over it.
struct Text {
    TempFolder dir;
    File file;
    std::unique_ptr<BlockReader> reader;

    explicit Text(const std::string& text)
    {
        const std::string path = dir / "blocks.txt";
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_TRUE(file.Open(path.c_str(), File::ReadDetect).Succeeded());
        reader = std::make_unique<BlockReader>(file);
    }
};

std::string Next(BlockReader& r)
{
    PString name;
    return r.Next(name) ? std::string(name.Text()) : std::string("<end>");
}

// The names of a level, each entered block's names in braces after its
// entry's, or every block skipped.
std::string Walk(BlockReader& r, bool enter)
{
    std::string out;
    PString name;
    while (r.Next(name)) {
        out += name.Text();
        if (enter) {
            if (BlockReader* block = r.Begin()) {
                out += "{" + Walk(*block, true) + "}";
                r.End();
            }
        }
        out += " ";
    }
    return out;
}

} // namespace

TEST(BlockReader, ReadsEntriesAndTheirNumbers)
{
    Text t("speed 5 7\r\n   // a comment line\n\nmass 2.5 -1e3 0x10 010 12,5 x\nflags 0 0x10 true\n");
    BlockReader& r = *t.reader;
    EXPECT_EQ(Next(r), "speed");
    int i = 0;
    EXPECT_TRUE(r.ReadInt(i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(r.ReadInt(i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(r.ReadInt(i));
    EXPECT_EQ(i, 7);

    EXPECT_EQ(Next(r), "mass");
    float f = 0;
    EXPECT_TRUE(r.ReadFloat(f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(r.ReadFloat(f));
    EXPECT_EQ(f, -1000.0f);
    int numbers[4] = {};
    EXPECT_EQ(r.ReadIntv(numbers, 4), 3); // 12,5 gives 12; x is no number
    EXPECT_EQ(numbers[0], 16);
    EXPECT_EQ(numbers[1], 8);
    EXPECT_EQ(numbers[2], 12);

    EXPECT_EQ(Next(r), "flags");
    bool b = true;
    EXPECT_TRUE(r.ReadBool(b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(r.ReadBool(b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(r.ReadBool(b)); // the word true is not a number
    EXPECT_EQ(Next(r), "<end>");
}

TEST(BlockReader, ReadsStrings)
{
    Text t("name \"a b\" plain tail\nopen \"no close\nlast\n");
    BlockReader& r = *t.reader;
    EXPECT_EQ(Next(r), "name");
    PString s;
    EXPECT_TRUE(r.ReadString(s));
    EXPECT_STREQ(s.Text(), "a b");
    char small[4];
    EXPECT_TRUE(r.ReadString(small, sizeof small));
    EXPECT_STREQ(small, "pla");
    EXPECT_FALSE(r.ReadString(nullptr, 4));
    EXPECT_FALSE(r.ReadString(small, 0));
    PString both[3];
    EXPECT_EQ(r.ReadStringv(both, 3), 1);
    EXPECT_STREQ(both[0].Text(), "tail");
    EXPECT_EQ(Next(r), "open");
    EXPECT_FALSE(r.ReadString(s));
    EXPECT_EQ(Next(r), "last");
    // After the entry's name at the end of the file no value is left, and
    // the name is not handed over again.
    EXPECT_FALSE(r.ReadString(s));
}

TEST(BlockReader, EntersBlocksAndContinuesAfterThem)
{
    const std::string text = "outer 1\n{\n  inner 2\n  other 3\n}\nafter 4\n";
    {
        Text t(text);
        BlockReader& r = *t.reader;
        EXPECT_EQ(Next(r), "outer");
        BlockReader* block = r.Begin();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(r.Begin(), nullptr); // one block open at a time
        EXPECT_EQ(Next(r), "<end>");   // the parent waits
        EXPECT_EQ(Next(*block), "inner");
        int v = 0;
        EXPECT_TRUE(block->ReadInt(v));
        EXPECT_EQ(v, 2);
        EXPECT_EQ(Next(*block), "other");
        EXPECT_EQ(Next(*block), "<end>");
        EXPECT_TRUE(r.End());
        EXPECT_EQ(Next(r), "after");
    }
    {
        // Not entered: the block is skipped whole.
        Text t(text);
        EXPECT_EQ(Next(*t.reader), "outer");
        EXPECT_EQ(Next(*t.reader), "after");
    }
    {
        // Entered and left at once: End skips what was not read.
        Text t(text);
        EXPECT_EQ(Next(*t.reader), "outer");
        ASSERT_NE(t.reader->Begin(), nullptr);
        EXPECT_TRUE(t.reader->End());
        EXPECT_EQ(Next(*t.reader), "after");
    }
}

TEST(BlockReader, HandlesBlocksOnTheEntryLineAndNestedBraces)
{
    Text t("a {\n  b 1 {\n    c {\n d\n }\n    e\n  }\n  f\n}\ng\nh\n{ x\n  y\n}\ni 9\nj }\nk\n");
    BlockReader& r = *t.reader;
    EXPECT_EQ(Next(r), "a");
    BlockReader* a = r.Begin(); // begins on the entry's line: no line read
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Next(*a), "b");
    EXPECT_EQ(Next(*a), "f"); // b's block, with its inner braces, skipped
    EXPECT_EQ(Next(*a), "<end>");
    EXPECT_TRUE(r.End());
    EXPECT_EQ(Next(r), "g");
    EXPECT_EQ(r.Begin(), nullptr); // g has no block...
    EXPECT_EQ(Next(r), "h");       // ...and the next line is still read
    EXPECT_EQ(Next(r), "i");       // a block without an entry is passed over
    int v = 0;
    EXPECT_TRUE(r.ReadInt(v)); // the values survive a Begin that found no block
    EXPECT_EQ(v, 9);
    EXPECT_EQ(Next(r), "<end>"); // "}" after other text ends the level
    EXPECT_EQ(Next(r), "<end>");
}

TEST(BlockReader, ABraceCountsOutsideACommentQuotedOrNot)
{
    struct Case {
        const char* text;
        const char* entered;
        const char* skipped;
    } cases[] = {
        {"speed 5 // max }\nmass 2\n", "speed mass ", "speed mass "},
        {"a 1 // {\nb 2\n", "a b ", "a b "},
        {"outer\n{\n  x // }\n// }\n  y\n}\nafter\n", "outer{x y } after ", "outer after "},
        {"a { // }\n  b\n}\nc\n", "a{b } c ", "a c "},
        // A brace in a quoted string is a brace like any other: the "}" ends
        // the block, and a "{" in a skipped block is counted.
        {"outer\n{\n  name \"a}b\"\n  more 1\n}\nafter\n", "outer{} more ", "outer more "},
        {"outer\n{\n  s \"{\" \"}\"\n}\nafter\n", "outer{} ", "outer "},
        // "//" inside a quoted value or inside a token is no comment; the
        // entry's name is a token up to the next blank, quote or not.
        {"outer\n{\n  s \"a // }\"\n  more\n}\nafter\n", "outer{} more ", "outer more "},
        {"url http://x}\nafter\n", "", ""},
        {"\"x // }\"\nb\n", "\"x b ", "\"x b "},
        // A quote that does not close on its line makes no string either.
        {"a \"x}\nb\n", "", ""},
    };
    for (const Case& c : cases) {
        Text entered(c.text);
        EXPECT_EQ(Walk(*entered.reader, true), c.entered) << c.text;
        Text skipped(c.text);
        EXPECT_EQ(Walk(*skipped.reader, false), c.skipped) << c.text;
    }
}

TEST(BlockReader, AMissingClosingLineEndsAtTheEndOfTheFile)
{
    Text t("a\n{\n b\n");
    BlockReader& r = *t.reader;
    EXPECT_EQ(Next(r), "a");
    BlockReader* a = r.Begin();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Next(*a), "b");
    EXPECT_EQ(Next(*a), "<end>");
    EXPECT_FALSE(r.End());
    EXPECT_FALSE(r.End()); // nothing open any more
}

TEST(BlockReader, KeepsLongLinesWithinItsBuffer)
{
    std::string longName(700, 'n');
    Text t(longName + " 5\nnext 1\n" + std::string(600, ' ') + "far 2\n");
    BlockReader& r = *t.reader;
    const std::string first = Next(r);
    EXPECT_EQ(first, std::string(510, 'n')); // the rest of the line is skipped
    int v = 0;
    EXPECT_FALSE(r.ReadInt(v));
    EXPECT_EQ(Next(r), "next");
    EXPECT_EQ(Next(r), "<end>"); // "far" lay past the 510 bytes kept
}

// In a UTF-16 file a line that does not convert whole is read with a '?'
// for each unit that does not convert: its braces open and close blocks where
// they stand (on the entry's line, on a line of their own), at the outer
// level and inside a block, entered or skipped; a line longer than the
// buffer whose cut falls inside a pair is cut before the pair.
TEST(BlockReader, Utf16LinesThatDoNotConvertKeepTheirBraces)
{
    const std::u16string lone = testing_support::kLoneSurrogate;
    const std::u16string longLine = u"long" + std::u16string(250, u' ') + u"\U0001F600 9\n";
    const std::u16string text = u"first 1\nbad" + lone + u" 2\n" + u"ou" + lone + u"ter {\n" + u"  in" + lone
                                + u"ner 3\n" + u"  deep 4\n" + u"} " + lone + u"\n" + u"block\n{ " + lone
                                + u"\n  x 1\n}\n" + longLine + u"last 5\n";
    for (bool enter : {true, false}) {
        Text t(testing_support::utf16File(text));
        t.file.DetectEncoding();
        EXPECT_EQ(Walk(*t.reader, enter), enter ? "first bad? ou?ter{in?ner deep } block{x } long last "
                                                : "first bad? ou?ter block long last ");
    }
}

TEST(BlockReader, CopiesShareTheLineAndOwnNothing)
{
    Text t("a 1 2\nb 3\n");
    EXPECT_EQ(Next(*t.reader), "a");
    {
        BlockReader copy(*t.reader);
        int v = 0;
        EXPECT_TRUE(copy.ReadInt(v));
        EXPECT_EQ(v, 1);
        BlockReader assigned;
        assigned = copy;
        EXPECT_TRUE(assigned.ReadInt(v));
        EXPECT_EQ(v, 2);
    } // the copies free nothing
    EXPECT_EQ(Next(*t.reader), "b");
    int v = 0;
    EXPECT_TRUE(t.reader->ReadInt(v));
    EXPECT_EQ(v, 3);

    BlockReader unopened;
    PString name;
    EXPECT_FALSE(unopened.Next(name));
    EXPECT_EQ(unopened.Begin(), nullptr);
}
