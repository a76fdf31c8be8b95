// Windows-1252 <-> UTF-8, the byte order mark, and ASCII-only folding.
#include "host/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, HighBlockAndLatin1ConvertBothWays)
{
    struct Case {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x80, "\xE2\x82\xAC"}, // euro sign
        {0x81, "\xC2\x81"},     // the five undefined bytes keep their number
        {0x8D, "\xC2\x8D"},
        {0x8F, "\xC2\x8F"},
        {0x90, "\xC2\x90"},
        {0x9D, "\xC2\x9D"},
        {0x85, "\xE2\x80\xA6"}, // ellipsis
        {0x8A, "\xC5\xA0"},     // S with caron
        {0x92, "\xE2\x80\x99"}, // right single quotation mark
        {0x99, "\xE2\x84\xA2"}, // trade mark
        {0x9F, "\xC5\xB8"},     // Y with diaeresis
        {0xA0, "\xC2\xA0"},
        {0xE9, "\xC3\xA9"},     // e acute
        {0xFF, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        std::string byte(1, char(c.byte));
        EXPECT_EQ(host::cp1252ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(host::utf8ToCp1252(c.utf8), byte) << int(c.byte);
    }

    std::string every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    EXPECT_EQ(host::utf8ToCp1252(host::cp1252ToUtf8(every)), every);
}

TEST(Cp1252, UnmappableAndMalformedInput)
{
    EXPECT_EQ(host::utf8ToCp1252("a\xE4\xB8\xAD" "b"), "a?b");         // U+4E2D has no byte
    EXPECT_EQ(host::utf8ToCp1252("\xF0\x9F\x98\x80", '_'), "_");        // nor has U+1F600
    EXPECT_EQ(host::utf8ToCp1252("\xC2\x80"), "?");                     // U+0080 is not the euro sign
    EXPECT_EQ(host::utf8ToCp1252("caf\xE9"), "caf\xE9");               // already 8-bit: kept
    EXPECT_EQ(host::utf8ToCp1252("\xC0\xAF"), "\xC0\xAF");              // overlong: bytes kept
    EXPECT_EQ(host::utf8ToCp1252("\xED\xA0\x80"), "\xED\xA0\x80");      // surrogate: bytes kept
    EXPECT_EQ(host::utf8ToCp1252("\xC3"), "\xC3");                      // cut short
}

TEST(Text, ByteOrderMarkAndAsciiFolding)
{
    EXPECT_TRUE(host::hasUtf8Bom("\xEF\xBB\xBFkuid"));
    EXPECT_FALSE(host::hasUtf8Bom("\xEF\xBB"));
    EXPECT_FALSE(host::hasUtf8Bom("kuid"));

    EXPECT_EQ(host::asciiLowered("Config.TXT \xC9"), "config.txt \xC9"); // only A-Z fold
    EXPECT_EQ(host::asciiUppered("kuid.txt \xE9"), "KUID.TXT \xE9");
    EXPECT_TRUE(host::asciiEqualNoCase("World", "wORLD"));
    EXPECT_FALSE(host::asciiEqualNoCase("\xC9", "\xE9"));
    EXPECT_FALSE(host::asciiEqualNoCase("ab", "abc"));
    EXPECT_TRUE(host::asciiStartsWithNoCase("Version=2", "vERSION"));
    EXPECT_TRUE(host::asciiStartsWithNoCase("kuid", ""));
    EXPECT_FALSE(host::asciiStartsWithNoCase("kui", "kuid"));
    EXPECT_FALSE(host::asciiStartsWithNoCase("\xC9t", "\xE9"));
    EXPECT_LT(host::asciiCompareNoCase("apple", "BANANA"), 0);
    EXPECT_GT(host::asciiCompareNoCase("Z", "_"), 0);    // folds to lower case: "z" (0x7A) after "_" (0x5F)
    EXPECT_LT(host::asciiCompareNoCase("z", "\x80"), 0);   // bytes compare unsigned
    EXPECT_LT(host::asciiCompareNoCase("ab", "abc"), 0);
    EXPECT_EQ(host::asciiCompareNoCase("KUID", "kuid"), 0);
}

TEST(Text, LineBreakEscapesAndJoinsWithOneBlank)
{
    EXPECT_EQ(host::escapeLineBreaks("one\ntwo\r\nthree\rfour"), "one\\ntwo\\nthree\\nfour");
    EXPECT_EQ(host::escapeLineBreaks("plain \\n stays"), "plain \\n stays");

    struct Case {
        const char* left;
        const char* right;
        const char* joined;
    };
    for (const Case& c : {Case{"Blue", "already exists.", "Blue already exists."},
                          Case{"Blue", " already exists.", "Blue already exists."},
                          Case{"Permanently delete ", "'Blue'?", "Permanently delete 'Blue'?"},
                          Case{"", "x", " x"}}) {
        EXPECT_EQ(host::joinedWithBlank(c.left, c.right), c.joined) << c.left << "|" << c.right;
    }
}

TEST(Text, BoundedLengthStopsAtTheNulOrTheLimit)
{
    // The field "abcd" has no NUL of its own; the byte after it is never read.
    const char field[5] = {'a', 'b', 'c', 'd', 'X'};
    struct Case {
        const char* text;
        std::size_t limit;
        std::size_t length;
    };
    for (const Case& c : {Case{"abc", 10, 3}, Case{"abc", 3, 3}, Case{"abc", 2, 2}, Case{"", 4, 0},
                          Case{"abc", 0, 0}, Case{field, 4, 4}, Case{"a\0b", 3, 1}}) {
        EXPECT_EQ(host::boundedLength(c.text, c.limit), c.length) << "within " << c.limit;
    }
}

} // namespace
