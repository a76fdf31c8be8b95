// Locale-free numbers: parsing measured against strtod/strtol in the "C"
// locale, the three-digit exponents of printed numbers, and both under a
// locale whose decimal separator is a comma.
#include "host/Numbers.h"

#include "DecimalCommaLocale.h"

#include <bit>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <vector>

namespace {

TEST(Numbers, ScanAgreesWithTheCLibraryInTheCLocale)
{
    const char* doubles[] = {"2.5", "  -2.5e3xyz", "+.5", "5.", "1e", "1e+", "0x1p4", "0X.8", "0x", "-0xg",
                             "inf", "-Infinity!", "nan", "NAN(123)", "1e999", "-1e-999", "4.9e-324",
                             "+-1", "-", ".", "abc", "", "\t\n 7", "1,5", "00012.50",
                             // a sign after "0x" ends the number at the "0"
                             "0x-1.5", "0X+8", "-0x-1", "0x-"};
    // An explicit "C" locale object lets the reference calls read a period as the decimal point,
    // whatever the process locale is.
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    for (const char* text : doubles) {
        char* end = nullptr;
        double expected = strtod_l(text, &end, c);
        // 99 is a sentinel: consumed must be overwritten to match the offset strtod reports, 0
        // where no number starts.
        std::size_t consumed = 99;
        double got = host::scanDouble(text, &consumed);
        EXPECT_EQ(consumed, std::size_t(end - text)) << '"' << text << '"';
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(got, expected) << '"' << text << '"';
    }
    // The float scan against strtof, on the same texts and on those whose
    // float lies between two doubles' roundings: halfway between two floats
    // or a hair from it, at the top of the range and among the smallest.
    const char* floats[] = {"0.003715073107741773", "1.00000005960464477539062500001", "0x1.000001p0",
                            "0x1.0000010000001p0", "0x1.fffffefp127", "0x1.ffffffp127", "3.4028235e38",
                            "3.4028236e38", "-1e39", "7.006492321624085e-46", "7.006492321624087e-46", "1e-46",
                            "2.1019476964872256e-45"};
    std::vector<const char*> allFloats(std::begin(doubles), std::end(doubles));
    allFloats.insert(allFloats.end(), std::begin(floats), std::end(floats));
    for (const char* text : allFloats) {
        char* end = nullptr;
        const float expected = strtof_l(text, &end, c);
        std::size_t consumed = 99;
        const float got = host::scanFloat(text, &consumed);
        EXPECT_EQ(consumed, std::size_t(end - text)) << '"' << text << '"';
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
                << '"' << text << "\" read as " << got << ", not " << expected;
    }

    struct LongCase {
        const char* text;
        int base;
    } longs[] = {{"42", 10},   {"  -17z", 10}, {"+0", 10},  {"0x1A", 0},   {"0x1A", 16}, {"1A", 16},
                 {"0x", 16},   {"0xg", 0},     {"010", 0},  {"089", 0},    {"-", 10},    {"zz", 36},
                 {"99999999999999999999", 10}, {"-99999999999999999999", 10},
                 {"9223372036854775807", 10},  {"-9223372036854775808", 10}};
    // Octal and overflow follow strtol. "089" in base 0 reads as octal and stops after the "0";
    // "99999999999999999999" clamps to LONG_MAX.
    for (const LongCase& l : longs) {
        char* end = nullptr;
        long expected = strtol_l(l.text, &end, l.base, c);
        std::size_t consumed = 99;
        EXPECT_EQ(host::scanLong(l.text, &consumed, l.base), expected) << l.text << " base " << l.base;
        EXPECT_EQ(consumed, std::size_t(end - l.text)) << l.text << " base " << l.base;
    }
    freelocale(c);

    // Bases 1, 37 and -2, outside what strtol accepts, give 0 and consume nothing.
    for (int badBase : {1, 37, -2}) {
        std::size_t consumed = 99;
        EXPECT_EQ(host::scanLong("12", &consumed, badBase), 0) << badBase;
        EXPECT_EQ(consumed, 0u) << badBase;
    }
}

TEST(Numbers, ParseTakesTheWholeTextOnly)
{
    EXPECT_EQ(host::parseDouble("2.5"), 2.5);
    EXPECT_EQ(host::parseDouble("+2.5"), 2.5);
    EXPECT_EQ(host::parseDouble("-1e-3"), -0.001);
    EXPECT_EQ(host::parseDouble("0x1p4"), 16.0);
    // Underflow is accepted as its nearest value, while overflow such as "1e999" below is refused.
    EXPECT_EQ(host::parseDouble("1e-400"), 0.0); // underflow keeps the nearest value
    EXPECT_TRUE(std::isinf(*host::parseDouble("-inf")));
    // No surrounding blanks, comma decimal or trailing text is accepted: the number must fill the
    // whole text.
    for (const char* refused : {"", " 2.5", "2.5 ", "2,5", "1e999", "+-1", "abc", "0x", "0x-1"})
        EXPECT_FALSE(host::parseDouble(refused).has_value()) << '"' << refused << '"';

    EXPECT_EQ(host::parseInt("42"), 42);
    // parseInt spans the full 64-bit range; one past either end is refused below.
    EXPECT_EQ(host::parseInt("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(host::parseInt("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(host::parseInt("ff", 16), 255);
    // Base 16 accepts a "0x" prefix, while the default base refuses "0x10".
    EXPECT_EQ(host::parseInt("0xFF", 16), 255);
    EXPECT_EQ(host::parseInt("0x1f", 0), 31);
    EXPECT_EQ(host::parseInt("010", 0), 8);
    for (const char* refused : {"", " 1", "1 ", "9223372036854775808", "-9223372036854775809", "0x10", "1.5", "+"})
        EXPECT_FALSE(host::parseInt(refused).has_value()) << '"' << refused << '"';
}

TEST(Numbers, IntegerTextInARadix)
{
    struct Case {
        int value;
        unsigned radix;
        const char* text;
    };
    // Radix 10 keeps the sign, while radixes 16 and 2 show a negative value as its 32-bit
    // two's-complement pattern, so -1 becomes "ffffffff". Radixes 1 and 37 give empty text.
    const Case cases[] = {
        {0, 10, "0"},          {-42, 10, "-42"},           {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},       {-1, 16, "ffffffff"},       {-1, 2, "11111111111111111111111111111111"},
        {35, 36, "z"},         {7, 1, ""},                 {7, 37, ""},
    };
    for (const Case& c : cases) {
        char digits[host::kIntegerTextSize];
        EXPECT_EQ(host::integerText(c.value, c.radix, digits), c.text) << c.value << " in radix " << c.radix;
    }
}

TEST(Numbers, FormatWidensOnlyPrintedExponents)
{
    // Exponents are printed with at least three digits: "1e+10" becomes "1e+010", while "3e+100"
    // already has three. Widening comes before width padding, so "%10.2e" of 12345 gives the nine
    // characters "1.23e+004" padded to ten.
    EXPECT_EQ(host::formatC("%g", 1e10), "1e+010");
    EXPECT_EQ(host::formatC("%e", 1.5e-7), "1.500000e-007");
    EXPECT_EQ(host::formatC("%G|%E", 2.5e-12, 3e100), "2.5E-012|3.000000E+100");
    // The width counts the widened exponent.
    EXPECT_EQ(host::formatC("%10.2e|%-9g|%+012.1E|%8g", 12345.0, 1e-5, -0.5, INFINITY),
              " 1.23e+004|1e-005   |-0005.0E-001|     inf");
    // Only exponent forms change; %g output without an exponent stays as printf writes it.
    EXPECT_EQ(host::formatC("%g %g", 0.5, 123456789.0), "0.5 1.23457e+008");
    EXPECT_EQ(host::formatC("%Lg", 1e20L), "1e+020");
    // Literal text and strings that merely look like exponents stay as written.
    EXPECT_EQ(host::formatC("1e+10 %d %s", 7, "2e+5"), "1e+10 7 2e+5");
    EXPECT_EQ(host::formatC("%.3f %5.1f%%", 2.5, -0.25), "2.500  -0.2%");
    // Widths and precisions given by '*' take their arguments in order, ahead of the value.
    EXPECT_EQ(host::formatC("%*.*f|%-*d|", 8, 2, 3.14159, 4, 7), "    3.14|7   |");
    EXPECT_EQ(host::formatC("%.*f", -1, 0.5), "0.500000"); // a negative precision counts as none
    EXPECT_EQ(host::formatC("%ld %lld %zu %x %c %05d", -5L, 1LL << 40, std::size_t(9), 255u, 'k', 42),
              "-5 1099511627776 9 ff k 00042");
    // Positional "%n$" arguments are honoured, so "%2$s %1$s" swaps them.
    EXPECT_EQ(host::formatC("%2$s %1$s", "b", "a"), "a b");

    std::string longText(1000, 'q');
    // A result of over a thousand characters comes back whole.
    EXPECT_EQ(host::formatC("<%s>", longText.c_str()), "<" + longText + ">");

    // Only an exponent following a digit is widened: "e+1" stays, "x1e-2" widens, and "3e+123"
    // already has three digits.
    EXPECT_EQ(host::widenExponents("1e+5 and 2.5E-07 or 3e+123, e+1, x1e-2"), "1e+005 and 2.5E-007 or 3e+123, e+1, x1e-002");
}

// The tests of this fixture run under a decimal-comma locale.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // active() tells whether the member switched the process to a decimal-comma locale.
        // Without one, the checks below would prove nothing, so the fixture skips.
        if (!locale_.active())
            GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef could not generate one (status " << locale_.status()
                         << ")";
    }
    testing_support::DecimalCommaLocale locale_;
};

TEST_F(DecimalCommaLocale, ParseAndFormatIgnoreIt)
{
    // These two checks confirm the locale really took effect, so the later checks would catch any
    // parser or formatter that followed it.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5"); // the C library itself now writes commas

    EXPECT_EQ(host::parseDouble("2.5"), 2.5);
    // The comma is refused even though the locale now uses it as the decimal point.
    EXPECT_FALSE(host::parseDouble("2,5").has_value());
    std::size_t consumed = 0;
    EXPECT_EQ(host::scanDouble(" 1.25e2,", &consumed), 125.0);
    // " 1.25e2," consumes 7 characters, the leading space and "1.25e2", stopping at the comma.
    EXPECT_EQ(consumed, 7u);
    EXPECT_EQ(host::scanDouble("1e999", &consumed), HUGE_VAL); // the out-of-range path too
    EXPECT_EQ(host::scanFloat("1.5e39,", &consumed), HUGE_VALF);
    // "1.5e39" overflows a float, so HUGE_VALF comes back with its 6 characters consumed.
    EXPECT_EQ(consumed, 6u);
    EXPECT_EQ(host::scanFloat("2.5,", &consumed), 2.5f);
    EXPECT_EQ(host::formatC("%.2f|%g|%e", 2.5, 1e10, 0.125), "2.50|1e+010|1.250000e-001");
    // The "'" grouping flag adds no thousands separators.
    EXPECT_EQ(host::formatC("%'d", 1234567), "1234567");
}

} // namespace
