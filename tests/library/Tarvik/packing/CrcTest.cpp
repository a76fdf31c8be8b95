// The archive checksum: its check value, its identity on empty input, and
// that a sum carried across pieces equals the sum of the whole.
#include "Qor/Tarvik/packing/Crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Crc, CheckValueOfTheNineDigits)
{
    EXPECT_EQ(Qor::Crc::Calc("123456789", 9, 0), 0xFC891918ul);
}

TEST(Crc, EmptyInputAnswersThePreviousSum)
{
    EXPECT_EQ(Qor::Crc::Calc("x", 0, 0), 0ul);
    EXPECT_EQ(Qor::Crc::Calc("x", 0, 0xDEADBEEFul), 0xDEADBEEFul);
}

TEST(Crc, ChainsAtEverySplitPoint)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += char(i * 37 + 11);
    const unsigned long whole = Qor::Crc::Calc(text.data(), text.size(), 0);
    for (std::size_t cut = 0; cut <= text.size(); cut += 7) {
        const unsigned long first = Qor::Crc::Calc(text.data(), cut, 0);
        EXPECT_EQ(Qor::Crc::Calc(text.data() + cut, text.size() - cut, first), whole) << "cut at " << cut;
    }
    EXPECT_LE(whole, 0xFFFFFFFFul);
}

} // namespace
