// The read probe and the output sink of the debugger stand-in.
#include "Qor/Tarvik/base/Debugger.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Debugger, ReadProbeTellsReadableFromUnreadableMemory)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Three pages are mapped and the last is made unreadable. The probe has a known boundary this
    // way.
    auto* pages = static_cast<char*>(::mmap(nullptr, size_t(page) * 3, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(::mprotect(pages + page * 2, size_t(page), PROT_NONE), 0);

    EXPECT_TRUE(Qor::Debugger::IsReadValid(pages, unsigned(page * 2)));
    // A zero-length read is accepted even at the closed page. Any span that touches it, or a null
    // pointer, is refused.
    EXPECT_TRUE(Qor::Debugger::IsReadValid(pages + page * 2, 0));
    EXPECT_FALSE(Qor::Debugger::IsReadValid(pages + page * 2, 1));
    EXPECT_FALSE(Qor::Debugger::IsReadValid(pages + page, unsigned(page) + 1)) << "runs into the closed page";
    EXPECT_FALSE(Qor::Debugger::IsReadValid(nullptr, 4));
    ::munmap(pages, size_t(page) * 3);
}

TEST(Debugger, OutputGoesToTheInstalledSink)
{
    std::vector<std::string> got;
    Qor::Debugger::SetSink([](const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
                           &got);
    Qor::Debugger::Output("one\r\n");
    // A null text reaches no sink. After the sink is removed, output no longer lands in got, so
    // only the first line is recorded.
    Qor::Debugger::Output(nullptr);
    Qor::Debugger::SetSink(nullptr, nullptr);
    Qor::Debugger::Output("to standard error\n");
    EXPECT_EQ(got, std::vector<std::string>{"one\r\n"});
}

} // namespace
