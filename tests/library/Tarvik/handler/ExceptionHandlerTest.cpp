// The fatal-error handler: faults, thrown exceptions and assertions inside
// Main reach the report sink with their name, registers and call stack, and
// then take the road the sink answered; a fault while reporting ends the
// report instead of looping; a fault outside Main still ends the process.
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/diagnostics/FaultRecord.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/threads/Thread.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <stdexcept>
#include <ucontext.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using Qor::ExceptionHandler;

// The faulting functions are extern and not inlined, so that the report's
// call stack can name them. The faults are raised by instructions of their
// own, not by C++ expressions a sanitizer would stop first.
__attribute__((noinline)) int FaultByNullPointer(void*)
{
    static volatile std::uintptr_t address = 0;
    int value;
    const std::uintptr_t where = address;
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(where) : "memory");
    return value;
}

__attribute__((noinline)) int FaultByZeroDivision(void*)
{
    static volatile int divisor = 0;
    int eax = 7, edx = 0;
    const int by = divisor;
    asm volatile("cltd\n\tidivl %2" : "+a"(eax), "+d"(edx) : "r"(by) : "cc");
    return eax;
}

// Calls itself until the stack runs out, each frame holding a local array
// that it fills from its top down, so that the store which first reaches
// the stack's guard lies above the stack pointer, inside the new frame.
template <std::size_t Bytes>
__attribute__((noinline)) int OverflowWithLocals(int depth)
{
    static volatile int deepest = 1 << 30; // never reached
    if (depth > deepest)
        return 0;
    volatile unsigned char locals[Bytes];
    for (std::size_t i = Bytes; i-- > 0;)
        locals[i] = static_cast<unsigned char>(depth + int(i));
    return OverflowWithLocals<Bytes>(depth + 1) + locals[Bytes / 2];
}

__attribute__((noinline)) int FaultDeep(int depth)
{
    if (depth == 0)
        return FaultByNullPointer(nullptr);
    const int below = FaultDeep(depth - 1);
    asm volatile("" ::: "memory");
    return below + 1;
}

namespace {

struct Sink {
    static std::mutex lock;
    static std::vector<std::string> reports;
    static std::atomic<int> answer;
    static int Show(const char*, const char* report)
    {
        std::lock_guard<std::mutex> hold(lock);
        reports.push_back(report);
        return answer;
    }
    static std::string Last()
    {
        std::lock_guard<std::mutex> hold(lock);
        return reports.empty() ? std::string() : reports.back();
    }
};
std::mutex Sink::lock;
std::vector<std::string> Sink::reports;
std::atomic<int> Sink::answer{0};

int FaultingSink(const char*, const char*)
{
    return FaultByNullPointer(nullptr);
}

class ExceptionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExceptionHandler::ResetForTesting();
        Sink::reports.clear();
        Sink::answer = ExceptionHandler::AnswerContinue;
        ExceptionHandler::SetReportSink(Sink::Show);
    }
    void TearDown() override
    {
        ExceptionHandler::SetReportSink(nullptr);
        ExceptionHandler::ResetForTesting();
    }
};

int ReturnSeven(void*)
{
    return 7;
}

int Count(void* counter)
{
    ++*static_cast<int*>(counter);
    return 1;
}

int ThrowFileEx(void*)
{
    throw Qor::FileEx("Disk.cpp", 12, "Cannot open file");
}

int AssertThenFive(void* reached)
{
    QOR_ASSERT(1 == 2);
    *static_cast<bool*>(reached) = true;
    return 5;
}

int ThrowForeign(void*)
{
    throw std::runtime_error("out of range");
}

} // namespace

TEST_F(ExceptionHandlerTest, ReturnsTheFunctionsResultAndReportsNothing)
{
    EXPECT_EQ(ExceptionHandler::Main(ReturnSeven, nullptr), 7);
    EXPECT_TRUE(Sink::reports.empty());
}

TEST_F(ExceptionHandlerTest, ThrownKernelExceptionIsReportedAndMainReturnsZero)
{
    EXPECT_EQ(ExceptionHandler::Main(ThrowFileEx, nullptr), 0);
    ASSERT_EQ(Sink::reports.size(), 1u);
    EXPECT_EQ(Sink::Last(), "File: Disk.cpp\nLine: 12\nClass: File\nReason: Cannot open file\nNo call stack available\n");
    EXPECT_FALSE(ExceptionHandler::IsIgnoring());
}

TEST_F(ExceptionHandlerTest, TerminateMakesLaterMainsRunNothing)
{
    Sink::answer = ExceptionHandler::AnswerTerminate;
    EXPECT_EQ(ExceptionHandler::Main(ThrowFileEx, nullptr), 0);
    EXPECT_TRUE(ExceptionHandler::IsIgnoring());
    int calls = 0;
    EXPECT_EQ(ExceptionHandler::Main(Count, &calls), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(ExceptionHandlerTest, ReportsAfterTheLogWasRestartedReachTheNewChannel)
{
    Qor::LogClient* before = Qor::Log::GetClient("ExceptionHandler");
    ASSERT_NE(before, nullptr);
    Qor::Log::Done();
    EXPECT_EQ(ExceptionHandler::Main(ThrowFileEx, nullptr), 0);
    EXPECT_EQ(Sink::reports.size(), 1u);
    EXPECT_NE(Qor::Log::GetClient("ExceptionHandler"), nullptr);
}

TEST_F(ExceptionHandlerTest, ForeignExceptionIsReportedAsCppException)
{
    EXPECT_EQ(ExceptionHandler::Main(ThrowForeign, nullptr), 0);
    EXPECT_NE(Sink::Last().find("Reason: C++ Exception\nout of range\n"), std::string::npos) << Sink::Last();
}

struct FaultCase {
    const char* name;
    int (*function)(void*);
    const char* reason;
    const char* function_name;
};

class FaultTest : public ExceptionHandlerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, IsReportedWithRegistersAndCallStackThenContinues)
{
    const FaultCase& c = GetParam();
    EXPECT_EQ(ExceptionHandler::Main(c.function, nullptr), 0);
    ASSERT_EQ(Sink::reports.size(), 1u);
    const std::string report = Sink::Last();
    EXPECT_NE(report.find(std::string("Class: Hardware\nReason: ") + c.reason + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  RAX: "), std::string::npos) << report;
    EXPECT_NE(report.find("  RIP: "), std::string::npos) << report;
    const std::size_t stack = report.find("Call Stack:\n");
    ASSERT_NE(stack, std::string::npos) << report;
    EXPECT_NE(report.find(c.function_name, stack), std::string::npos) << report;
    // Continue: the run was abandoned, the handler stays open for more.
    EXPECT_FALSE(ExceptionHandler::IsIgnoring());
    EXPECT_EQ(ExceptionHandler::Main(ReturnSeven, nullptr), 7);
}

TEST_P(FaultTest, TerminateAbandonsTheRunAndIgnoresLaterMains)
{
    Sink::answer = ExceptionHandler::AnswerTerminate;
    EXPECT_EQ(ExceptionHandler::Main(GetParam().function, nullptr), 0);
    EXPECT_EQ(Sink::reports.size(), 1u);
    EXPECT_TRUE(ExceptionHandler::IsIgnoring());
    EXPECT_EQ(ExceptionHandler::Main(ReturnSeven, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"NullPointer", FaultByNullPointer, "Access Violation",
                                                     "FaultByNullPointer"},
                                           FaultCase{"ZeroDivision", FaultByZeroDivision, "Integer Divide By Zero",
                                                     "FaultByZeroDivision"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExceptionHandlerTest, DeepCallStackFillsTheDescriptionWithWholeLinesOnly)
{
    EXPECT_EQ(ExceptionHandler::Main([](void*) { return FaultDeep(80); }, nullptr), 0);
    const std::string report = Sink::Last();
    const std::size_t stack = report.find("Call Stack:\n");
    ASSERT_NE(stack, std::string::npos) << report;
    std::size_t frames = 0, deep = 0;
    for (std::size_t at = report.find(" \n", stack) + 2; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        ++frames;
        deep += line.find("FaultDeep") != std::string::npos;
        at = end + 1;
    }
    EXPECT_GT(frames, 10u);
    EXPECT_LE(frames, Qor::FaultRecord::kMaxFrames);
    EXPECT_EQ(deep, frames - 1) << report;
}

// A frame chain laid out in memory as the processor leaves it: each frame
// holds the caller's frame pointer and the return address above it.
struct FakeStack {
    std::uintptr_t words[2 * 100];
    void Chain(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            words[2 * i] = i + 1 < frames ? reinterpret_cast<std::uintptr_t>(&words[2 * (i + 1)]) : 0;
            words[2 * i + 1] = 0x1000 + i;
        }
    }
    Qor::FaultRecord Capture()
    {
        ucontext_t context{};
        context.uc_mcontext.gregs[REG_RBP] = greg_t(reinterpret_cast<std::uintptr_t>(&words[0]));
        context.uc_mcontext.gregs[REG_RIP] = 0x42;
        siginfo_t info{};
        info.si_code = SEGV_MAPERR;
        Qor::FaultRecord record;
        record.Capture(SIGSEGV, &info, &context);
        return record;
    }
};

TEST(FaultRecordTest, FrameWalkIsBoundedAndEndsAtABrokenLink)
{
    FakeStack stack;
    stack.Chain(100);
    Qor::FaultRecord record = stack.Capture();
    EXPECT_EQ(record.frameCount, Qor::FaultRecord::kMaxFrames);
    EXPECT_EQ(record.frames[0], 0x42u);
    EXPECT_EQ(record.frames[1], 0x1000u);
    EXPECT_EQ(record.code, 0xC0000005u);

    // The fourth frame points back down the stack: the walk ends after it.
    stack.Chain(100);
    stack.words[2 * 3] = reinterpret_cast<std::uintptr_t>(&stack.words[0]);
    record = stack.Capture();
    EXPECT_EQ(record.frameCount, 5u);

    // An unreadable frame pointer ends the walk without faulting.
    stack.Chain(100);
    stack.words[2 * 2] = 0x8;
    record = stack.Capture();
    EXPECT_EQ(record.frameCount, 4u);
}

TEST_F(ExceptionHandlerTest, FailedAssertionContinuesOrTerminates)
{
    bool reached = false;
    EXPECT_EQ(ExceptionHandler::Main(AssertThenFive, &reached), 5);
    EXPECT_TRUE(reached);
    const std::string report = Sink::Last();
    EXPECT_NE(report.find("Class: Assertion\nReason: 1 == 2\n1 == 2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("ExceptionHandlerTest.cpp"), std::string::npos) << report;

    Sink::answer = ExceptionHandler::AnswerTerminate;
    reached = false;
    EXPECT_EQ(ExceptionHandler::Main(AssertThenFive, &reached), 0);
    EXPECT_FALSE(reached);
    EXPECT_TRUE(ExceptionHandler::IsIgnoring());
}

TEST_F(ExceptionHandlerTest, FaultInAThreadBodyIsReportedAndEndsTheThreadWithZero)
{
    Qor::Thread thread([](void*) -> unsigned { return unsigned(FaultByNullPointer(nullptr)) + 9; }, nullptr);
    ASSERT_TRUE(thread.StartedOk());
    thread.Lock();
    EXPECT_EQ(thread.Terminate(), 0u);
    const std::string report = Sink::Last();
    EXPECT_NE(report.find("Reason: Access Violation\n"), std::string::npos) << report;
    EXPECT_NE(report.find("FaultByNullPointer", report.find("Call Stack:")), std::string::npos) << report;
}

// A stack that runs out is reported as a stack overflow, whatever the size
// of the frame that ran into the guard and wherever in that frame the
// first store landed: on a thread of a small stack of its own, and on the
// process's main thread (in a child, whose main thread is the test's).
struct OverflowCase {
    const char* name;
    int (*function)(void*);
};
void PrintTo(const OverflowCase& c, std::ostream* out)
{
    *out << c.name;
}

template <std::size_t Bytes>
int OverflowRun(void*)
{
    return OverflowWithLocals<Bytes>(0);
}

class StackOverflowTest : public ExceptionHandlerTest, public ::testing::WithParamInterface<OverflowCase> {};

// The reason of the report of the overflow that `function` runs into under
// Main, and whether Main answered 0 and the next Main on the same thread
// ran.
std::string OverflowReason(int (*function)(void*))
{
    Sink::reports.clear();
    if (ExceptionHandler::Main(function, nullptr) != 0 || ExceptionHandler::Main(ReturnSeven, nullptr) != 7)
        return "Main did not go on";
    const std::string report = Sink::Last();
    const std::size_t reason = report.find("Reason: ");
    return reason == std::string::npos ? report : report.substr(reason, report.find('\n', reason) - reason);
}

TEST_P(StackOverflowTest, IsReportedAsAStackOverflowOnAThreadAndOnTheMainThread)
{
    constexpr int kRuns = 4;
    struct Run {
        int (*function)(void*);
        std::string reasons;
    } run{GetParam().function, {}};
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    for (int i = 0; i < kRuns; ++i) {
        pthread_t thread;
        ASSERT_EQ(::pthread_create(
                      &thread, &attributes,
                      [](void* r) -> void* {
                          auto* run = static_cast<Run*>(r);
                          run->reasons += OverflowReason(run->function) + ";";
                          return nullptr;
                      },
                      &run),
                  0);
        ::pthread_join(thread, nullptr);
    }
    ::pthread_attr_destroy(&attributes);
    std::string expected;
    for (int i = 0; i < kRuns; ++i)
        expected += "Reason: Stack Overflow;";
    EXPECT_EQ(run.reasons, expected);

    const int mainThread = testing_support::runInChild([&] {
        // A stack of 2 MB at most, however large the system lets it grow.
        rlimit limit{};
        ::getrlimit(RLIMIT_STACK, &limit);
        limit.rlim_cur = 2 * 1024 * 1024;
        ::setrlimit(RLIMIT_STACK, &limit);
        return OverflowReason(run.function) == "Reason: Stack Overflow" ? 0 : 1;
    });
    EXPECT_EQ(mainThread, 0) << "the main thread's overflow was reported otherwise";
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, StackOverflowTest,
                         ::testing::Values(OverflowCase{"Bytes64", OverflowRun<64>},
                                           OverflowCase{"Bytes512", OverflowRun<512>},
                                           OverflowCase{"Bytes8192", OverflowRun<8192>}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExceptionHandlerTest, ThreadsFaultingTogetherAreEachReportedOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> abandoned{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k)
                abandoned += ExceptionHandler::Main(FaultByZeroDivision, nullptr) == 0;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(abandoned, 20);
    EXPECT_EQ(Sink::reports.size(), 20u);
}

// What standard error shows of the report through `sink` of what `function`
// raises under Main, which answers 0.
std::string ReportThrough(ExceptionHandler::ReportSink sink, int (*function)(void*))
{
    ExceptionHandler::SetReportSink(sink);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExceptionHandler::Main(function, nullptr), 0);
    return testing::internal::GetCapturedStderr();
}

TEST_F(ExceptionHandlerTest, FaultWhileReportingEndsTheReportWithoutLooping)
{
    const std::string err = ReportThrough(FaultingSink, FaultByNullPointer);
    EXPECT_NE(err.find(ExceptionHandler::kReportFailed), std::string::npos) << err;
    EXPECT_TRUE(ExceptionHandler::IsIgnoring());
}

TEST_F(ExceptionHandlerTest, WithoutASinkTheReportGoesToStandardError)
{
    ExceptionHandler::SetReportSink(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExceptionHandler::Main(FaultByZeroDivision, nullptr), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Fatal Error"), std::string::npos) << err;
    EXPECT_NE(err.find("Reason: Integer Divide By Zero\n"), std::string::npos) << err;
    EXPECT_NE(err.find("FaultByZeroDivision"), std::string::npos) << err;
}

TEST_F(ExceptionHandlerTest, ReportThatCannotBeShownRunsStartupListAndAbandonsTheRun)
{
    Sink::answer = ExceptionHandler::AnswerNotShown;
    static int startups;
    startups = 0;
    const auto handle = ExceptionHandler::AddCriticalStartup([](void*) { return ++startups; }, nullptr);
    EXPECT_EQ(ExceptionHandler::Main(FaultByNullPointer, nullptr), 0);
    ExceptionHandler::RemoveCriticalStartup(handle);
    EXPECT_EQ(startups, 1);
    EXPECT_EQ(Sink::reports.size(), 1u);
}

int ThrowingSink(const char*, const char*)
{
    throw std::runtime_error("sink");
}

// Whether another thread's report of a thrown kernel exception reaches the
// sink within five seconds (so the handler's lock is free and prompting on).
bool AnotherThreadReportsInTime()
{
    ExceptionHandler::ResetForTesting();
    ExceptionHandler::SetReportSink(Sink::Show);
    const std::size_t before = Sink::reports.size();
    auto done = std::async(std::launch::async, [] { return ExceptionHandler::Main(ThrowFileEx, nullptr); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        new auto(std::move(done)); // left waiting: the test has failed

        return false;
    }
    return Sink::reports.size() == before + 1;
}

// A sink that throws has not shown the report: as one that faults, it ends
// in the fixed message and `ignore`, with the handler's lock left and the
// run abandoned, on the road of a thrown kernel exception and of a fault.
TEST_F(ExceptionHandlerTest, ASinkThatThrowsEndsTheReportAndLeavesTheLock)
{
    for (int (*function)(void*) : {ThrowFileEx, FaultByNullPointer}) {
        ExceptionHandler::ResetForTesting();
        const std::string err = ReportThrough(ThrowingSink, function);
        EXPECT_NE(err.find(ExceptionHandler::kReportFailed), std::string::npos) << err;
        EXPECT_TRUE(ExceptionHandler::IsIgnoring());
        ASSERT_TRUE(AnotherThreadReportsInTime()) << "the handler's lock is still held";
    }
}

// The thread's own end inside the sink or a critical shutdown entry ends
// the thread with its code; the lock is left and prompting is back on.
TEST_F(ExceptionHandlerTest, AThreadEndInsideTheReportEndsTheThread)
{
    static Qor::ExceptionHandler::Handle entry;
    for (bool inSink : {true, false}) {
        SCOPED_TRACE(inSink);
        ExceptionHandler::ResetForTesting();
        if (inSink)
            ExceptionHandler::SetReportSink([](const char*, const char*) -> int {
                Qor::Thread::End(4);
                return 0;
            });
        else
            entry = ExceptionHandler::AddCriticalShutdown([](void*) -> int {
                Qor::Thread::End(4);
                return 0;
            }, nullptr);
        Qor::Thread thread([](void*) -> unsigned { return unsigned(ThrowFileEx(nullptr)); }, nullptr);
        ASSERT_TRUE(thread.Lock(10000));
        if (!inSink)
            ExceptionHandler::RemoveCriticalShutdown(entry);
        EXPECT_EQ(thread.Terminate(), 4u);
        EXPECT_FALSE(ExceptionHandler::IsIgnoring());
        ASSERT_TRUE(AnotherThreadReportsInTime()) << "the handler's lock is still held";
    }
}

TEST_F(ExceptionHandlerTest, CriticalShutdownRunsNewestFirstAndRemovedEntriesNot)
{
    static std::string order;
    order.clear();
    const auto a = ExceptionHandler::AddCriticalShutdown([](void*) { order += 'A'; return 0; }, nullptr);
    const auto b = ExceptionHandler::AddCriticalShutdown([](void*) { order += 'B'; return 0; }, nullptr);
    const auto c = ExceptionHandler::AddCriticalShutdown([](void*) { order += 'C'; return 0; }, nullptr);
    static_assert(sizeof(a) == sizeof(void*));
    ExceptionHandler::RemoveCriticalShutdown(c);
    EXPECT_EQ(ExceptionHandler::Main(FaultByNullPointer, nullptr), 0);
    EXPECT_EQ(order, "BA");
    ExceptionHandler::RemoveCriticalShutdown(a);
    ExceptionHandler::RemoveCriticalShutdown(b);
    order.clear();
    ExceptionHandler::CriticalShutdown();
    EXPECT_EQ(order, "");
}

TEST_F(ExceptionHandlerTest, SignalActionsAreGivenBackAndTakenAgain)
{
    auto current = [] {
        struct sigaction action{};
        sigaction(SIGSEGV, nullptr, &action);
        return reinterpret_cast<void*>(action.sa_sigaction);
    };
    ExceptionHandler::Main(ReturnSeven, nullptr);
    void* handler = current();
    ExceptionHandler::UninstallSignalHandlers();
    EXPECT_NE(current(), handler);
    EXPECT_EQ(ExceptionHandler::Main(FaultByNullPointer, nullptr), 0);
    EXPECT_EQ(current(), handler);
    EXPECT_EQ(Sink::reports.size(), 1u);
}

// A host that set a handler of its own after the first Main keeps it when
// the actions are given back; a signal still on the handler's own action
// gets back what it had before. In a child: the signal actions are the
// process's.
TEST_F(ExceptionHandlerTest, AHandlerTheHostSetSinceStaysWhenTheActionsAreGivenBack)
{
    using Action = void (*)(int, siginfo_t*, void*);
    static const Action hostReporter = [](int, siginfo_t*, void*) {};
    auto current = [](int signalNumber) {
        struct sigaction action{};
        sigaction(signalNumber, nullptr, &action);
        return reinterpret_cast<void*>(action.sa_sigaction);
    };
    const int status = testing_support::runInChild([&] {
        ExceptionHandler::UninstallSignalHandlers();
        void* const before = current(SIGSEGV);
        ExceptionHandler::Main(ReturnSeven, nullptr);
        void* const handler = current(SIGSEGV);
        struct sigaction host{};
        host.sa_sigaction = hostReporter;
        host.sa_flags = SA_SIGINFO;
        sigemptyset(&host.sa_mask);
        sigaction(SIGBUS, &host, nullptr);
        ExceptionHandler::UninstallSignalHandlers();
        if (current(SIGBUS) != reinterpret_cast<void*>(hostReporter))
            return 1;
        return current(SIGSEGV) == before && before != handler ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: the host's handler was replaced; 2: the handler's own was not given back";
}

TEST(FaultCodes, SignalsMapOntoTheSystemsExceptionCodes)
{
    struct Row {
        int signal, code;
        bool nearStack;
        unsigned expected;
    } rows[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005u}, {SIGSEGV, SEGV_MAPERR, true, 0xC00000FDu},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094u},   {SIGFPE, FPE_FLTDIV, false, 0xC000008Eu},
        {SIGBUS, BUS_ADRALN, false, 0x80000002u},   {SIGILL, ILL_ILLOPC, false, 0xC000001Du},
        {SIGILL, ILL_PRVOPC, false, 0xC0000096u},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Qor::FaultRecord::CodeOf(r.signal, r.code, r.nearStack), r.expected) << r.signal << "/" << r.code;
}

TEST(FaultOutsideMain, EndsTheProcessAsBefore)
{
    ExceptionHandler::Main(ReturnSeven, nullptr);
    EXPECT_DEATH(FaultByNullPointer(nullptr), "");
}
