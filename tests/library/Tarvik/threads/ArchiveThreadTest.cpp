// One archive used from several threads at once: members read on the shared
// descriptor while others are appended, and searches running beside both.
// Every read sees whole members, and every appended member is there at the end.
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each member starts with its number and is padded with 100 + 37·i copies of one letter, so
// lengths differ: member 2 is "member 2" plus 174 'c's.
std::string content(int i) { return "member " + std::to_string(i) + std::string(std::size_t(100 + i * 37), char('a' + i % 26)); }

// Success is judged by Open and Close alone; the caller counts a false result as a wrong outcome.
bool write(const std::string& name, const std::string& bytes, unsigned long mode)
{
    Qor::File f;
    if (f.Open(name.c_str(), mode).Failed())
        return false;
    f.Write(bytes.data(), bytes.size(), 1);
    return f.Close().Succeeded();
}

std::string read(const std::string& name)
{
    Qor::File f;
    if (f.Open(name.c_str(), 0x10).Failed())
        return "<none>";
    std::string out(f.Size(), '\0');
    // The buffer is cut to what Read returned, so a short read shows up as a mismatch rather than
    // as trailing zeros.
    out.resize(f.Read(out.data(), out.size(), 1));
    f.Close();
    return out;
}

} // namespace

TEST(ArchiveThreads, ReadsSearchesAndAppendsTogether)
{
    testing_support::TempFolder dir;
    const Qor::PString subst("arc-threads");
    // Names under the "arc-threads:" prefix go to t.qa in the temporary folder until the Subst
    // with nullptr at the end.
    Qor::File::Subst(subst, (dir / "t.qa").c_str(), false);
    // These eight members exist before any thread starts, so the readers always have fixed content
    // to compare against.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(write("arc-threads:first/" + std::to_string(i), content(i), 0x101));

    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < 30; ++i) {
                // Writer 0 appends members 100–129 and writer 1 appends 200–229, so the two
                // writers never write the same name.
                const int n = 100 + w * 100 + i;
                if (!write("arc-threads:new/" + std::to_string(n), content(n), i % 2 ? 0x102 : 0x101))
                    wrong = true;
            }
        });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&] {
            for (int round = 0; round < 40; ++round) {
                for (int i = 0; i < 8; ++i)
                    if (read("arc-threads:first/" + std::to_string(i)) != content(i))
                        wrong = true;
                Qor::File::Find find;
                int found = 0;
                for (bool more = find.Open("arc-threads:new/*"); more; more = find.Next())
                    ++found;
                // Only 2 × 30 members are ever appended, so a search reporting more has listed
                // some entry twice.
                if (found > 60)
                    wrong = true;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(wrong);
    // Once every thread has joined, each appended member must read back whole.
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 30; ++i) {
            const int n = 100 + w * 100 + i;
            EXPECT_EQ(read("arc-threads:new/" + std::to_string(n)), content(n)) << n;
        }
    Qor::File::Subst(subst, nullptr, false);
}
