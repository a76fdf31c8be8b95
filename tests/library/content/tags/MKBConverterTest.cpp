// Tag type conversion: the number test, each converter, the chains through
// text, and the pairs that convert to nothing.
#include "library/content/TagText.h"

#include "content/tags/MKBConverter.h"
#include "content/values/KUID.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dapplex;

namespace {

Ref<MKBRawDataCore> textBlock(const char* t)
{
    // The NUL is part of the copied block, so "12" makes three bytes.
    return MKBRawDataCore::CreateCopy(t, unsigned(std::strlen(t) + 1));
}

template <class T>
Ref<MKBRawDataCore> values(std::initializer_list<T> list)
{
    // Copies the list's raw bytes, count times sizeof(T): two int32 values make an 8-byte block.
    return MKBRawDataCore::CreateCopy(list.begin(), unsigned(list.size() * sizeof(T)));
}

std::string asText(MKBDataType from, const Ref<MKBRawDataCore>& in)
{
    Ref<MKBRawDataCore> out = MKBConverter::Convert(from, in, kMKBText);
    return out ? std::string(out->Text()) : std::string("<none>");
}

template <class T>
bool single(const Ref<MKBRawDataCore>& block, T& value)
{
    // Only a block holding exactly one T is accepted; a block of two values reads as no value.
    if (!block || block->Size() != sizeof(T))
        return false;
    std::memcpy(&value, block->Data(), sizeof(T));
    return true;
}

TEST(MKBConverter, NumberTest)
{
    // Trailing blanks are accepted, and a text of only blanks, or "-" and blanks, passes too.
    for (const char* yes : {"5", "-5", "5.", ".5", "-1.5e-3", "1.5e+10", "7  \t", "-  ", "  "})
        EXPECT_TRUE(MKBConverter::IsNumber(yes)) << '"' << yes << '"';
    // A leading '+' or blank is refused, and an exponent needs a lower-case 'e' with a sign and
    // digits.
    for (const char* no : {"+5", " 5", "1e5", "1.5E+3", "1.5e3", "1,2", "-", "", "1.5e+", "1.2.3", "0x10", "12abc"})
        EXPECT_FALSE(MKBConverter::IsNumber(no)) << '"' << no << '"';
}

TEST(MKBConverter, TextToNumbers)
{
    int i = 0;
    float f = 0;
    EXPECT_TRUE(single(MKBConverter::Convert(kMKBText, textBlock("12"), kMKBInt), i));
    EXPECT_EQ(i, 12);
    // "1.9" passes the number test and is cut to 1 as an int.
    EXPECT_TRUE(single(MKBConverter::Convert(kMKBText, textBlock("1.9"), kMKBInt), i));
    EXPECT_EQ(i, 1);
    // A text that fails the number test gives no block at all.
    EXPECT_FALSE(MKBConverter::Convert(kMKBText, textBlock("12abc"), kMKBInt));
    EXPECT_TRUE(single(MKBConverter::Convert(kMKBText, textBlock("-1.5e-3"), kMKBFloat), f));
    EXPECT_FLOAT_EQ(f, -1.5e-3f);
    // A text that passes the test without a number in it reads as 0.
    EXPECT_TRUE(single(MKBConverter::Convert(kMKBText, textBlock("-  "), kMKBInt), i));
    EXPECT_EQ(i, 0);
    // An absent text is the empty text: no number.
    EXPECT_FALSE(MKBConverter::Convert(kMKBText, MKBRawDataCore::CreateView(nullptr, 0, nullptr), kMKBInt));
}

TEST(MKBConverter, ValuesToText)
{
    EXPECT_EQ(asText(kMKBInt, values<std::int32_t>({12})), "12");
    // Several values become one text joined by commas.
    EXPECT_EQ(asText(kMKBInt, values<std::int32_t>({3, 4})), "3,4");
    // Three bytes are not a whole int32, so nothing converts.
    EXPECT_EQ(asText(kMKBInt, MKBRawDataCore::CreateCopy("abc", 3)), "<none>");
    EXPECT_EQ(asText(kMKBFloat, values<float>({0.1f})), "0.1");
    EXPECT_EQ(asText(kMKBFloat, values<float>({1.0f, 2.5f})), "1,2.5");
    // Large floats are written with an exponent of three digits.
    EXPECT_EQ(asText(kMKBFloat, values<float>({1e10f})), "1e+010");
    unsigned char packed[8];
    KUID::FromFields(12, 34, 5).Pack(packed);
    EXPECT_EQ(asText(kMKBKUID, MKBRawDataCore::CreateCopy(packed, 8)), "<kuid2:12:34:5>");
    // A KUID block of the wrong size still converts, to the text "<NULL>", rather than failing.
    EXPECT_EQ(asText(kMKBKUID, MKBRawDataCore::CreateCopy(packed, 7)), "<NULL>");
}

TEST(MKBConverter, ChainsGoThroughText)
{
    float f = 0;
    int i = 0;
    EXPECT_TRUE(single(MKBConverter::Convert(kMKBInt, values<std::int32_t>({12}), kMKBFloat), f));
    EXPECT_EQ(f, 12.0f);
    EXPECT_TRUE(single(MKBConverter::Convert(kMKBFloat, values<float>({2.5f}), kMKBInt), i));
    // The chain through text gives "2.5", which the int reading cuts to 2.
    EXPECT_EQ(i, 2);

    unsigned char packed[8];
    KUID(7, 8).Pack(packed);
    Ref<MKBRawDataCore> kuidText = MKBConverter::Convert(kMKBKUID, MKBRawDataCore::CreateCopy(packed, 8), kMKBText);
    Ref<MKBRawDataCore> back = MKBConverter::Convert(kMKBText, kuidText, kMKBKUID);
    ASSERT_TRUE(back);
    EXPECT_EQ(KUID::Unpack(back->Data()), KUID(7, 8));
    // Malformed text is the null KUID, packed.
    back = MKBConverter::Convert(kMKBText, textBlock("abc"), kMKBKUID);
    ASSERT_TRUE(back);
    EXPECT_EQ(KUID::Unpack(back->Data()), KUID::FromFields(-1, -1, 127));
}

TEST(MKBConverter, SameTypeSharesTheBlockAndOtherPairsGiveNothing)
{
    Ref<MKBRawDataCore> block = textBlock("x");
    // A conversion to the same type hands back the very block given, for raw data as for text.
    EXPECT_EQ(MKBConverter::Convert(kMKBText, block, kMKBText).Get(), block.Get());
    EXPECT_EQ(MKBConverter::Convert(kMKBRaw, block, kMKBRaw).Get(), block.Get());
    // Raw, empty, container and binary-text blocks convert to no other type here.
    EXPECT_FALSE(MKBConverter::Convert(kMKBRaw, block, kMKBText));
    EXPECT_FALSE(MKBConverter::Convert(kMKBEmpty, block, kMKBText));
    EXPECT_FALSE(MKBConverter::Convert(kMKBContainer, block, kMKBKUID));
    EXPECT_FALSE(MKBConverter::Convert(kMKBBinaryText, block, kMKBText));
}

} // namespace
