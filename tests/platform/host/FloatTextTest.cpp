// The "%g" text of floats: the forms at the edges of the fixed and exponent
// forms, rounding ties, and agreement with formatC over a spread of bit
// patterns of every exponent.
#include "host/FloatText.h"

#include "host/Numbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string text(float v)
{
    char out[host::kFloatTextMax];
    return std::string(out, host::formatFloatG(v, out));
}

TEST(FloatText, FormsAtTheEdges)
{
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {2.0f, "2"},
        {0.5f, "0.5"},
        {-3.125f, "-3.125"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.333333"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-005"},
        {123456.0f, "123456"},
        {999999.0f, "999999"},
        {1e6f, "1e+006"},
        {1e10f, "1e+010"},
        {1234567.0f, "1.23457e+006"},
        // Ties of the exact value round to even.
        {123456.5f, "123456"},
        {123457.5f, "123458"},
        {1234565.0f, "1.23456e+006"},
        {1234575.0f, "1.23458e+006"},
        // Rounding carries into the next power of ten.
        {999999.5f, "1e+006"},
        {9999995.0f, "1e+007"},
        {0.0009999996f, "0.001"},
        {3.4028235e38f, "3.40282e+038"},
        {1.17549435e-38f, "1.17549e-038"},
        {std::bit_cast<float>(std::uint32_t(1)), "1.4013e-045"},
        {-std::bit_cast<float>(std::uint32_t(1)), "-1.4013e-045"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
        {-NAN, "-nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.value), c.expected) << c.expected;
}

TEST(FloatText, AgreesWithPrintfAcrossTheBitPatterns)
{
    // A step that is odd and not a power of two visits every exponent with
    // many mantissas; the neighbours of each pattern add the values one unit
    // apart, where rounding ties and carries sit.
    for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 8191) {
        for (std::uint32_t near : {std::uint32_t(bits), std::uint32_t(bits) + 1}) {
            const float v = std::bit_cast<float>(near);
            const std::string expected = host::formatC("%g", double(v));
            ASSERT_EQ(text(v), expected) << std::hex << near;
        }
    }
}

} // namespace
