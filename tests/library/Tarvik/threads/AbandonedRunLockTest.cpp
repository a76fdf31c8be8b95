// A fault inside a kernel critical section, under the fatal-error handler and
// answered Continue: the run is abandoned at the fault, and the sections it
// had entered are given back, down to what the thread held when the run
// began. Each case runs in a child process of its own, so a section left
// held ends in the time limit instead of hanging the suite.
#include "ChildProcess.h"
#include "NullRead.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/threads/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Qor::CriticalSection;
using Qor::ExceptionHandler;

int ContinueAbandonedRun(const char*, const char*)
{
    return ExceptionHandler::AnswerContinue;
}

struct AbandonedRunSections {
    CriticalSection outer{"outer"};
    CriticalSection inner{"inner"};
};

// Enters `outer` twice and `inner` once, then faults.
__attribute__((noinline)) int FaultInsideSections(void* argument)
{
    auto* sections = static_cast<AbandonedRunSections*>(argument);
    sections->outer.Lock();
    sections->outer.Lock();
    sections->inner.Lock();
    return testing_support::readThroughNullPointer() + 1;
}

// Whether another thread can enter both sections and leave them again.
bool AnotherThreadEnters(AbandonedRunSections& sections)
{
    std::atomic<bool> entered{false};
    std::thread other([&] {
        sections.outer.Lock();
        sections.inner.Lock();
        entered = true;
        sections.inner.Unlock();
        sections.outer.Unlock();
    });
    other.join();
    return entered;
}

} // namespace

TEST(AbandonedRunLocks, AFaultAnsweredContinueLeavesNoSectionOfTheRunHeld)
{
    for (const bool heldBefore : {false, true}) {
        const int status = testing_support::runInChild(
            [heldBefore] {
                ExceptionHandler::SetReportSink(ContinueAbandonedRun);
                AbandonedRunSections sections;
                if (heldBefore)
                    sections.outer.Lock();
                if (ExceptionHandler::Main(FaultInsideSections, &sections) != 0)
                    return 1;
                // A section held before the run stays held, once, as it was.
                if (heldBefore)
                    sections.outer.Unlock();
                return AnotherThreadEnters(sections) ? 0 : 2;
            },
            5);
        EXPECT_EQ(status, 0) << (heldBefore ? "with a section held before the run" : "with nothing held before")
                             << "; -1: another thread waited for a section that stayed held";
    }
}
