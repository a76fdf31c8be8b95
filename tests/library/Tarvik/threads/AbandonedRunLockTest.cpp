// A fault inside a kernel critical section, under the fatal-error handler and
// answered Continue: the run is abandoned at the fault, and the sections it
// had entered are given back, down to what the thread held when the run
// began, also while other threads wait to take them. Each case runs in a
// child process of its own, so a section left held ends in the time limit
// instead of hanging the suite.
#include "ChildProcess.h"
#include "NullRead.h"
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/threads/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// A division by zero, by an instruction of its own so that no sanitizer
// check stands before it.
__attribute__((noinline)) int divideByZero()
{
    static volatile int divisor = 0;
    int eax = 7, edx = 0;
    const int by = divisor;
    asm volatile("cltd\n\tidivl %2" : "+a"(eax), "+d"(edx) : "r"(by) : "cc");
    return eax;
}

struct SharedSection {
    CriticalSection section{"shared"};
    std::atomic<int> runs{0};
};

// Enters the shared section once or twice, then faults: by a null read on
// even runs, by a division by zero on odd ones.
__attribute__((noinline)) int FaultInsideSharedSection(void* argument)
{
    auto* shared = static_cast<SharedSection*>(argument);
    const int run = shared->runs.fetch_add(1);
    shared->section.Lock();
    if (run % 3 == 0)
        shared->section.Lock();
    return (run % 2 == 0 ? testing_support::readThroughNullPointer() : divideByZero()) + 1;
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

// Threads that each fault over and over inside one shared section: every
// give-back must leave the section to whichever thread waits next, with
// that thread's own entries untouched. A give-back that took the next
// owner's entries for its own left the section owned by a thread that had
// ended, and the others waited for ever.
TEST(AbandonedRunLocks, ThreadsFaultingInOneSectionEachGiveBackOnlyTheirOwnEntries)
{
    constexpr int kThreads = 4;
    constexpr int kRunsEach = 150;
    const int status = testing_support::runInChild(
        [] {
            ExceptionHandler::SetReportSink(ContinueAbandonedRun);
            // Hundreds of reports: their log lines go nowhere.
            Qor::Debugger::SetSink([](const char*, void*) {}, nullptr);
            SharedSection shared;
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&shared] {
                    for (int i = 0; i < kRunsEach; ++i)
                        ExceptionHandler::Main(FaultInsideSharedSection, &shared);
                });
            for (std::thread& thread : threads)
                thread.join();
            if (shared.runs != kThreads * kRunsEach)
                return 1;
            // Nothing is held once every thread has ended.
            std::thread last([&shared] {
                shared.section.Lock();
                shared.section.Unlock();
            });
            last.join();
            return 0;
        },
        20);
    EXPECT_EQ(status, 0) << "-1: the threads waited for ever for a section a thread that had ended still owned";
}
