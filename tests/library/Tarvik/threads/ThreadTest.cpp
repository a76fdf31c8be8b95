// Threads: stop requests, liveness, suspended starts and exit codes, and the
// end of a thread from inside a Main of its body.
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/threads/MultiLock.h"
#include "Qor/Tarvik/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <stdexcept>
#include <thread>

using namespace Qor;
using namespace std::chrono_literals;

namespace {

struct Worker {
    Thread* self = nullptr;
    std::atomic<bool> ran{false};
    std::atomic<bool> secondDone{true};
    unsigned code = 0;
};

unsigned RunUntilDone(void* p)
{
    auto* w = static_cast<Worker*>(p);
    w->ran = true;
    while (!w->self->IsDone())
        std::this_thread::sleep_for(1ms);
    w->secondDone = w->self->IsDone();
    return w->code;
}

unsigned ReturnCode(void* p)
{
    auto* w = static_cast<Worker*>(p);
    w->ran = true;
    return w->code;
}

unsigned EndWithCode(void*)
{
    Thread::End(42);
    return 1;
}

// Ends the thread from inside a Main of the thread's own body, as a plug-in's
// entry point or the library's load does; `after` tells whether the body
// went on past that Main.
unsigned EndInsideANestedMain(void* after)
{
    ExceptionHandler::Main(
        [](void*) {
            Thread::End(42);
            return 1;
        },
        nullptr);
    *static_cast<std::atomic<bool>*>(after) = true;
    return 1;
}

std::atomic<int> reports{0};
int CountReport(const char*, const char*)
{
    ++reports;
    return ExceptionHandler::AnswerContinue;
}

} // namespace

TEST(Thread, TerminateStopsTheBodyThroughItsStopEvent)
{
    Worker w;
    w.code = 7;
    Thread thread(RunUntilDone, &w, false);
    w.self = &thread;
    ASSERT_TRUE(thread.StartedOk());
    EXPECT_TRUE(thread.Resume());
    EXPECT_TRUE(thread.IsAlive());
    EXPECT_EQ(thread.Terminate(), 7u);
    EXPECT_TRUE(w.ran);
    EXPECT_FALSE(w.secondDone); // only the first check sees the request
    EXPECT_FALSE(thread.IsAlive());
    EXPECT_TRUE(thread.Lock(0));
}

TEST(Thread, LivenessIsAFinishedFlagWhateverTheExitCode)
{
    Worker w;
    w.code = Thread::kStillActive;
    Thread thread(ReturnCode, &w, true);
    EXPECT_TRUE(thread.Lock(5000));
    EXPECT_FALSE(thread.IsAlive());
    EXPECT_EQ(thread.Terminate(), Thread::kStillActive);
}

TEST(Thread, SuspendedThreadsWaitForResumeOrEndUnrun)
{
    Worker w;
    {
        Thread thread(ReturnCode, &w, false);
        EXPECT_TRUE(thread.Suspend());
        EXPECT_TRUE(thread.Resume());
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(w.ran);
        EXPECT_FALSE(thread.Lock(0));
        EXPECT_EQ(thread.Terminate(), 0u);
    }
    EXPECT_FALSE(w.ran);

    Thread running(ReturnCode, &w, true);
    EXPECT_TRUE(running.Lock(5000));
    EXPECT_FALSE(running.Suspend());
}

TEST(Thread, EndAndMissingThreads)
{
    Thread ending(EndWithCode, nullptr, true);
    EXPECT_EQ(ending.Terminate(), 42u);

    Thread none(nullptr, nullptr, true);
    EXPECT_FALSE(none.StartedOk());
    EXPECT_EQ(none.Terminate(), 0xFFFFFFFFul);
    EXPECT_FALSE(none.IsAlive());
    EXPECT_FALSE(none.Lock(0));
}

TEST(Thread, EndInsideANestedMainEndsTheThreadUnreported)
{
    ExceptionHandler::SetReportSink(CountReport);
    reports = 0;
    std::atomic<bool> after{false};
    Thread ending(EndInsideANestedMain, &after, true);
    EXPECT_EQ(ending.Terminate(), 42u);
    EXPECT_FALSE(after);
    EXPECT_EQ(reports, 0);
    ExceptionHandler::SetReportSink(nullptr);
    EXPECT_FALSE(ExceptionHandler::IsIgnoring());
}

// A catch-all that passes the thread's own end on lets a cancelled thread
// unwind to its end (caught for good, its unwinding would abort the
// process) and a Thread::End end the thread with its code; any other throw
// stays caught.
TEST(Thread, RethrowThreadEndPassesOnlyTheThreadsOwnEnd)
{
    static std::atomic<int> caught;
    caught = 0;
    const auto guardedBody = [](auto body) {
        try {
            body();
        } catch (...) {
            RethrowThreadEnd();
            ++caught;
        }
    };
    std::atomic<bool> started{false};
    std::thread cancelled([&] {
        guardedBody([&] {
            started = true;
            for (;;) {
                ::pthread_testcancel();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    });
    while (!started)
        std::this_thread::yield();
    ::pthread_cancel(cancelled.native_handle());
    cancelled.join();
    Thread ending(
        [](void*) -> unsigned {
            try {
                Thread::End(42);
            } catch (...) {
                RethrowThreadEnd();
                ++caught;
            }
            return 1;
        },
        nullptr, true);
    EXPECT_EQ(ending.Terminate(), 42u);
    EXPECT_EQ(caught.load(), 0);
    guardedBody([] { throw std::runtime_error("plain"); });
    EXPECT_EQ(caught.load(), 1);
}

TEST(Thread, AMultiLockOverAThreadWaitsForItsStopRequest)
{
    Worker w;
    Thread thread(RunUntilDone, &w, false);
    w.self = &thread;
    SyncObject* objects[] = {&thread};
    MultiLock lock(objects, 1);
    EXPECT_EQ(lock.Lock(0), unsigned(MultiLock::TimedOut));
    thread.Resume();
    EXPECT_EQ(thread.Terminate(), 0u);
}

TEST(Thread, ProcessQueries)
{
    EXPECT_TRUE(Thread::IsProcessAlive(Thread::GetProcessId()));
    EXPECT_FALSE(Thread::IsProcessAlive(0));
    EXPECT_NE(Thread::GetCurrentId(), 0u);
    char name[256];
    Thread::GetProcessName(name);
    EXPECT_EQ(name[0], '/');
    EXPECT_NE(std::strstr(name, "test_library_Tarvik_threads"), nullptr);
}
