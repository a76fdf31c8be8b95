// The console's ring of rows and its two copies, and the profiler's records
// and table as the console shows them.
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/Console.h"
#include "Qor/Tarvik/diagnostics/Profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Padded(std::string s, std::size_t width = 80)
{
    s.resize(width, ' ');
    return s;
}

std::string RowOf(const Qor::Console& c, int row)
{
    return std::string(c.Row(row), std::size_t(c.Width()));
}

} // namespace

TEST(Console, PrintBreaksRowsKeepingTheLastCellAndLineFeedsScroll)
{
    Qor::Console c;
    c.Init({5, 3});
    c.Print("abcdefg");
    EXPECT_EQ(RowOf(c, 0), "abcde");
    EXPECT_EQ(RowOf(c, 1), "fg   ");
    EXPECT_EQ(c.CursorRow(), 1);
    EXPECT_EQ(c.CursorColumn(), 2);

    // Filling the ring: every new row is cleared and the top row moves on.
    c.Clear();
    c.Print("11111\n22\n33\n44");
    EXPECT_EQ(RowOf(c, 0), "22   ");
    EXPECT_EQ(RowOf(c, 1), "33   ");
    EXPECT_EQ(RowOf(c, 2), "44   ");
    c.Print("\n\n\n");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(RowOf(c, r), "     ") << r;
}

TEST(Console, NumbersBarsAndClippedPrints)
{
    Qor::Console c;
    c.Init({10, 2});
    c.Print(123, 5);
    EXPECT_EQ(RowOf(c, 0), "   123    ");
    EXPECT_EQ(c.CursorColumn(), 0);
    c.Print(0, 3);
    EXPECT_EQ(RowOf(c, 0), "    23    ");
    c.Print(123456, 3);
    EXPECT_EQ(RowOf(c, 0), " 45623    ");

    c.Clear();
    c.Bar(5, 10);
    EXPECT_EQ(RowOf(c, 0), "##!       ");
    EXPECT_EQ(RowOf(c, 1), "          ");

    // Past the last column: only the cells of the row are written.
    c.Clear();
    c.Goto(8, 0);
    c.Print(98765, 5);
    EXPECT_EQ(RowOf(c, 0), "         9");
    EXPECT_EQ(RowOf(c, 1), "          ");
    c.Goto(50, 1);
    EXPECT_EQ(c.CursorColumn(), 9);
    c.Print(7, 4);
    EXPECT_EQ(RowOf(c, 1), "          ");
}

TEST(Console, CopiesStayInsideTheBufferTheyAreGiven)
{
    Qor::Console c;
    c.Init({100, 60});
    for (int r = 0; r < 60; ++r)
        c.Printf("row %d\n", r);
    // A tall, wide console into a small screen: exactly the buffer's bytes,
    // and no column past the screen row.
    std::vector<unsigned char> mono(1000, 0xEE);
    c.BlitToMono(mono.data(), mono.size());
    EXPECT_EQ(mono[0], 'r');
    EXPECT_EQ(mono[1], 0xEE);
    EXPECT_EQ(mono[160], 'r');
    EXPECT_EQ(mono[168], '2');

    std::vector<unsigned char> graphics(9000, 0);
    c.BlitToMono44(80, 0, graphics.data(), graphics.size());
    // "r" in the first cell: the font's rows 0 to 3 in the banks' first lines.
    const unsigned char* r = Qor::Console::f50_font + 'r' * 8;
    EXPECT_EQ(graphics[80], r[0]);
    EXPECT_EQ(graphics[8192 + 80], r[1]);
    EXPECT_EQ(graphics[90 + 80], r[4]);
    EXPECT_EQ(graphics[81], Qor::Console::f50_font['o' * 8]);
    EXPECT_EQ(graphics[89], 0);

    std::vector<unsigned char> full(Qor::Console::kMono44Bytes, 0);
    c.BlitToMono44(0, 40, full.data(), full.size());
    SUCCEED();
}

TEST(Profile, CountsTimesAndListsRecordsAsTheTableShows)
{
    static Qor::Profile::Info a{"FuncA", 1u}, b{"FuncB", 1u}, hidden{"Hidden", 2u};
    Qor::Profile::Enable(1u);
    for (int i = 0; i < 3; ++i) {
        Qor::Profile scope(&a);
        Qor::Profile inner(&hidden);
        EXPECT_EQ(Qor::Profile::Depth(), 1u);
    }
    { Qor::Profile scope(&b); }
    EXPECT_EQ(hidden.count.load(), 0u);
    EXPECT_EQ(hidden.id.load(), Qor::Profile::kNoId);

    Qor::Profile::Reset();
    // 16 ms a call, a whole number of the sum's 64-tick steps.
    const std::uint32_t ticksPerMs = std::uint32_t(Qor::Time::GetCounterFrequency() / 1000);
    a.count = 3;
    a.total = 48 * ticksPerMs;
    b.count = 1;
    b.total = 16 * ticksPerMs;
    Qor::Profile::SortBy(Qor::Profile::SortByTotal);
    Qor::Profile::Sort();
    Qor::Console c;
    c.Init({80, 5});
    Qor::Profile::Display(c, 10);
    EXPECT_EQ(RowOf(c, 0), Padded("Function:                       Count    Total    Avg  Total: 64000"));
    EXPECT_EQ(RowOf(c, 1), std::string("FuncA") + std::string(23, ' ') + "      3    48000  16000  16000 " +
                               std::string(13, '#') + "!" + std::string(4, ' ') + std::string(3, ' '));
    EXPECT_EQ(RowOf(c, 2), std::string("FuncB") + std::string(23, ' ') + "      1    16000  16000  16000 " +
                               "####!" + std::string(13, ' ') + std::string(3, ' '));
    EXPECT_EQ(RowOf(c, 3), std::string(80, ' '));
    EXPECT_EQ(a.count.load(), 0u);
    EXPECT_EQ(a.peak.load(), 16000u);
    Qor::Profile::Disable();
}

// A scope's time and a record's total are 32-bit counts of counter ticks:
// they must hold minutes, as a long frame or a loading pass takes, where
// nanosecond ticks wrapped after 4.29 s (a 4.6 s scope showed as 305 ms).
TEST(Profile, ScopesAreTimedInCounterTicksThatLastMinutesIn32Bits)
{
    EXPECT_GE(double(UINT32_MAX) / double(Qor::Time::GetCounterFrequency()), 7 * 60.0);
    static Qor::Profile::Info timed{"Timed", 1u};
    Qor::Profile::Enable(1u);
    {
        Qor::Profile scope(&timed);
        Qor::Time::Delay(20);
    }
    Qor::Profile::Disable();
    const double ms = double(timed.total.load()) * 1000.0 / double(Qor::Time::GetCounterFrequency());
    EXPECT_GE(ms, 19.0);
    EXPECT_LT(ms, 2000.0);
}

TEST(Profile, ScopesStayBalancedAcrossEnablingAndThreads)
{
    static Qor::Profile::Info f{"Toggled", 1u};
    Qor::Profile::Enable(1u);
    {
        Qor::Profile scope(&f);
        Qor::Profile::Disable();
        Qor::Profile off(&f);
        EXPECT_EQ(Qor::Profile::Depth(), 1u);
    }
    EXPECT_EQ(Qor::Profile::Depth(), 0u);
    {
        Qor::Profile off(&f);
        Qor::Profile::Enable(1u);
    }
    EXPECT_EQ(Qor::Profile::Depth(), 0u);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                Qor::Profile outer(&f);
                Qor::Profile inner(&f);
                if (Qor::Profile::Depth() != 2u)
                    std::abort();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Qor::Profile::Depth(), 0u);
    Qor::Profile::Disable();
}

TEST(ProfileDeathTest, RecordsBeyondTheTableAreCountedButNotListed)
{
    EXPECT_EXIT(
        {
            static std::vector<Qor::Profile::Info*> records;
            Qor::Profile::Enable(1u);
            for (unsigned i = 0; i <= Qor::Profile::kMaxFuncs; ++i) {
                records.push_back(new Qor::Profile::Info("F", 1u));
                Qor::Profile scope(records.back());
            }
            const bool ok = Qor::Profile::GetFuncsCount() == Qor::Profile::kMaxFuncs &&
                            records.back()->count.load() == 1u &&
                            records.back()->id.load() == Qor::Profile::kNoId;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
