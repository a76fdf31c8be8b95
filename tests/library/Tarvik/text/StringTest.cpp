// Qor::String and Qor::AnsiString: the forms of the empty text, growth,
// editing, searching, numbers, formatting and conversions.
#include "Qor/Tarvik/text/AnsiString.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using Qor::AnsiString;
using Qor::String;

namespace {
std::string Text(const Qor::TextValue& s)
{
    const char* p = s;
    return p ? std::string(p, s.Length()) : std::string("<none>");
}
} // namespace

TEST(String, AStringWithoutBufferIsNotTheEmptyText)
{
    String none;
    // With no buffer the text is a null pointer, and its length, size and capacity are all 0; ""
    // has a buffer, with a size of 1 for its terminator.
    EXPECT_EQ(static_cast<const char*>(none), nullptr);
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.AllocSize(), 0u);
    const String empty("");
    EXPECT_EQ(empty.Size(), 1u);
    // Compare sees the two as equal, but ==, < and EqualsIgnoreCase keep them apart, with no
    // buffer sorting first.
    EXPECT_FALSE(none == empty);
    EXPECT_TRUE(none < empty);
    EXPECT_TRUE(none < "");
    EXPECT_EQ(none.Compare(empty), 0);
    EXPECT_EQ(none.Compare(""), 0);
    EXPECT_TRUE(none == String());
    EXPECT_TRUE(none == static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty > static_cast<const char*>(nullptr));
    EXPECT_FALSE(none.EqualsIgnoreCase(""));

    String copy("x");
    // Assigning a String with no buffer gives up the buffer held, down to a capacity of 0.
    copy = none;
    EXPECT_EQ(copy.AllocSize(), 0u);
}

TEST(String, CapacityGrowsInSixteenByteStepsAndNeverShrinks)
{
    String s("abc");
    // The expected capacities fit the length plus 2, rounded up to a multiple of 16: lengths 3 and
    // 14 give 16, 15 gives 32, NewSize(30) is 32 and NewSize(31) is 48.
    EXPECT_EQ(s.AllocSize(), 16u);
    s += "defghijklmn"; // 14 bytes
    EXPECT_EQ(s.AllocSize(), 16u);
    s += "o";
    EXPECT_EQ(s.AllocSize(), 32u);
    EXPECT_EQ(Text(s), "abcdefghijklmno");
    // A shorter assignment keeps the 32 bytes, and SetLength(40) grows the capacity to 48 while
    // the text stays x.
    s = "x";
    EXPECT_EQ(s.AllocSize(), 32u);
    s.SetLength(40);
    EXPECT_EQ(s.AllocSize(), 48u);
    EXPECT_EQ(Text(s), "x");
    EXPECT_EQ(String::NewSize(30), 32u);
    EXPECT_EQ(String::NewSize(31), 48u);
}

TEST(String, EditsKeepToTheirBounds)
{
    struct Case {
        const char* name;
        void (*edit)(String&);
        const char* want;
    };
    // Bytes inserted from the text itself must be read before the buffer changes. Ins(s + 1, 2)
    // puts bcdef at offset 2, giving abbcdefcdef. The 13-byte text inserted into itself at 0 needs
    // 26 bytes, past its 16-byte capacity.
    const Case cases[] = {
        {"Del past the end cuts", [](String& s) { s.Del(2, 100); }, "ab"},
        {"Del at the end does nothing", [](String& s) { s.Del(6, 1); }, "abcdef"},
        {"Right keeps the last bytes", [](String& s) { s.Right(2); }, "ef"},
        {"Left beyond the length does nothing", [](String& s) { s.Left(10); }, "abcdef"},
        {"Ins before a byte", [](String& s) { s.Ins("XY", 3); }, "abcXYdef"},
        {"Ins at the length appends", [](String& s) { s.Ins("!", 6); }, "abcdef!"},
        {"Ins past the end does nothing", [](String& s) { s.Ins("!", 7); }, "abcdef"},
        {"Ins of copies", [](String& s) { s.Ins('-', 1, 3); }, "a---bcdef"},
        {"Ins of its own bytes while growing", [](String& s) { s.Ins(static_cast<const char*>(s) + 1, 2); }, "abbcdefcdef"},
        {"Ins of its own bytes across growth", [](String& s) { s += "ghijklm"; s.Ins(s, 0); }, "abcdefghijklmabcdefghijklm"},
        {"Append itself", [](String& s) { s += s; }, "abcdefabcdef"},
        {"Assign its own tail", [](String& s) { s = static_cast<const char*>(s) + 4; }, "ef"},
        {"ToUpper is ASCII only", [](String& s) { s.Ins("\xe9", 0); s.ToUpper(); }, "\xe9" "ABCDEF"},
        {"Strip removes every listed byte", [](String& s) { s = "a - b"; s.Strip(" -"); }, "ab"},
    };
    for (const Case& c : cases) {
        String s("abcdef");
        c.edit(s);
        EXPECT_EQ(Text(s), c.want) << c.name;
    }
}

TEST(String, TokenTakesTheNextRunAndLeavesTheDelimiterBehindIt)
{
    String s("  alpha, beta");
    // Token skips the leading delimiters, returns the run up to the next delimiter and leaves the
    // text starting at that delimiter.
    String token = s.Token(" ,");
    EXPECT_EQ(Text(token), "alpha");
    EXPECT_EQ(Text(s), ", beta");
    EXPECT_EQ(Text(s.Token(" ,")), "beta");
    EXPECT_EQ(Text(s), "");

    String delimitersOnly(" ,, ");
    // With only delimiters, the token has no buffer and the text is left empty.
    EXPECT_EQ(static_cast<const char*>(delimitersOnly.Token(" ,")), nullptr);
    EXPECT_EQ(Text(delimitersOnly), "");
}

TEST(String, SearchesAnswerMinusOneOutsideTheText)
{
    const String s("alpha_Beta");
    // An empty pattern is found at the start position; a start of 11, past the 10 bytes, gives -1.
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find("", 4), 4);
    EXPECT_EQ(s.Find("a", 1), 4);
    EXPECT_EQ(s.Find('B'), 6);
    EXPECT_EQ(s.Find('a', 11), -1);
    EXPECT_EQ(s.Find("a", 11), -1);
    EXPECT_EQ(s.FindIgnoreCase("LPHA"), 1);
    EXPECT_EQ(s.FindIgnoreCase("beta"), 6);
    EXPECT_EQ(s.FindIgnoreCase('b'), 6);
    EXPECT_EQ(s.FindIgnoreCase("betas"), -1);
    EXPECT_EQ(String::FindIgnoreCase("xAy", 'a', 0), 1);
    // The static form takes the text with its length of 4 and a start of 2, so the first a it
    // finds is at 3.
    EXPECT_EQ(String::FindIgnoreCase("xAyA", 4, "a", 2), 3);
    EXPECT_EQ(String().Find("a"), -1);
}

TEST(String, ComparisonsFoldAsciiAndOrderBytesUnsigned)
{
    // Folding goes to lower case: '_' (0x5F) sorts before both a and A, though it lies above A
    // (0x41).
    EXPECT_LT(String("_").CompareIgnoreCase("a"), 0);
    EXPECT_LT(String("_").CompareIgnoreCase("A"), 0);
    EXPECT_EQ(String("Tag").CompareIgnoreCase("tAG"), 0);
    EXPECT_TRUE(String("Tag").EqualsIgnoreCase(String("TAG")));
    // Bytes compare as unsigned, so 0xE9 sorts after a.
    EXPECT_EQ(String("a").Compare("\xe9"), -1);
    EXPECT_EQ(String("ab").Compare("a"), 1);
    EXPECT_TRUE(String("a") < String("b"));
    EXPECT_TRUE(String("b") >= "b");
    EXPECT_TRUE(String("a") != "A");
}

TEST(String, NumbersAreReadAndWrittenWithoutTheLocale)
{
    struct Case {
        const char* text;
        int base;
        int asInt;
        unsigned asUInt;
    };
    // Leading spaces are skipped and reading stops at the first non-digit. Base 0 reads the 0x
    // prefix, overflow clamps to INT_MAX or UINT_MAX, GetUInt of -7 wraps to 2^32 - 7, and no
    // digits give 0.
    for (Case c : {Case{"42", 10, 42, 42u}, {"  -7x", 10, -7, 0xFFFFFFF9u}, {"0x1F", 0, 31, 31u}, {"777", 8, 511, 511u},
                   {"99999999999", 10, INT_MAX, UINT_MAX}, {"abc", 10, 0, 0u}}) {
        EXPECT_EQ(String(c.text).GetInt(c.base), c.asInt) << c.text;
        EXPECT_EQ(String(c.text).GetUInt(c.base), c.asUInt) << c.text;
    }
    EXPECT_DOUBLE_EQ(String("2.5e1").GetDouble(), 25.0);
    EXPECT_FLOAT_EQ(String(" -0.25").GetFloat(), -0.25f);
    EXPECT_EQ(String().GetInt(), 0);

    String s;
    s.Set(-255, 10);
    EXPECT_EQ(Text(s), "-255");
    // In base 16 a negative value is written as its 32-bit two's complement, so -255 becomes
    // ffffff01.
    s.Set(-255, 16);
    EXPECT_EQ(Text(s), "ffffff01");
    s.Set(5, 2);
    EXPECT_EQ(Text(s), "101");
    s.Setf("%g|%.2f|%d", 1e10, 2.5, 7);
    EXPECT_EQ(Text(s), "1e+010|2.50|7");
}

TEST(String, FormattingBeyondTheWorkBufferLeavesTheTextEmpty)
{
    String s("keep");
    const std::string big(9000, 'x');
    // 9000 bytes pass the work buffer: Setf leaves an empty text in a 16-byte buffer, and Addf
    // answers below 0 without changing the text.
    s.Setf("%s", big.c_str());
    EXPECT_EQ(Text(s), "");
    EXPECT_EQ(s.AllocSize(), 16u);

    s = "a";
    // Addf answers the bytes it added: 12, the dash and b make 4.
    EXPECT_EQ(s.Addf("%d-%s", 12, "b"), 4);
    EXPECT_EQ(Text(s), "a12-b");
    EXPECT_LT(s.Addf("%s", big.c_str()), 0);
    EXPECT_EQ(s.Addf("%s", ""), 0);
    EXPECT_EQ(Text(s), "a12-b");

    String none;
    none.Setf("%s", "");
    EXPECT_EQ(static_cast<const char*>(none), nullptr);
}

TEST(String, ConstructorsTakeWhatTheyAreGiven)
{
    const String source("abcdef");
    // String(source, start, count) cuts the count at the end and reads to the end for -1; a start
    // of 6, the length, gives the empty text, and a start of 7 gives no buffer.
    EXPECT_EQ(Text(String(source, 2, 3)), "cde");
    EXPECT_EQ(Text(String(source, 4, 10)), "ef");
    EXPECT_EQ(Text(String(source, 1, -1)), "bcdef");
    EXPECT_EQ(Text(String(source, 6, 1)), "");
    EXPECT_EQ(Text(String(source, 7, 1)), "<none>");
    EXPECT_EQ(Text(String('z', 3)), "zzz");
    // A char repeated 0 times gives no buffer, while an explicit length keeps the bytes after a
    // NUL.
    EXPECT_EQ(Text(String('z', 0)), "<none>");
    EXPECT_EQ(String("a\0b", 3).Length(), 3u);
    EXPECT_EQ(Text(String(static_cast<const char*>(nullptr))), "<none>");

    String s;
    s.Setn("abcdef", 3);
    EXPECT_EQ(Text(s), "abc");
    s.SetANSI("abcdef", 2);
    EXPECT_EQ(Text(s), "ab");
    s.SetANSI("xyz", -1);
    EXPECT_EQ(Text(s), "xyz");
}

TEST(String, GetAnsiCutsToTheGivenSize)
{
    const String s("abcdef");
    char out[8];
    // GetANSI copies at most size - 1 bytes, adds a terminator and answers the bytes copied, so a
    // size of 1 leaves only the terminator.
    EXPECT_EQ(s.GetANSI(out, 4), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(s.GetANSI(out, 1), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(s.GetANSI(out, 8), 6u);
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(String().GetANSI(out, 8), 0u);
    EXPECT_STREQ(out, "");
}

TEST(String, Utf16RoundTripsAndRefusesMalformedText)
{
    const unsigned short wide[] = {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
    String s;
    s.SetUnicode(wide, -1);
    // Each character takes 1 to 4 UTF-8 bytes, and the surrogate pair becomes one 4-byte
    // character.
    EXPECT_EQ(Text(s), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    unsigned short back[8];
    // GetUnicode answers the number of UTF-16 code units written, here 5, not counting the
    // terminator.
    EXPECT_EQ(s.GetUnicode(back, 8), 5);
    EXPECT_EQ(std::memcmp(back, wide, sizeof wide), 0);
    // A character whose code units do not all fit is left out.
    EXPECT_EQ(s.GetUnicode(back, 5), 3);
    // With room 5, the pair would need slots 3 and 4 and leave none for the terminator, so 3 units
    // are written and back[3] holds the terminator.
    EXPECT_EQ(back[3], 0);

    const unsigned short lone[] = {'a', 0xDC00, 0};
    s.SetUnicode(lone, -1);
    // A lone low surrogate leaves the String with no buffer, and 0xFF, which never occurs in
    // UTF-8, makes GetUnicode answer -1.
    EXPECT_EQ(static_cast<const char*>(s), nullptr);
    const String broken("a\xff");
    EXPECT_EQ(broken.GetUnicode(back, 8), -1);
}

TEST(AnsiString, AlwaysGetsABufferFromStringsAndPooledStrings)
{
    const AnsiString fromNone{String()};
    // An AnsiString built from a String with no buffer, or from the null handle, still gets a
    // 16-byte buffer.
    EXPECT_NE(static_cast<const char*>(fromNone), nullptr);
    EXPECT_EQ(fromNone.AllocSize(), 16u);
    const AnsiString fromNull{Qor::PString()};
    EXPECT_EQ(fromNull.AllocSize(), 16u);
    EXPECT_EQ(Text(AnsiString(Qor::PString("pooled"))), "pooled");

    AnsiString s("x,y");
    AnsiString token = s.Token(",");
    EXPECT_EQ(Text(token), "x");
    s += String("z");
    EXPECT_EQ(Text(s), ",yz");
    EXPECT_TRUE(s == String(",yz"));
}
