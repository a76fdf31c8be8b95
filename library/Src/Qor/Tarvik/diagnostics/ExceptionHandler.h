// The fatal-error handler: Main runs a function with the library's thrown
// exceptions caught and processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
// taken on an alternate signal stack, and reports each failure in the
// "Fatal Error" report through the sink the program set (standard error and
// the log without one). It also raises assertions through the same report
// and keeps the critical shutdown and start-up lists.
//
// Invariants:
// - `ignore` is a one-way switch: once the user chose Terminate (or a report
//   faulted), Main runs nothing more and later faults are not reported;
// - a fault never resumes at the faulting instruction: the function run by
//   the innermost Main of the faulting thread is abandoned and that Main
//   returns 0, whatever the report answered, after leaving the kernel locks
//   that the run had entered (Qor::HeldLocks); a fault outside any Main gets
//   the action that was in place before the handler (by default the
//   process ends with the signal);
// - the handler's lock is made once and lives for the process; the nesting
//   count of Main calls is atomic;
// - the report is built outside the signal handler, on the thread's normal
//   stack, after the run was abandoned; the signal handler only captures
//   the fault into per-thread static storage;
// - critical-list handles are the entries' addresses, pointer-sized;
// - a thread's own end passes through every Main unreported: the unwinding
//   of a cancelled or exiting thread, and the ThreadExit of Thread::End.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/diagnostics/Exception.h"

#include <cstdint>
#include <exception>

namespace Qor {

// What Thread::End unwinds a kernel thread's stack with, up to the thread's
// start, which alone catches it and ends the thread with `code`.
struct QOR_API ThreadExit {
    unsigned long code;
};

// Inside a catch block: rethrows the exception being handled when it is the
// calling thread's own end (the unwinding of a cancelled or exiting thread,
// or the ThreadExit of Thread::End), which a catch-all around outside code
// lets pass; returns otherwise. The thread's end is never caught for good:
// the unwinding of a cancelled thread must be rethrown.
QOR_API void RethrowThreadEnd();
// Inside a catch block of a loop that goes on past a throw and rethrows the
// first one at its end: the thread's own end passes on (RethrowThreadEnd);
// any other exception is kept in `first` unless it holds one already.
QOR_API void KeepFirstThrow(std::exception_ptr& first);

class QOR_API ExceptionHandler {
public:
    // The report's answer codes.
    enum Answer : int { AnswerContinue = 0, AnswerTerminate = 1, AnswerNotShown = -1 };

    // Shows one report: `caption` is "Fatal Error", `report` the lines of the
    // report joined by "\n". Answers an Answer code.
    using ReportSink = int (*)(const char* caption, const char* report);

    using CriticalFunction = int (*)(void* argument);
    using Handle = std::uintptr_t;

    struct Shutdown {
        void* argument;
        CriticalFunction function;
        Shutdown* next;
    };

    // The function's result, or 0 when an exception or a fault ended it or
    // when `ignore` is set.
    static int Main(int (*function)(void*), void* argument);

    static bool Assert(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void AssertInit(const char* file, int line, const char* reason);
    static void SetAssertions(bool prompt);

    static Handle AddCriticalShutdown(CriticalFunction function, void* argument);
    static Handle AddCriticalStartup(CriticalFunction function, void* argument);
    static void RemoveCriticalShutdown(Handle handle);
    static void RemoveCriticalStartup(Handle handle);
    static void CriticalShutdown();
    static void CriticalStartup();

    // Gives the four signals back the actions they had before the first
    // Main, each where the handler's own action still stands (one set since
    // by the host is left as it is); the next Main takes them again. Run
    // when the library unloads, so no signal reaches code that is no longer
    // mapped.
    static void UninstallSignalHandlers();

    // Null restores the default (standard error and the log).
    static void SetReportSink(ReportSink sink);
    // The report's lines for `e`, joined by "\n", into `out` (cut to `size`).
    static void FormatReport(const Exception& e, char* out, std::size_t size);

    static bool IsIgnoring();
    // Clears `ignore` and re-enables prompting; for tests of a fresh process
    // state only.
    static void ResetForTesting();

    static const char* const kCaption;
    static const char* const kReportFailed;

private:
    friend struct HandlerAccess;
    static int MainTryCatch(int (*function)(void*), void* argument);
    static int ProcessException(Exception& e);
    static int ShowReport(Exception& e);
};

} // namespace Qor

// Raises an assertion through the fatal-error report when `condition` fails.
#define QOR_ASSERT(condition)                                                             \
    ((condition) ? true                                                                   \
                 : (::Qor::ExceptionHandler::AssertInit(__FILE__, __LINE__, #condition), \
                    ::Qor::ExceptionHandler::Assert("%s", #condition)))
