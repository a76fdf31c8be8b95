// Text to float on every road that makes one, the number scan, the text tag
// reader's floats and float lists, and the text-to-float converter, held
// against the C library's single-precision scan in the "C" locale: each
// decimal is rounded once, to the nearest float. The hard decimals lie next
// to the halfway point between two floats, where a read that rounds to a
// double first and then to a float ends one step off.
#include "library/content/TagText.h"

#include "content/tags/MKBConverter.h"
#include "content/values/NumberScan.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

using namespace dapplex;

namespace {

float referenceFloat(const std::string& text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtof_l(text.c_str(), nullptr, c);
}

std::string shortest(float value)
{
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The reads of one road that missed the nearest float (equal bits, so that
// -0 and 0 differ), with the first few shown.
struct Misses {
    unsigned count = 0, of = 0;
    std::string shown;

    void check(const std::string& text, float got)
    {
        ++of;
        const float expected = referenceFloat(text);
        if (std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(expected))
            return;
        if (count++ < 3)
            shown += "\n  \"" + text + "\" read as " + shortest(got) + ", the nearest float is " + shortest(expected);
    }
};

std::ostream& operator<<(std::ostream& out, const Misses& m)
{
    return out << m.count << " of " << m.of << " one step or more off" << m.shown;
}

// Decimals of `significant` digits nearest the halfway points above random
// floats of [2^lowest, 2^highest), in the form `format` gives (fixed: plain
// decimals, as tag files hold them; scientific: with an "e-" or "e+"
// exponent), half of them negative.
std::vector<std::string> nearHalfway(unsigned count, int lowest, int highest, int significant, std::chars_format format,
                                     unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> exponent(lowest, highest - 1);
    std::uniform_int_distribution<std::uint32_t> fraction(0, (1u << 23) - 1);
    std::vector<std::string> texts;
    while (texts.size() < count) {
        const float below = std::ldexp(1.0f + float(fraction(random)) / float(1u << 23), exponent(random));
        const double halfway = (double(below) + double(std::nextafter(below, INFINITY))) / 2;
        int precision = significant - 1;
        if (format == std::chars_format::fixed)
            precision -= int(std::floor(std::log10(halfway)));
        char digits[64];
        const auto printed = std::to_chars(digits, digits + sizeof digits, halfway, format, precision);
        std::string text(digits, printed.ptr);
        if (texts.size() % 2)
            text.insert(0, "-");
        texts.push_back(text);
    }
    return texts;
}

// The hard cases written out: decimals a hair from halfway between two
// floats, on the plain road (a long tail of zeros sends one to the full
// scan), in exponent form among the smallest floats, and at the top of the
// float range, where a decimal above the largest float may still round to
// it; a decimal just past that point, which overflows, and two beside half
// the smallest float stand with them as edges.
const char* const kHardDecimals[] = {
    "0.003715073107741773", "-0.003715073107741773", "0.003715073107741773000000", "0.5000000298023224",
    "0.0003524054918671027", "0.000009126496024691733", "0.09107529744505882", "4.572213411331177",
    "-21.59263515472412", "95.291652679443359", "6.305843089461677e-45", "3.939750632449223e-42",
    "-6.150530174168236e-40", "3.4028235e+38", "-3.4028235e+38", "3.4028236e+38",
    "7.006492321624085e-46", "7.006492321624087e-46",
};

std::vector<std::string> hardAndGenerated()
{
    std::vector<std::string> all(std::begin(kHardDecimals), std::end(kHardDecimals));
    for (int significant : {16, 17}) {
        const auto plain = nearHalfway(2000, -20, 20, significant, std::chars_format::fixed, 53u + unsigned(significant));
        all.insert(all.end(), plain.begin(), plain.end());
        // Down into the smallest floats, whose halfway points have fewer bits.
        const auto exponent = nearHalfway(500, -149, 127, significant, std::chars_format::scientific, 7u);
        all.insert(all.end(), exponent.begin(), exponent.end());
    }
    return all;
}

TEST(FloatText, ScanRoundsOnceToTheNearestFloat)
{
    Misses hard, nearby, shortOnes;
    for (const char* text : kHardDecimals)
        hard.check(text, scanFloatOrZero(text));
    EXPECT_EQ(hard.count, 0u) << hard;
    // Plain decimals of 16 digits on both sides of the halfway point.
    for (const std::string& text : nearHalfway(20000, -20, 20, 16, std::chars_format::fixed, 1))
        nearby.check(text, scanFloatOrZero(text));
    EXPECT_EQ(nearby.count, 0u) << nearby;
    // Short decimals, the tag files' common numbers, on the plain road.
    std::mt19937 random(2);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = std::to_string(int(random() % 20001) - 10000) + "." + std::to_string(random() % 1000000);
        shortOnes.check(text, scanFloatOrZero(text));
    }
    EXPECT_EQ(shortOnes.count, 0u) << shortOnes;
}

TEST(FloatText, TagReaderAndConverterRoundOnceToo)
{
    const std::vector<std::string> texts = hardAndGenerated();
    Misses converter, single, listed;
    std::string file;
    std::vector<std::size_t> plain;
    std::string list;
    unsigned lists = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The tag reader takes plain decimals only; an exponent makes a text.
        if (texts[i].find('e') == std::string::npos) {
            file += "f" + std::to_string(i) + "\t" + texts[i] + "\r\n";
            plain.push_back(i);
            if (list.size() + texts[i].size() + 2 > 256) {
                file += "l" + std::to_string(lists++) + " " + list + "\r\n";
                list.clear();
            }
            list += (list.empty() ? "" : i % 2 ? ", " : " ") + texts[i];
        }
        Ref<MKBRawDataCore> block = MKBRawDataCore::CreateCopy(texts[i].c_str(), unsigned(texts[i].size() + 1));
        Ref<MKBRawDataCore> converted = MKBConverter::Convert(kMKBText, block, kMKBFloat);
        ASSERT_TRUE(converted && converted->Size() == 4) << texts[i];
        float value;
        std::memcpy(&value, converted->Data(), 4);
        converter.check(texts[i], value);
    }
    file += "l" + std::to_string(lists++) + " " + list + "\r\n";

    const TDBContainer tags = tagtest::readTags(file);
    for (std::size_t i : plain)
        single.check(texts[i], tags.GetFloat(("f" + std::to_string(i)).c_str(), NAN));

    // Each list read back in order against the texts it was made of.
    std::size_t next = 0;
    for (unsigned l = 0; l < lists; ++l) {
        const Ref<MKBChunk> tag = tags.GetChunk()->Find(("l" + std::to_string(l)).c_str());
        ASSERT_TRUE(tag && tag->GetDataType() == kMKBFloat) << "list " << l;
        const Ref<MKBRawDataCore> data = tag->GetRawData();
        for (unsigned k = 0; k < data->Size() / 4; ++k, ++next) {
            ASSERT_LT(next, plain.size());
            float value;
            std::memcpy(&value, data->Data() + 4 * k, 4);
            listed.check(texts[plain[next]], value);
        }
    }
    EXPECT_EQ(next, plain.size());
    EXPECT_EQ(converter.count, 0u) << "converter: " << converter;
    EXPECT_EQ(single.count, 0u) << "single floats: " << single;
    EXPECT_EQ(listed.count, 0u) << "float lists: " << listed;
}

} // namespace
