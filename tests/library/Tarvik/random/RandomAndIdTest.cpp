// The generators' exact sequences and ranges, ids in text and bytes,
// versions and the frame lock.
#include "Qor/Tarvik/text/DynamicBuffer.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/Version.h"
#include "Qor/Tarvik/random/LCRand.h"
#include "Qor/Tarvik/random/Rand.h"
#include "Qor/Tarvik/random/UId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Qor;

TEST(LCRand, FollowsTheCongruentialSequence)
{
    // With seed 1, the first step gives 1 × 16807 = 16807 and the second gives 16807 × 16807 =
    // 282475249. GetSeed then reports the latest state.
    LCRand one(1);
    EXPECT_EQ(one.GetRandom(), 16807u);
    EXPECT_EQ(one.GetRandom(), 282475249u);
    EXPECT_EQ(one.GetSeed(), 282475249u);
    LCRand zero(0);
    // Zero times the multiplier is still zero, so a zero seed never leaves zero.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zero(), 0u);
    // Past Schrage's split the result stays within 1 .. 2^32 - 2.
    LCRand big(0xFFFFFFFEu);
    const std::uint32_t next = big.GetRandom();
    // The expected value is computed in 64 bits to avoid overflow. GetRandom must reach the same
    // result through its 32-bit split.
    EXPECT_EQ(next, std::uint32_t((std::uint64_t(0xFFFFFFFEu) * 16807u) % 4294967295u));
}

TEST(Rand, RangedDrawsCoverTheirClosedRange)
{
    // Each Draw helper maps a raw 32-bit draw onto a closed range. A raw 0 lands on the low end
    // and 0xFFFFFFFF on the high end, even across the full int32 span and for a unit float of
    // exactly 1.0.
    EXPECT_EQ(detail::DrawInt(0, 10), 0);
    EXPECT_EQ(detail::DrawInt(0xFFFFFFFFu, 10), 10);
    EXPECT_EQ(detail::DrawCount(0xFFFFFFFFu, 7u), 7u);
    EXPECT_EQ(detail::DrawIntBetween(0xFFFFFFFFu, -5, 5), 5);
    EXPECT_EQ(detail::DrawIntBetween(0, INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(detail::DrawIntBetween(0xFFFFFFFFu, INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(detail::DrawUnit(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(detail::DrawBetween(0, 2.0f, 3.0f), 2.0f);

    Rand r;
    r.SetSeed(99);
    // A thousand seeded draws check that both ends of each range are inclusive and that no value
    // falls outside them.
    for (int i = 0; i < 1000; ++i) {
        const int v = r.NextInt(10);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 10);
        const float f = r(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
    }
}

TEST(Rand, TableSizesHaveTheirFloors)
{
    // The small request is raised to the floors: a 250-entry table, a lag of 147 and a 100-entry
    // seed table. The wider request keeps its 1000 entries and takes a lag of 522.
    const Rand small(10);
    EXPECT_EQ(small.TableSize(), 250);
    EXPECT_EQ(small.Lag(), 147);
    EXPECT_EQ(small.SeedTableSize(), 100);
    const Rand wide(1000, 50);
    EXPECT_EQ(wide.TableSize(), 1000);
    EXPECT_EQ(wide.Lag(), 522);
    EXPECT_EQ(wide.SeedTableSize(), 100);
}

// The draws below were worked out from the generator's definition on paper
// (a script of the steps: seed table from the congruential steps, the
// shuffle into the main table, the top bits, the triangular set, then
// main[i] ^= main[i - 147]), not by running this code.
TEST(Rand, SetSeedGivesTheGoldenSequence)
{
    struct Golden {
        std::uint32_t seed;
        std::uint32_t stateAfterSeeding;
        std::uint32_t first[6];
        std::uint32_t afterWrap[3]; // draws 251 to 253: the table's index wrapped
        std::uint32_t draw600;
    };
    const Golden cases[] = {
        {1, 0xC79C3352u, {0x4741748Du, 0x90A913E5u, 0x0FBE2E1Fu, 0x6DE46DCBu, 0xB5332431u, 0xCED6B0D1u},
         {0xB1537608u, 0xBA57AFA5u, 0x61E60E46u}, 0xD091EDAFu},
        {12345, 0x85CE6175u, {0xEBC1DF3Cu, 0x2B6B69ECu, 0x50292D2Cu, 0x0E8F08DDu, 0x7ACFB1E2u, 0x8D364CC1u},
         {0xDB1A94CDu, 0x6CE4D29Cu, 0x1E21C6A7u}, 0x22362ECCu},
    };
    for (const Golden& g : cases) {
        Rand r;
        r.SetSeed(g.seed);
        EXPECT_EQ(r.GetSeed(), g.stateAfterSeeding) << g.seed;
        std::vector<std::uint32_t> got;
        for (int i = 0; i < 600; ++i)
            got.push_back(r.GetRandom());
        // The draws are counted from 0 here, so got[250] is draw 251, the first draw after the
        // table index wraps.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[std::size_t(i)], g.first[i]) << "seed " << g.seed << ", draw " << i + 1;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[std::size_t(250 + i)], g.afterWrap[i]) << "seed " << g.seed << ", draw " << 251 + i;
        EXPECT_EQ(got[599], g.draw600) << g.seed;
    }
}

TEST(Rand, ASeededSequenceDependsOnItsSeedAlone)
{
    auto draws = [](Rand& r, bool gaussianToo) {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            // Shifting right by 8 leaves 24 bits, which a float holds exactly. This keeps the
            // vector comparisons exact.
            out.push_back(float(r.GetRandom() >> 8));
            if (gaussianToo)
                out.push_back(r.Gaussian(0.0f, 1.0f));
        }
        return out;
    };
    Rand a, b, other;
    a.SetSeed(1234);
    b.SetSeed(1234);
    other.SetSeed(77);
    EXPECT_EQ(draws(a, false), draws(b, false));

    // Another generator's Gaussian draws must not take this one's spare.
    a.SetSeed(1234);
    b.SetSeed(1234);
    std::vector<float> alone = draws(a, true);
    std::vector<float> mixed;
    for (int i = 0; i < 50; ++i) {
        other.Gaussian(0.0f, 1.0f);
        mixed.push_back(float(b.GetRandom() >> 8));
        mixed.push_back(b.Gaussian(0.0f, 1.0f));
    }
    EXPECT_EQ(alone, mixed);

    Rand fresh; // defined before any seed
    Rand same;
    EXPECT_EQ(fresh.GetRandom(), same.GetRandom());
    // The standard error of 2000 draws with a deviation of 2 is about 2 / √2000 ≈ 0.045. The 0.3
    // tolerance is therefore about seven standard errors.
    double sum = 0;
    for (int i = 0; i < 2000; ++i)
        sum += fresh.Gaussian(10.0f, 2.0f);
    EXPECT_NEAR(sum / 2000, 10.0, 0.3);
}

TEST(UId, TextAndBytesHaveTheirFixedForms)
{
    const UId id("01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(id.data1, 0x01234567u);
    EXPECT_EQ(id.data2, 0x89ABu);
    EXPECT_EQ(id.data3, 0xCDEFu);
    const unsigned char d4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(id.data4, d4, 8), 0);
    EXPECT_STREQ(id.GetString().Text(), "01234567-89AB-CDEF-0123-456789ABCDEF");

    DynamicBuffer b;
    ASSERT_TRUE(id.Write(b));
    // The three leading fields are written low byte first, and data4 is written as its eight bytes
    // in order.
    const std::vector<unsigned char> want = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,
                                             0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::vector<unsigned char>(b.GetData(), b.GetData() + b.GetSize()), want);
    b.Rewind();
    UId back;
    ASSERT_TRUE(back.Read(b));
    EXPECT_TRUE(back == id);
    // A read past the end fails and leaves the earlier value untouched.
    EXPECT_FALSE(back.Read(b)); // nothing left
    EXPECT_TRUE(back == id);

    // The hash XORs four 32-bit words: data1, data3:data2 as 0xCDEF89AB, and the eight data4 bytes
    // read as two little-endian words.
    EXPECT_EQ(id.GetHashID(), 0x01234567u ^ 0xCDEF89ABu ^ 0x67452301u ^ 0xEFCDAB89u);
    // Parsing stops at the first non-hex character. "0123" fills data1, and the fields after it
    // stay zero.
    const UId cut("0123-xyz");
    EXPECT_EQ(cut.data1, 0x0123u);
    EXPECT_EQ(cut.data2, 0u);
    EXPECT_TRUE(!UId(static_cast<const char*>(nullptr)));
}

TEST(UId, OrderAndRandomIds)
{
    // Ids compare data1 first, then data2, then data3, then the data4 bytes. The last byte alone
    // decides between lo and hi.
    EXPECT_TRUE(UId(1, 0, 0) < UId(2, 0, 0));
    EXPECT_TRUE(UId(1, 2, 0) > UId(1, 1, 9));
    const unsigned char lo[8] = {0, 0, 0, 0, 0, 0, 0, 1}, hi[8] = {0, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_TRUE(UId(1, 1, 1, lo) < UId(1, 1, 1, hi));
    EXPECT_TRUE(UId(1, 1, 1, lo) <= UId(1, 1, 1, lo));
    EXPECT_TRUE(UIdNull == UId(5));
    UId a, b;
    a.SetRnd();
    b.SetRnd();
    EXPECT_TRUE(bool(a));
    // Two random ids are expected to be non-null and to differ.
    EXPECT_TRUE(a != b);
}

TEST(Version, OrdersMajorThenMinorThenBuild)
{
    EXPECT_TRUE(Version(1, 2, 3) < Version(1, 3, 0));
    EXPECT_TRUE(Version(1, 2, 3) > Version(0, 255, 65535));
    // The packed form puts major in the top byte, minor in the next byte and build in the low 16
    // bits: 1, 2, 3 gives 0x01020003. Version 0, 255, 65535 packs to 0x00FFFFFF, which sorts below
    // it.
    EXPECT_EQ(Version(1, 2, 3).Packed(), 0x01020003u);
    EXPECT_EQ(Version(0x01020003u).Minor(), 2u);
    EXPECT_STREQ(BuildVersion::GetQorBuildVersionString(), "1234.5");
}

TEST(Time, TheFrameLockRunsOnItsOwnStep)
{
    const std::uint32_t before = Time::Ms();
    const double beforeSeconds = Time::GetSeconds();
    Time::Delay(5);
    // Only 4 ms of the 5 ms delay are required, which leaves one millisecond for rounding.
    EXPECT_GE(Time::Ms() - before, 4u);
    EXPECT_GE(Time::GetSeconds() - beforeSeconds, 0.004);
    char clock[9], date[9];
    Time::Str(clock);
    Date::Str(date);
    // The clock text is eight characters long and has a colon at index 2. The date has a slash at
    // index 2.
    EXPECT_EQ(std::strlen(clock), 8u);
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(date[2], '/');

    Time::SetFrameLockTime(0.02);
    for (int i = 0; i < 3; ++i)
        Time::IncFrame();
    EXPECT_DOUBLE_EQ(Time::FrameLockSeconds(), 0.04);
    EXPECT_EQ(Time::FrameLockMs(), 40u);
    EXPECT_EQ(LCRand().GetSeed(), 50u);
}
