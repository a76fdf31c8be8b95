// The configuration tree: lookups and their misses, Replace and Remove,
// storing and reading every value form with the conversion table, arrays,
// CompareData, the checksum against its byte stream, FloatToString, and
// deep trees copied and destroyed without recursion.
#include "Qor/Mondrel/config/ConfigData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Qor;

namespace {

// CRC-32 with the generator 0x04C11DB7 taken most significant bit first,
// bit by bit, register and result complemented.
std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& bytes)
{
    // The register starts all ones. Each byte is XORed into its top eight bits and shifted out one
    // bit at a time, folding in the generator whenever a one leaves the top.
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        r ^= std::uint32_t(b) << 24;
        for (int i = 0; i < 8; ++i)
            r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
    }
    return ~r;
}

// Names and text values are followed by a zero byte, while the float's text in the checksum stream
// has none, which is why the terminator is optional.
void Append(std::vector<std::uint8_t>& out, const std::string& text, bool nul)
{
    out.insert(out.end(), text.begin(), text.end());
    if (nul)
        out.push_back(0);
}

// Lowest byte first, so 258 is written as 02 01 00 00.
void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(w >> (8 * i)));
}

} // namespace

TEST(ConfigData, LooksUpChildrenAndMissesWithTheUnknownItem)
{
    ConfigData root(PString("root"));
    EXPECT_FALSE(root.Find(PString("a")));
    EXPECT_EQ(root.Count(PString("a")), 0);
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_FALSE(root.HasChildren());

    // On a non-const node this call appends a new child each time, as the count of 2 for "a" below
    // shows. The children are thus a, b, a, b at indexes 0 to 3.
    root(PString("a")) << 1;
    root(PString("b"), PString("x"));
    root(PString("a")) << 2;
    root(PString("b"), PString("y"));
    const ConfigData& c = root;
    EXPECT_EQ(int(c(PString("a"))), 1);
    EXPECT_EQ(int(c(PString("a"), 1)), 2);
    EXPECT_FALSE(c(PString("a"), 2));
    // A negative occurrence index misses just as one past the end does.
    EXPECT_FALSE(c.Find(PString("a"), -1));
    EXPECT_EQ(c.Count(PString("a")), 2);
    EXPECT_STREQ(static_cast<const char*>(c(PString("b"), PString("y"))), "y");
    EXPECT_FALSE(c(PString("b"), PString("z")));
    EXPECT_EQ(&c[1], &c(PString("b")));
    // Indexes outside 0..3 return the unknown item, which tests false, while index 3 is the last
    // real child.
    EXPECT_FALSE(c[-1]);
    EXPECT_FALSE(c[4]);
    EXPECT_TRUE(c[3]);

    // A miss leaves the target of a read as it was.
    int kept = 42;
    c(PString("missing")) >> kept;
    EXPECT_EQ(kept, 42);
    // Writes through the unknown item are refused.
    ConfigData& miss = root.Find(PString("missing"));
    miss << 5;
    miss.New(PString("child")) << 7;
    miss.SetName(PString("named"));
    EXPECT_EQ(ConfigData::unknownItem.GetDataType(), 0);
    EXPECT_EQ(ConfigData::unknownItem.GetChildCount(), 0);
    EXPECT_TRUE(ConfigData::unknownItem.GetName().IsNull());
}

TEST(ConfigData, ReplacesAndRemovesChildren)
{
    ConfigData root;
    // With no "n" children yet, asking for occurrence 2 creates three, and the second call returns
    // the same node instead of adding more.
    ConfigData& third = root.Replace(PString("n"), 2);
    EXPECT_EQ(root.Count(PString("n")), 3);
    EXPECT_EQ(&root.Replace(PString("n"), 2), &third);
    EXPECT_EQ(&root.Find(PString("n"), 2), &third);
    ConfigData& text = root.Replace(PString("t"), PString("v"), 0);
    EXPECT_EQ(&root.Replace(PString("t"), PString("v"), 0), &text);
    // Three "n" children plus one "t".
    EXPECT_EQ(root.GetChildCount(), 4);

    // The unknown item is not one of root's children, so nothing is removed.
    EXPECT_FALSE(root.Remove(ConfigData::unknownItem, 0));
    EXPECT_EQ(root.GetChildCount(), 4);
    third << 9;
    // Remove given a node finds it by address, not by name or value.
    EXPECT_TRUE(root.Remove(third, 0)); // found as itself
    EXPECT_EQ(root.Count(PString("n")), 2);
    // After the earlier removal only occurrences 0 and 1 of "n" remain, so the second attempt at
    // index 1 misses.
    EXPECT_TRUE(root.Remove(PString("n"), 1));
    EXPECT_FALSE(root.Remove(PString("n"), 1));
    EXPECT_FALSE(root.Remove(PString("t"), PString("w"), 0));
    EXPECT_TRUE(root.Remove(PString("t"), PString("v"), 0));
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_TRUE(root.Remove(PString("n"), 0));
    EXPECT_FALSE(root.HasChildren());

    // Removal keeps the order of the rest, across list blocks.
    for (int i = 0; i < 30; ++i)
        root.New(PString("k")) << i;
    // The thirty children hold 0..29. Dropping index 13 (value 13) and then index 0 (value 0)
    // leaves 1..12 followed by 14..29, so index 12 holds 14.
    root.Remove(PString("k"), 13);
    root.Remove(PString("k"), 0);
    EXPECT_EQ(int(root[0]), 1);
    EXPECT_EQ(int(root[12]), 14);
    EXPECT_EQ(root.GetChildCount(), 28);

    ConfigData* adopted = new ConfigData(PString("own"));
    // The found node has the adopted pointer's address, so the node is linked in rather than
    // copied.
    root << adopted;
    EXPECT_EQ(&static_cast<const ConfigData&>(root).Find(PString("own")), adopted);
}

TEST(ConfigData, ConvertsScalarsByTheTable)
{
    ConfigData n;
    const struct {
        const char* text;
        bool asBool;
    } bools[] = {{"TRUE", true}, {"True", true}, {"1", true}, {" 1", false}, {"yes", false}, {"2", false},
                 {"true ", false}};
    // Only the exact texts "TRUE", "True" and "1" read as true. A leading or trailing space, "yes"
    // or "2" all read as false.
    for (const auto& row : bools) {
        n << PString(row.text);
        bool b = !row.asBool;
        n >> b;
        EXPECT_EQ(b, row.asBool) << row.text;
    }
    // A nonzero int reads as true.
    n << 2;
    bool b = false;
    n >> b;
    EXPECT_TRUE(b);
    n << 2.5f;
    b = true;
    n >> b; // a float leaves a bool as it was
    EXPECT_TRUE(b);
    n.SetIntArray(nullptr, 0);
    b = true;
    n >> b;
    EXPECT_TRUE(b);
    // An array of any kind reads as 0, 0.0, the null handle or a string
    // without text into a scalar, and leaves a bool as it was.
    const std::int32_t one = 1;
    const float half = 0.5f;
    const PString word("7");
    // Kinds 4, 5 and 6 are one-item int, float and text arrays. Every scalar target is overwritten
    // with zero or null, but the bool keeps its value.
    for (int kind = 4; kind <= 6; ++kind) {
        if (kind == 4)
            n.SetIntArray(&one, 1);
        else if (kind == 5)
            n.SetFloatArray(&half, 1);
        else
            n.SetPStringArray(&word, 1);
        int i = 7;
        long l = 7;
        unsigned u = 7;
        unsigned long ul = 7;
        unsigned short us = 7;
        float f = 7;
        PString text("kept");
        String str("kept");
        b = true;
        n >> i;
        n >> l;
        n >> u;
        n >> ul;
        n >> us;
        n >> f;
        n >> text;
        n >> str;
        n >> b;
        EXPECT_EQ(i, 0) << kind;
        EXPECT_EQ(l, 0) << kind;
        EXPECT_EQ(u, 0u) << kind;
        EXPECT_EQ(ul, 0u) << kind;
        EXPECT_EQ(us, 0u) << kind;
        EXPECT_EQ(f, 0.0f) << kind;
        EXPECT_TRUE(text.IsNull()) << kind;
        EXPECT_EQ(static_cast<const char*>(str), nullptr) << kind;
        EXPECT_TRUE(b) << kind;
    }

    // The signed read stops at the "x" and gives 0, while the unsigned read accepts the hex prefix
    // and gives 31, and "017" is read as octal 15. Leading spaces are skipped and trailing letters
    // ignored, and an overflow clamps to the type's maximum.
    n << PString("0x1F");
    EXPECT_EQ(int(n), 0);
    EXPECT_EQ(unsigned(n), 31u);
    n << PString("  -12abc");
    EXPECT_EQ(int(n), -12);
    n << PString("017");
    EXPECT_EQ(unsigned(n), 15u);
    n << PString("99999999999");
    EXPECT_EQ(int(n), INT32_MAX);
    EXPECT_EQ(unsigned(n), UINT32_MAX);
    n << PString("2.75x");
    EXPECT_EQ(float(n), 2.75f);
    // Float to int truncates toward zero, and the unsigned read gives the 32-bit pattern of -2.
    // 3e9 is out of int range and yields INT32_MIN.
    n << -2.9f;
    EXPECT_EQ(int(n), -2);
    EXPECT_EQ(unsigned(n), std::uint32_t(-2));
    n << 3e9f;
    EXPECT_EQ(int(n), INT32_MIN);
    // An unsigned short keeps only the low 16 bits, 0x5678.
    n << 0x12345678u;
    unsigned short us = 0;
    n >> us;
    EXPECT_EQ(us, 0x5678);
    EXPECT_EQ(float(n), float(0x12345678));

    // A node without data reads as 0 and nulls both string kinds, and unlike an array it sets a
    // bool to false.
    ConfigData none;
    EXPECT_EQ(int(none), 0);
    b = true;
    none >> b;
    EXPECT_FALSE(b);
    PString p("old");
    none >> p;
    EXPECT_TRUE(p.IsNull());
    String s("old");
    none >> s;
    EXPECT_EQ(static_cast<const char*>(s), nullptr);

    // Numbers read into text are formatted, and the float goes through the same seven-digit form
    // as FloatToString.
    n << -17;
    n >> p;
    EXPECT_STREQ(p.Text(), "-17");
    n << 0.25f;
    n >> s;
    EXPECT_STREQ(static_cast<const char*>(s), "0.25");
    // A null String or PString clears the node to no data (type 0), while an empty one stores a
    // text (type 3) of length 0.
    n << String();
    EXPECT_EQ(n.GetDataType(), 0);
    n << String("");
    EXPECT_EQ(n.GetDataType(), 3);
    EXPECT_EQ(static_cast<PString>(n).Length(), 0u);
    n << PString();
    EXPECT_EQ(n.GetDataType(), 0);
}

TEST(ConfigData, StoresAndReadsVectorsAndRecords)
{
    ConfigData n;
    // Vectors are stored as float arrays, type 5, one item per component.
    n << Vector3(1, 2, 3);
    EXPECT_EQ(n.GetDataType(), 5);
    EXPECT_EQ(n.GetArrayCount(), 3);
    EXPECT_EQ(static_cast<Vector3>(n), Vector3(1, 2, 3));
    Color c(9, 9, 9, 9);
    // A three-item array fills a Color with alpha 1, but a Vector4 needs four items and is left
    // unchanged.
    n >> c; // three items: alpha 1
    EXPECT_EQ(c, Color(1, 2, 3, 1));
    Vector4 v4(7, 7, 7, 7);
    n >> v4; // too short: unchanged
    EXPECT_EQ(v4, Vector4(7, 7, 7, 7));
    n << Color(0.1f, 0.2f, 0.3f, 0.4f);
    n >> c;
    EXPECT_EQ(c, Color(0.1f, 0.2f, 0.3f, 0.4f));

    // A Rect is a four-item int array (type 4), and a Range<int> takes its first two items, 1 and
    // 2.
    n << Rect(1, 2, 3, 4);
    EXPECT_EQ(n.GetDataType(), 4);
    EXPECT_EQ(static_cast<Rect>(n), Rect(1, 2, 3, 4));
    Range<int> ri{};
    n >> ri;
    EXPECT_EQ(ri.min, 1);
    EXPECT_EQ(ri.max, 2);
    n << Size(5, 6);
    EXPECT_EQ(static_cast<Size>(n), Size(5, 6));
    n << Point(-1, 8);
    EXPECT_EQ(static_cast<Point>(n), Point(-1, 8));
    // Ranges are stored in the given order, so min above max comes back as written.
    n << Range<float>{0.5f, -0.5f};
    Range<float> rf{};
    n >> rf;
    EXPECT_EQ(rf.min, 0.5f);
    EXPECT_EQ(rf.max, -0.5f);

    Quaternion q;
    q.Set(0.3f, 0.2f, 0.1f);
    // Only three items are stored, yet both x and w come back within 1e-6.
    n << q;
    EXPECT_EQ(n.GetArrayCount(), 3);
    Quaternion back(0, 0, 0, 0);
    n >> back;
    EXPECT_NEAR(back.x, q.x, 1e-6f);
    EXPECT_NEAR(back.w, q.w, 1e-6f);

    // A scalar is not a vector: the target stays.
    n << 5;
    Vector2 v2(3, 4);
    n >> v2;
    EXPECT_EQ(v2, Vector2(3, 4));
    // The int scalar is readable as a one-item int array, but not as a float array.
    ASSERT_NE(n.GetIntArray(), nullptr);
    EXPECT_EQ(n.GetIntArray()[0], 5);
    EXPECT_EQ(n.GetFloatArray(), nullptr);
}

TEST(ConfigData, BuildsAndExtendsArrays)
{
    ConfigData n;
    const std::int32_t ints[] = {1, 2, 3};
    // On a node without data AddIntArray acts as a set. The next call appends, giving 2 + 3 = 5
    // items with the last one 3.
    n.AddIntArray(ints, 2); // no data: set
    EXPECT_EQ(n.GetDataType(), 4);
    n.AddIntArray(ints, 3);
    ASSERT_EQ(n.GetArrayCount(), 5);
    EXPECT_EQ(n.GetIntArray()[4], 3);
    const float floats[] = {0.5f};
    // Adding floats to an int array is ignored.
    n.AddFloatArray(floats, 1); // another kind: nothing
    EXPECT_EQ(n.GetArrayCount(), 5);
    // A zero count empties the array but keeps its kind.
    n.SetIntArray(ints, 0);
    EXPECT_EQ(n.GetDataType(), 4);
    EXPECT_EQ(n.GetArrayCount(), 0);

    const PString texts[] = {PString("a"), PString(), PString("c")};
    // A null item is kept as null, and the appended "a" lands at index 3.
    n.SetPStringArray(texts, 3);
    n.AddPStringArray(texts, 1);
    ASSERT_EQ(n.GetArrayCount(), 4);
    EXPECT_TRUE(n.GetPStringArray()[1].IsNull());
    EXPECT_EQ(n.GetPStringArray()[3], PString("a"));
    DynamicArray<PString, 13> list;
    for (int i = 0; i < 20; ++i)
        list.Add(PString(std::to_string(i).c_str()));
    n.SetPStringList(list);
    ASSERT_EQ(n.GetArrayCount(), 20);
    EXPECT_STREQ(n.GetPStringArray()[19].Text(), "19");
    // A single text is readable as a one-item text array.
    n << PString("solo");
    ASSERT_NE(n.GetPStringArray(), nullptr);
    EXPECT_STREQ(n.GetPStringArray()[0].Text(), "solo");
}

TEST(ConfigData, ComparesDataOnly)
{
    ConfigData a(PString("a")), b(PString("b"));
    EXPECT_TRUE(a.CompareData(b));
    b << PString("");
    EXPECT_FALSE(a.CompareData(b));
    EXPECT_FALSE(b.CompareData(a));
    const float items[] = {1.5f, -0.0f};
    a.SetFloatArray(items, 2);
    b.SetFloatArray(items, 2);
    EXPECT_TRUE(a.CompareData(b));
    const float other[] = {1.5f, 0.0f};
    b.SetFloatArray(other, 2); // -0 and 0 differ in their bits
    EXPECT_FALSE(a.CompareData(b));
    a << 3;
    b << 3.0f;
    EXPECT_FALSE(a.CompareData(b));
    b << 3;
    EXPECT_TRUE(a.CompareData(b));
    b.New(PString("child"));
    EXPECT_TRUE(a.CompareData(b));
}

TEST(ConfigData, ChecksumsItsByteStream)
{
    ConfigData root(PString("r"));
    root(PString("i")) << 258;
    root(PString("f")) << 0.5f;
    root(PString("t")) << PString("hi");
    const std::int32_t ints[] = {7, -1};
    root(PString("a")).SetIntArray(ints, 2);
    root.New();
    // The stream walks the tree depth first. Each node contributes its name and a zero byte, then
    // its data: a zero word when there is none, an int as a little-endian word, a float as its
    // text without terminator, a text with its terminator, and an array as its count and then its
    // items.
    std::vector<std::uint8_t> bytes;
    Append(bytes, "r", true);
    AppendWord(bytes, 0);
    Append(bytes, "i", true);
    AppendWord(bytes, 258);
    Append(bytes, "f", true);
    Append(bytes, "0.5", false);
    Append(bytes, "t", true);
    Append(bytes, "hi", true);
    Append(bytes, "a", true);
    AppendWord(bytes, 2);
    AppendWord(bytes, 7);
    AppendWord(bytes, 0xFFFFFFFFu);
    // The nameless child adds no name bytes at all, not even a zero byte, only its empty-data
    // word.
    AppendWord(bytes, 0); // the nameless child without data
    EXPECT_EQ(root.Crc(), BitwiseCrc(bytes));
    // This pins the helper itself to a fixed result for the nine digits, so a fault in BitwiseCrc
    // cannot hide a matching fault in Crc.
    EXPECT_EQ(BitwiseCrc({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xFC891918u);

    // Leaving out the first-level children named t.
    ConfigData copy(root);
    EXPECT_EQ(copy.Crc(), root.Crc());
    // Crc with a name skips first-level children of that name, which matches the checksum of a
    // copy with "t" removed.
    copy.Remove(PString("t"));
    EXPECT_EQ(root.Crc(PString("t")), copy.Crc());
    // Names are part of the stream, so a rename changes the checksum.
    root.Find(PString("i")).SetName(PString("j"));
    EXPECT_NE(root.Crc(), copy.Crc());
}

TEST(ConfigData, WritesFloatsToSevenDigits)
{
    const struct {
        float v;
        const char* text;
    } rows[] = {
        {1, "1.0"},          {0.5f, "0.5"},           {-2.25f, "-2.25"},      {0, "0.0"},
        {123456, "123456.0"}, {1234567, "1234567"},   {0.05f, "5.e-002"},     {1e10f, "1.e+010"},
        {12345678, "1.234568e+007"}, {0.25f, "0.25"}, {0.1f, "0.1"},          {-1e-20f, "-1.e-020"},
        {9999999.0f, "9999999"}, {3.1415927f, "3.141593"}, {100, "100.0"},
    };
    // Values are written to seven significant digits. A whole number of up to six digits gains
    // ".0", seven digits are printed bare, and anything larger or tiny switches to a mantissa with
    // a signed three-digit exponent, as in "1.234568e+007" and "5.e-002".
    for (const auto& row : rows)
        EXPECT_STREQ(static_cast<const char*>(ConfigData::FloatToString(row.v)), row.text) << row.v;
}

TEST(ConfigData, CopiesAndDestroysDeepTreesWithoutRecursion)
{
    ConfigData root(PString("top"));
    ConfigData* node = &root;
    // This builds a chain of 200000 single-child levels, and every thousandth level gets an int,
    // starting with 0 at the first child.
    for (int i = 0; i < 200000; ++i) {
        node = &node->New(PString("deep"));
        if (i % 1000 == 0)
            *node << i;
    }
    ConfigData copy(root);
    EXPECT_EQ(copy.Crc(), root.Crc());
    ConfigData assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetChildCount(), 1);
    EXPECT_EQ(int(assigned[0]), 0);
    // Assigning a node its own descendant.
    ConfigData small(PString("s"));
    small.New(PString("x")).New(PString("y")) << 3;
    // The source is a grandchild of the node being overwritten. The result keeps x's name and its
    // child y holding 3, so the descendant's content survives the assignment.
    small = small[0];
    EXPECT_EQ(small.GetName(), PString("x"));
    EXPECT_EQ(int(small[0]), 3);
}
