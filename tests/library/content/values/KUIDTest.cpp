// KUIDs: every text form read and written, the packed form and its 25-bit
// user, and KUID lists with their container form.
#include "library/content/BinaryTags.h"
#include "library/content/TagText.h"

#include "content/kuids/KUIDList.h"
#include "content/values/KUID.h"

#include <gtest/gtest.h>

using namespace dapplex;

namespace {

// One row of the text-form table: the text handed to the constructor, the three fields it must
// fill, and the text GetText must then give.
struct TextCase {
    const char* text;
    int user, content, version;
    const char* written; // GetText of what was read
};

// 2^25 − 1, the largest 25-bit value; the table expects it as the user of the null KUID and of
// each text the parse rejects outright.
constexpr int kNullUser = 33554431;

TEST(KUID, ReadsEveryTextForm)
{
    // The version is 0 for a non-negative user and 127 for a negative one unless a kuid2 form
    // gives it, so "<KUID:-3:7>" gets 127 while "<kuid2:-3:7:0>" keeps 0. Users past the 25-bit
    // range, versions above 127 and three bare fields give the null KUID. A form with a missing or
    // unread field keeps what it read and fills the rest: "<kuid:abc>" gives user 33554431 with
    // version 0, which is not the null KUID and is written as a kuid.
    const TextCase cases[] = {
        {"<NULL>", kNullUser, -1, 127, "<NULL>"},
        {"<null>", kNullUser, -1, 127, "<NULL>"},
        {"<Null>", kNullUser, -1, 127, "<NULL>"},
        {"<kuid:12:34>", 12, 34, 0, "<kuid:12:34>"},
        {"<KUID:-3:7>", -3, 7, 127, "<kuid:-3:7>"},
        {"<kUiD: 5 : 6>trailing", 5, -1, 0, "<kuid:5:-1>"},
        {"<kuid2:12:34:5>", 12, 34, 5, "<kuid2:12:34:5>"},
        {"<KUID2:12:34>", 12, 34, 0, "<kuid:12:34>"},
        {"<kuid2:-3:7:1>", -3, 7, 1, "<kuid2:-3:7:1>"},
        {"<kuid2:-3:7:0>", -3, 7, 0, "<kuid2:-3:7:0>"},
        {"<kuid2:-33554433:7:0>", kNullUser, -1, 127, "<NULL>"},
        {"<kuid:12>", 12, -1, 0, "<kuid:12:-1>"},
        {"<kuid:abc>", kNullUser, -1, 0, "<kuid:33554431:-1>"},
        {"12:34", 12, 34, 0, "<kuid:12:34>"},
        {"<12:34>", 12, 34, 0, "<kuid:12:34>"},
        {"<12:34", 12, 34, 0, "<kuid:12:34>"},
        {"-5:9", -5, 9, 127, "<kuid:-5:9>"},
        {"42", -1, 42, 127, "<kuid:-1:42>"},
        {"", -1, -1, 127, "<kuid:-1:-1>"},
        {"<kuid:40000000:1>", kNullUser, -1, 127, "<NULL>"},
        {"<kuid2:1:2:200>", kNullUser, -1, 127, "<NULL>"},
        {"<kuid:99999999999:1>", kNullUser, -1, 127, "<NULL>"},
        {"12:34:56", kNullUser, -1, 127, "<NULL>"},
        {"abc", kNullUser, -1, 127, "<NULL>"},
        {"<kuid2:7:8:127>", 7, 8, 127, "<kuid2:7:8:127>"},
    };
    for (const TextCase& c : cases) {
        const KUID k(c.text);
        EXPECT_EQ(k.user, c.user) << c.text;
        EXPECT_EQ(k.content, c.content) << c.text;
        EXPECT_EQ(k.version, c.version) << c.text;
        EXPECT_EQ(tagtest::str(k.GetText()), c.written) << c.text;
    }
    // A null pointer reads as the empty text, giving user −1, content −1 and version 127.
    EXPECT_EQ(KUID(nullptr), KUID(""));
}

TEST(KUID, EveryTextWrittenReadsBack)
{
    // The users cover both ends of the 25-bit range, −2^25 and 2^25 − 1, and −2^24. With content
    // −1 and version 127, 33554431 is the null KUID, so "<NULL>" must read back too.
    for (int user : {-33554432, -16777216, -10, -3, -2, -1, 0, 1, 321, 33554430, 33554431})
        for (int version : {0, 1, 126, 127})
            for (int content : {-1, 0, 7}) {
                const KUID k = KUID::FromFields(user, content, version);
                const std::string text = tagtest::str(k.GetText());
                EXPECT_EQ(KUID(text.c_str()), k) << text;
            }
}

TEST(KUID, NamesFoldersAndTellsTheNullKUIDByAllThreeFields)
{
    // GetString gives the folder-name form, with spaces for colons and "NULLKUID" for the null
    // KUID.
    EXPECT_EQ(std::string(KUID().GetString()), "NULLKUID");
    EXPECT_EQ(std::string(KUID(12, 34).GetString()), "kuid 12 34");
    EXPECT_EQ(std::string(KUID::FromFields(12, 34, 5).GetString()), "kuid2 12 34 5");
    EXPECT_EQ(std::string(KUID::FromFields(-3, 7, 0).GetString()), "kuid2 -3 7 0");
    EXPECT_TRUE(KUID().IsNull());
    // Only kNullUser, −1 and 127 together make the null KUID; a user of −1 does not.
    EXPECT_FALSE(KUID::FromFields(-1, -1, 127).IsNull());
    // The two-field constructor also rejects a user past the 25-bit range, and it gives a negative
    // user version 127.
    EXPECT_EQ(KUID(40000000, 1), kNullKUID);
    EXPECT_EQ(KUID(-2, 5).version, 127);
    EXPECT_TRUE(KUID(-2, 5).IsLocal());
}

// The packed form keeps 25 bits of the user; the data of a KUID tag are the
// packed form and nothing else.
TEST(KUID, PackedFormKeepsTwentyFiveBits)
{
    unsigned char bytes[8];
    // The null KUID packs to eight 0xFF bytes, which unpack to user −1, as the 25 user bits are
    // sign-extended.
    kNullKUID.Pack(bytes);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(KUID::Unpack(bytes), KUID::FromFields(-1, -1, 127));
    EXPECT_EQ(tagtest::str(KUID::Unpack(bytes).GetText()), "<kuid:-1:-1>");

    // 16777216 is 2^24, the top bit of the 25, so it unpacks as −2^24.
    KUID::FromFields(16777216, 5, 0).Pack(bytes);
    EXPECT_EQ(KUID::Unpack(bytes), KUID::FromFields(-16777216, 5, 0));

    const KUID ordinary = KUID::FromFields(123456, -7, 3);
    ordinary.Pack(bytes);
    // 123456 is 0x01E240, stored low byte first in the user's 25 bits; version 3 sits above them,
    // 3 << 25, which puts 0x06 in the fourth byte; content −7 fills the last four bytes as
    // 0xFFFFFFF9, low byte first.
    const unsigned char expected[8] = {0x40, 0xE2, 0x01, 0x06, 0xF9, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(KUID::Unpack(bytes), ordinary);

    KUID back;
    ASSERT_TRUE(KUID::FromTagData(bytes, 8, back));
    EXPECT_EQ(back, ordinary);
    const unsigned char wide[12] = {0x40, 0xE2, 0x01, 0x06, 0xF9, 0xFF, 0xFF, 0xFF, 0x40, 0xE2, 0x01, 0x00};
    // Tag data must be exactly the 8 packed bytes; 4 or 12 bytes are refused.
    for (std::uint32_t size : {4u, 12u})
        EXPECT_FALSE(KUID::FromTagData(wide, size, back)) << size;
}

// A KUID tag holds the packed form from the moment it is made: set in
// memory, read from text (as a KUID or converted from a text tag), and
// written and read back in either form, it gives one value, the one its
// packed form gives back.
TEST(KUID, ATagGivesThePackedValueInEveryForm)
{
    // A user that fits the text parse but not 25 bits wraps on packing: 20000000 − 2^25 is
    // −13554432, and 33554430 gives −2. −2^25 has all 25 bits zero, so it comes back as user 0
    // with the 127 its negative text gave.
    const std::pair<const char*, KUID> cases[] = {
        {"<kuid:523:7>", KUID(523, 7)},
        {"<kuid:-16777216:1>", KUID(-16777216, 1)},
        {"<kuid:16777216:5>", KUID::FromFields(-16777216, 5, 0)},
        {"<kuid:20000000:5>", KUID::FromFields(-13554432, 5, 0)},
        {"<kuid:33554430:5>", KUID::FromFields(-2, 5, 0)},
        {"<kuid:-33554432:5>", KUID::FromFields(0, 5, 127)},
    };
    const Qor::PString name("kuid");
    for (const auto& [text, packed] : cases) {
        TDBContainer set;
        set.SetKUID(name, KUID(text));
        TDBContainer converted;
        converted.SetString(name, Qor::PString(text));
        const TDBContainer read = tagtest::readTags(std::string("kuid ") + text + "\n");
        const std::pair<const char*, TDBContainer> forms[] = {
            {"set", set},
            {"converted from text", converted},
            {"read from text", read},
            {"written as text", tagtest::readTags(tagtest::writeTags(read))},
            {"written as binary", bintest::read(bintest::write(read))},
        };
        for (const auto& [form, tags] : forms)
            EXPECT_EQ(tags.GetKUID(name, kNullKUID), packed) << text << ", " << form;
        // GetString of a KUID tag writes the packed value, so a wrapped user is written as it
        // wrapped, not as the text read.
        EXPECT_EQ(tagtest::str(read.GetString(name)), tagtest::str(packed.GetText())) << text;
    }
}

// A text names a KUID whole when each field of its form holds a number and
// a form opened with "<" is closed right behind its last field. The parse
// reads every text as before; only the whole ones name an item.
TEST(KUID, TellsATextWrittenWholeFromOneCutShort)
{
    // A space may follow a colon but not come before one or before ">"; text after a closing ">"
    // is allowed. "<kuid:40000000:1>" is whole though it reads as null, and "<kuid2:12:34>" is
    // not, though it reads as "<kuid:12:34>".
    const std::pair<const char*, bool> cases[] = {
        {"<kuid:12:34>", true},     {"<KUID:-3:7>", true},       {"<kuid2:12:34:5>", true},
        {"<kUiD: 5: 6>", true},     {"<kuid:1:2>trailing", true}, {"<NULL>", true},
        {"<null>", true},           {"12:34", true},              {"-5:9", true},
        {"<12:34>", true},          {"42", true},                 {"<kuid:40000000:1>", true},
        {"<kuid:", false},          {"<kuid:-", false},           {"<kuid2:", false},
        {"<kuid:abc>", false},      {"<KUID:>", false},           {"<kuid:382", false},
        {"<kuid:382021:", false},   {"<kuid:382021:5", false},    {"<kuid:2:x>", false},
        {"<kuid:2:>", false},       {"<kuid:12>", false},         {"<kuid2:12:34>", false},
        {"<kuid2:1:2:3", false},    {"<kuid:1:2:3>", false},      {"<kuid:1:2 >", false},
        {"<kuid: 5 : 6>", false},   {"<12:34", false},            {"12:", false},
        {"-", false},               {"", false},                  {"abc", false},
    };
    for (const auto& [text, whole] : cases) {
        EXPECT_EQ(KUID::IsWholeText(text), whole) << text;
        // told starts as the opposite of the expected answer, so the check fails unless Parse
        // writes it.
        bool told = !whole;
        EXPECT_EQ(KUID::Parse(text, &told), KUID(text)) << text;
        EXPECT_EQ(told, whole) << text;
    }
}

// Where a tag is taken for an item's own KUID, a text that is not a KUID
// written whole is the null KUID, in every form the tag is read from,
// written to and read back from, while GetKUID still reads it as the
// parse fills it. A text tag file keeps such a text as the text it is.
TEST(KUID, ATagNamesAnItemOnlyByAKUIDWrittenWhole)
{
    // Whole texts name their KUID, and "<kuid:-1:-1>" names the null KUID. Every text that is not
    // whole names nothing, whatever the parse fills in.
    const std::pair<const char*, KUID> cases[] = {
        {"<kuid:523:7>", KUID(523, 7)},
        {"<kuid2:523:7:3>", KUID::FromFields(523, 7, 3)},
        {"<kuid:20000000:5>", KUID::FromFields(-13554432, 5, 0)},
        {"<NULL>", kNullKUID},
        {"<kuid:-1:-1>", kNullKUID},
        {"<kuid:", kNullKUID},
        {"<kuid:-", kNullKUID},
        {"<kuid2:", kNullKUID},
        {"<kuid:abc>", kNullKUID},
        {"<KUID:>", kNullKUID},
        {"<kuid:382", kNullKUID},
        {"<kuid:382021:5", kNullKUID},
        {"<kuid:2:x>", kNullKUID},
        {"<kuid2:1:2>", kNullKUID},
    };
    const Qor::PString name("kuid");
    for (const auto& [text, named] : cases) {
        unsigned char bytes[KUID::kPackedBytes];
        KUID(text).Pack(bytes);
        // What GetKUID must give in each form: the constructor's result after a pack and unpack,
        // so wrapped users and partly read fields appear as the tag stores them.
        const KUID parsed = KUID::Unpack(bytes);
        TDBContainer converted;
        converted.SetString(name, Qor::PString(text));
        const TDBContainer read = tagtest::readTags(std::string("kuid ") + text + "\n");
        const TDBContainer quoted = tagtest::readTags(std::string("kuid \"") + text + "\"\n");
        const std::string written = tagtest::writeTags(read);
        const std::pair<const char*, TDBContainer> forms[] = {
            {"converted from text", converted},
            {"read from text", read},
            {"read from quoted text", quoted},
            {"written as text", tagtest::readTags(written)},
            {"written as binary", bintest::read(bintest::write(read))},
        };
        for (const auto& [form, tags] : forms) {
            EXPECT_EQ(tags.GetWholeKUID(name), named) << text << ", " << form;
            EXPECT_EQ(tags.GetKUID(name, kNullKUID), parsed) << text << ", " << form;
        }
        // A text that is not whole is written back quoted, as if it had been read from quotes.
        if (!KUID::IsWholeText(text)) {
            EXPECT_EQ(written, tagtest::writeTags(quoted)) << text;
            EXPECT_NE(written.find(std::string("\"") + text + "\""), std::string::npos) << text;
        }
    }
    EXPECT_EQ(TDBContainer().GetWholeKUID(name), kNullKUID);
    TDBContainer number;
    number.SetInt(name, 42);
    // An int tag names content with user −1, as the text "42" reads; a float tag names nothing.
    EXPECT_EQ(number.GetWholeKUID(name), KUID(-1, 42));
    number.SetFloat(name, 4.5f);
    EXPECT_EQ(number.GetWholeKUID(name), kNullKUID);
}

TEST(KUIDList, KeepsInsertionOrderAndRemovesTheFirstEqualEntry)
{
    KUIDList list;
    list.AddUnique(KUID(1, 1));
    // AddUnique skips an entry already held, while Append adds it again, so the list ends as
    // (1,1), (1,1), (2,2).
    list.AddUnique(KUID(1, 1));
    EXPECT_EQ(list.Count(), 1u);
    list.Append(KUID(1, 1));
    list.Append(KUID(2, 2));
    EXPECT_EQ(list.Count(), 3u);
    // Remove takes out only the first equal entry and reports whether it found one; the appended
    // (1,1) is left in front.
    EXPECT_TRUE(list.Remove(KUID(1, 1)));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(*list.Begin(), KUID(1, 1));
    EXPECT_FALSE(list.Remove(KUID(9, 9)));
}

TEST(KUIDList, StepsBothWaysAcrossBlocks)
{
    KUIDList list;
    for (int i = 0; i < 30; ++i)
        list.Append(KUID(i, i));
    KUIDList::Iterator at = KUIDList::Step(list.Begin(), 20);
    EXPECT_EQ(at->user, 20);
    at = KUIDList::Step(at, -15);
    EXPECT_EQ(at->user, 5);
    // Stepping before the first entry or past the last ends at AtEnd: 5 − 6 is −1, and 5 + 25 is
    // 30, one past index 29.
    EXPECT_TRUE(KUIDList::Step(at, -6).AtEnd());
    EXPECT_TRUE(KUIDList::Step(at, 25).AtEnd());
    EXPECT_EQ(KUIDList::Step(list.Begin(), 29)->user, 29);
}

TEST(KUIDList, ConvertsToAndFromContainersOfKUIDTags)
{
    EXPECT_EQ(KUIDList::ToContainer(KUIDList()).Count(), 0u);

    KUIDList list;
    list.Append(KUID(1, 2));
    list.Append(KUID::FromFields(3, 4, 5));
    list.Append(KUID(1, 2));
    TDBContainer tags = KUIDList::ToContainer(list);
    // Tags are named by position from 0, and duplicates are kept.
    EXPECT_EQ(tagtest::namesOf(tags), "0 1 2");
    EXPECT_EQ(tags.GetKUID("1", kNullKUID), KUID::FromFields(3, 4, 5));

    tags.SetString("text", "<kuid:9:9>");
    tags.SetInt("number", 5);
    // Tags that name no KUID are passed over.
    tags.SetKUID("null", kNullKUID);
    tags.SetString("cut", "<kuid:9:");
    tags.SetString("unread", "<kuid:9:x>");
    tags.SetFloat("float", 1.5f);
    KUIDList back;
    KUIDList::FromContainer(tags, back);
    std::string read;
    for (const KUID& k : back)
        read += tagtest::str(k.GetText()) + " ";
    // FromContainer reads in container order: the three KUID tags, the text tag that is a whole
    // KUID, and the int as user −1 with content 5. The null KUID, the cut text, the unread text
    // and the float are passed over.
    EXPECT_EQ(read, "<kuid:1:2> <kuid2:3:4:5> <kuid:9:9> <kuid:-1:5> ");
}

} // namespace
