// The fatal-error handler. A fault is taken by a signal handler on the
// thread's alternate stack, which captures it into the thread's fault record
// and jumps back to the innermost Main of the thread (sigsetjmp with the
// signal mask saved, so the signal is unblocked again). The report is then
// built and shown from Main's own frame on the normal stack, under a guard of
// its own: a fault while reporting jumps back to that guard, writes the fixed
// message and sets `ignore`, so a faulting report can never loop.
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"

#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/diagnostics/FaultRecord.h"
#include "Qor/Tarvik/diagnostics/HeldLocks.h"
#include "Qor/Tarvik/diagnostics/Log.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unistd.h>
#include <type_traits>
#include <vector>

namespace Qor {

const char* const ExceptionHandler::kCaption = "Fatal Error";
const char* const ExceptionHandler::kReportFailed = "An error occurred trying to display the fatal error window!";

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr std::size_t kReportSize = 8192;
constexpr const char* kChannel = "ExceptionHandler";

std::atomic<bool> ignore{false};
std::atomic<bool> isPromptAssertions{true};
std::atomic<int> nesting{0};
std::atomic<ExceptionHandler::ReportSink> reportSink{nullptr};
struct sigaction previousActions[4];
std::mutex installLock;
std::atomic<bool> installed{false};

// The handler's lock, made once and never destroyed, so a fault during
// static destruction still finds it. It lives in static storage rather than
// on the heap: the library can be unloaded and loaded again, and a heap
// block behind a pointer that went with the unloaded library would be lost.
static_assert(std::is_trivially_destructible_v<std::recursive_mutex> && std::is_trivially_destructible_v<std::mutex>,
              "the handler's locks must outlive every static destructor");
std::recursive_mutex& HandlerLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Entries of both critical lists, newest first, under one list lock.
std::mutex& ListLock()
{
    static std::mutex lock;
    return lock;
}
ExceptionHandler::Shutdown* criticalShutdown = nullptr;
ExceptionHandler::Shutdown* criticalStartup = nullptr;
std::atomic<bool> shutdownRunning{false};
std::atomic<bool> startupRunning{false};

// Where a fault of this thread goes back to: the innermost Main, with the
// kernel locks the thread held when that Main began.
struct Frame {
    sigjmp_buf jump;
    Frame* outer;
    HeldLocks::Mark held;
};

thread_local Frame* innermost = nullptr;
// Set while this thread builds or shows a report.
thread_local sigjmp_buf* reportGuard = nullptr;
thread_local int lockDepth = 0;
thread_local FaultRecord hardwareExceptionBlock;
// This thread's stack, read at its first Main (the signal handler may not
// call what reads it), against which a fault tells a stack overflow.
thread_local StackRange threadStack;
thread_local const char* assertFile = nullptr;
thread_local int assertLine = 0;
thread_local const char* assertReason = nullptr;

// The Qor::HardwareException of the fault being reported; the lock
// serialises its use.
alignas(HardwareException) unsigned char exceptionStorage[sizeof(HardwareException)];

void EnterLock()
{
    HandlerLock().lock();
    ++lockDepth;
}

void LeaveLock()
{
    --lockDepth;
    HandlerLock().unlock();
}

void LeaveLockTo(int depth)
{
    while (lockDepth > depth)
        LeaveLock();
}

// The handler's lock for a scope, left on every way out: the thread's own
// end passing through a report or a critical function included.
struct HandlerLockHold {
    HandlerLockHold() { EnterLock(); }
    ~HandlerLockHold() { LeaveLock(); }
    HandlerLockHold(const HandlerLockHold&) = delete;
    HandlerLockHold& operator=(const HandlerLockHold&) = delete;
};

void WriteErr(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= std::size_t(n);
    }
}

void LogText(const char* text)
{
    LogClient* channel = Log::GetClient(kChannel);
    if (channel && channel->Accepts(LogClient::LevelErr)) {
        channel->messageLevel = LogClient::LevelErr;
        channel->OutputString("%s", text);
    }
}

void ActPrevious(int signalNumber, siginfo_t* info, void* context)
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signalNumber)
            continue;
        const struct sigaction& old = previousActions[i];
        if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
            old.sa_sigaction(signalNumber, info, context);
            return;
        }
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
            old.sa_handler(signalNumber);
            return;
        }
    }
    // The default action: returning re-runs the instruction, which then
    // ends the process with the signal.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signalNumber, &dfl, nullptr);
}

void OnFault(int signalNumber, siginfo_t* info, void* context)
{
    if (reportGuard)
        siglongjmp(*reportGuard, 1);
    Frame* frame = innermost;
    if (!frame) {
        ActPrevious(signalNumber, info, context);
        return;
    }
    hardwareExceptionBlock.Capture(signalNumber, info, context, threadStack);
    siglongjmp(frame->jump, 1);
}

void InstallHandlers()
{
    if (installed.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> hold(installLock);
    if (installed.load())
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action{};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, &previousActions[i]);
    }
    installed.store(true, std::memory_order_release);
}

// This thread's alternate signal stack, made at its first Main unless it has
// one already, and taken down when the thread ends. The per-thread state is a
// plain pointer and a flag, and the take-down runs through a thread key, not
// a thread_local object with a destructor: such an object would keep the
// library from ever being unloaded by dlclose.
void FreeAltStack(void* memory)
{
    if (!memory)
        return;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
    std::free(memory);
}

pthread_key_t altStackKey;
std::atomic<bool> altStackKeyMade{false};
std::mutex altStackKeyLock;

bool MakeAltStackKey()
{
    std::lock_guard<std::mutex> hold(altStackKeyLock);
    if (!altStackKeyMade.load())
        altStackKeyMade.store(::pthread_key_create(&altStackKey, FreeAltStack) == 0);
    return altStackKeyMade.load();
}

StackRange ReadThreadStack()
{
    StackRange range;
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
        return range;
    void* low = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0 && low && size) {
        range.low = reinterpret_cast<std::uint64_t>(low);
        range.high = range.low + size;
    }
    ::pthread_attr_destroy(&attributes);
    return range;
}

struct AltStack {
    void* memory = nullptr;
    bool checked = false;

    void Ensure()
    {
        if (checked)
            return;
        checked = true;
        threadStack = ReadThreadStack();
        if (!MakeAltStackKey())
            return;
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return;
        memory = std::malloc(kAltStackSize);
        if (!memory)
            return;
        stack_t mine{};
        mine.ss_sp = memory;
        mine.ss_size = kAltStackSize;
        if (::sigaltstack(&mine, nullptr) != 0) {
            std::free(memory);
            memory = nullptr;
            return;
        }
        ::pthread_setspecific(altStackKey, memory);
    }
};
thread_local AltStack altStack;

void ReportFailed()
{
    WriteErr(ExceptionHandler::kCaption);
    WriteErr(": ");
    WriteErr(ExceptionHandler::kReportFailed);
    WriteErr("\n");
    ignore = true;
}

void RunList(ExceptionHandler::Shutdown* const& head, std::atomic<bool>& running, const char* title,
             const char* failure)
{
    if (running.exchange(true))
        return;
    // Cleared on every way out: the thread's own end inside an entry passes
    // on (it is no failure of the entry's), and the list can run again.
    struct Ran {
        std::atomic<bool>& running;
        ~Ran() { running = false; }
    } ran{running};
    std::vector<ExceptionHandler::Shutdown> entries;
    {
        std::lock_guard<std::mutex> hold(ListLock());
        for (ExceptionHandler::Shutdown* e = head; e; e = e->next)
            entries.push_back(*e);
    }
    try {
        LogText(title);
    } catch (...) {
        RethrowThreadEnd();
        Log::Shutdown(true);
    }
    try {
        for (const ExceptionHandler::Shutdown& e : entries)
            e.function(e.argument);
    } catch (...) {
        RethrowThreadEnd();
        try {
            LogText(failure);
        } catch (...) {
            RethrowThreadEnd();
        }
    }
}

ExceptionHandler::Handle AddEntry(ExceptionHandler::Shutdown*& head, ExceptionHandler::CriticalFunction function,
                                  void* argument)
{
    auto* entry = new (std::nothrow) ExceptionHandler::Shutdown{argument, function, nullptr};
    if (!entry)
        return 0;
    std::lock_guard<std::mutex> hold(ListLock());
    entry->next = head;
    head = entry;
    return reinterpret_cast<ExceptionHandler::Handle>(entry);
}

void RemoveEntry(ExceptionHandler::Shutdown*& head, ExceptionHandler::Handle handle)
{
    ExceptionHandler::Shutdown* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(ListLock());
        for (ExceptionHandler::Shutdown** link = &head; *link; link = &(*link)->next) {
            if (reinterpret_cast<ExceptionHandler::Handle>(*link) == handle) {
                found = *link;
                *link = found->next;
                break;
            }
        }
    }
    delete found;
}

// Appends `text` to `out`, one line per line of the text, empty lines left
// out, each line ended by "\n".
void AddLines(char* out, std::size_t size, const char* text)
{
    std::size_t used = std::strlen(out);
    while (*text) {
        const std::size_t length = std::strcspn(text, "\r\n");
        if (length > 0 && used + length + 1 < size) {
            std::memcpy(out + used, text, length);
            used += length;
            out[used++] = '\n';
            out[used] = '\0';
        }
        text += length;
        while (*text == '\r' || *text == '\n')
            ++text;
    }
}

} // namespace

void RethrowThreadEnd()
{
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const ThreadExit&) {
        throw;
    } catch (...) {
    }
}

void KeepFirstThrow(std::exception_ptr& first)
{
    RethrowThreadEnd();
    if (!first)
        first = std::current_exception();
}

// Runs `body` with the report guard: a fault inside it ends in the fixed
// message and `ignore`, answering Terminate.
struct HandlerAccess {
    template <class Body> static int Guarded(Body body)
    {
        sigjmp_buf guard;
        sigjmp_buf* const outer = reportGuard;
        const int depth = lockDepth;
        int answer;
        if (sigsetjmp(guard, 1) == 0) {
            reportGuard = &guard;
            // Only the thread's own end comes out of a report: the guard and
            // the locks taken inside go back before it passes on.
            try {
                answer = body();
            } catch (...) {
                reportGuard = outer;
                LeaveLockTo(depth);
                throw;
            }
        } else {
            LeaveLockTo(depth);
            ReportFailed();
            answer = ExceptionHandler::AnswerTerminate;
        }
        reportGuard = outer;
        return answer;
    }

    // The report road of a fault or of a foreign exception: the critical
    // shutdown list, the report, and after a report that could not be shown
    // the critical start-up list.
    static void ReportFault(HardwareException& e)
    {
        HandlerLockHold hold;
        if (ignore)
            return;
        const int answer = Guarded([&] {
            ExceptionHandler::CriticalShutdown();
            return ExceptionHandler::ProcessException(e);
        });
        if (answer == ExceptionHandler::AnswerNotShown)
            Guarded([] {
                ExceptionHandler::CriticalStartup();
                return 0;
            });
    }

    static void ReportCapturedFault()
    {
        HandlerLockHold hold;
        HardwareException* e = nullptr;
        const int built = Guarded([&] {
            e = new (exceptionStorage) HardwareException(hardwareExceptionBlock.code, &hardwareExceptionBlock);
            return 0;
        });
        if (built == 0 && e) {
            struct Destroy {
                HardwareException* e;
                ~Destroy() { e->~HardwareException(); }
            } destroy{e};
            ReportFault(*e);
        }
    }
};

int ExceptionHandler::Main(int (*function)(void*), void* argument)
{
    if (ignore || !function)
        return 0;
    InstallHandlers();
    altStack.Ensure();
    HandlerLock();
    ++nesting;
    struct Leave {
        Frame* outer;
        ~Leave()
        {
            innermost = outer;
            --nesting;
        }
    } leave{innermost};
    Frame frame;
    frame.outer = innermost;
    HeldLocks::Take(frame.held);
    int result = 0;
    if (sigsetjmp(frame.jump, 1) == 0) {
        innermost = &frame;
        result = MainTryCatch(function, argument);
    } else {
        innermost = frame.outer;
        result = 0;
        HandlerAccess::ReportCapturedFault();
        // The jump passed the scoped holders of the locks the run had
        // entered: leave them here, once the report was answered, so that
        // no other thread waits on them for ever.
        HeldLocks::GiveBackTo(frame.held);
    }
    return result;
}

int ExceptionHandler::MainTryCatch(int (*function)(void*), void* argument)
{
    try {
        return function(argument);
    } catch (AssertEx&) {
        CriticalShutdown();
        return 0;
    } catch (Exception& e) {
        // Under the lock, so that reports of several threads wait for each
        // other instead of being dropped while one is open.
        {
            HandlerLockHold hold;
            HandlerAccess::Guarded([&] { return ProcessException(e); });
        }
        CriticalShutdown();
        return 0;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (ThreadExit&) {
        throw;
    } catch (const std::exception& foreign) {
        HardwareException e(0xE06D7363u);
        e.SetDescriptionf("%s\r\n", foreign.what());
        HandlerAccess::ReportFault(e);
        return 0;
    } catch (...) {
        HardwareException e(0xE06D7363u);
        HandlerAccess::ReportFault(e);
        return 0;
    }
}

int ExceptionHandler::ProcessException(Exception& e)
{
    if (!isPromptAssertions.exchange(false))
        return AnswerTerminate;
    // The lock, and prompting unless the report set `ignore`, come back on
    // every way out.
    struct Report {
        HandlerLockHold hold;
        ~Report()
        {
            if (!ignore)
                isPromptAssertions = true;
        }
    } report;
    if (ignore)
        return AnswerTerminate;
    LogText("Exception ...");
    int answer;
    try {
        answer = ShowReport(e);
    } catch (...) {
        // A sink that throws has not shown the report: as a report that
        // faults, it ends in the fixed message and `ignore`. The thread's
        // own end inside it passes on.
        RethrowThreadEnd();
        ReportFailed();
        answer = AnswerTerminate;
    }
    if (answer == AnswerTerminate)
        ignore = true;
    return answer;
}

void ExceptionHandler::FormatReport(const Exception& e, char* out, std::size_t size)
{
    if (!out || size == 0)
        return;
    out[0] = '\0';
    char line[512];
    if (e.File() && *e.File()) {
        FormatInto(line, sizeof line, "File: %s\r\n", e.File());
        AddLines(out, size, line);
    }
    if (e.Line() > 0) {
        FormatInto(line, sizeof line, "Line: %d\r\n", e.Line());
        AddLines(out, size, line);
    }
    FormatInto(line, sizeof line, "Class: %s\r\n", e.Class());
    AddLines(out, size, line);
    FormatInto(line, sizeof line, "Reason: %s\r\n", e.Reason());
    AddLines(out, size, line);
    AddLines(out, size, e.Description());
}

int ExceptionHandler::ShowReport(Exception& e)
{
    static char report[kReportSize];
    FormatReport(e, report, sizeof report);
    // Each line of the report also goes to the log channel.
    for (const char* p = report; *p;) {
        const char* end = std::strchr(p, '\n');
        const std::size_t length = end ? std::size_t(end - p) : std::strlen(p);
        char line[600];
        FormatInto(line, sizeof line, "%.*s", int(length), p);
        LogText(line);
        p += length;
        if (*p)
            ++p;
    }
    int answer;
    if (const ReportSink sink = reportSink.load()) {
        answer = sink(kCaption, report);
        if (answer != AnswerContinue && answer != AnswerNotShown)
            answer = AnswerTerminate;
    } else {
        WriteErr(kCaption);
        WriteErr(": A fatal error has occured.\n");
        WriteErr(report);
        // No one can answer: the run is given up, as closing the window does.
        answer = AnswerTerminate;
    }
    Log::Shutdown(false);
    return answer;
}

bool ExceptionHandler::Assert(const char* format, ...)
{
    AssertEx ex(assertFile, assertLine, assertReason);
    if (!isPromptAssertions)
        throw ex;
    va_list args;
    va_start(args, format);
    ex.VSetDescriptionf(format, args);
    va_end(args);
    int answer;
    {
        HandlerLockHold hold;
        answer = ignore ? int(AnswerTerminate) : HandlerAccess::Guarded([&] { return ProcessException(ex); });
    }
    if (answer == AnswerContinue)
        return true;
    throw ex;
}

void ExceptionHandler::AssertInit(const char* file, int line, const char* reason)
{
    assertFile = file;
    assertLine = line;
    assertReason = reason;
}

void ExceptionHandler::SetAssertions(bool prompt)
{
    isPromptAssertions = prompt;
}

ExceptionHandler::Handle ExceptionHandler::AddCriticalShutdown(CriticalFunction function, void* argument)
{
    return AddEntry(criticalShutdown, function, argument);
}

ExceptionHandler::Handle ExceptionHandler::AddCriticalStartup(CriticalFunction function, void* argument)
{
    return AddEntry(criticalStartup, function, argument);
}

void ExceptionHandler::RemoveCriticalShutdown(Handle handle)
{
    RemoveEntry(criticalShutdown, handle);
}

void ExceptionHandler::RemoveCriticalStartup(Handle handle)
{
    RemoveEntry(criticalStartup, handle);
}

void ExceptionHandler::CriticalShutdown()
{
    RunList(criticalShutdown, shutdownRunning, "Critical Shutdown ...", "Critical Shutdown failure!");
}

void ExceptionHandler::CriticalStartup()
{
    RunList(criticalStartup, startupRunning, "Critical Startup ...", "Critical Startup failure!");
}

void ExceptionHandler::UninstallSignalHandlers()
{
    std::lock_guard<std::mutex> hold(installLock);
    if (!installed.load())
        return;
    // A signal's old action goes back only while the handler's own still
    // stands: one that the host set since (a crash reporter installed after
    // the library was loaded) is the host's, and putting back what stood
    // before would silently take it away at dlclose.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current{};
        if (::sigaction(kSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO)
            && current.sa_sigaction == OnFault)
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
    installed.store(false);
    // The library may be unloaded next: the thread key must not call into it
    // afterwards. The calling thread's stack goes now; other threads that ran
    // Main keep theirs until they end.
    std::lock_guard<std::mutex> holdKey(altStackKeyLock);
    if (altStackKeyMade.load()) {
        FreeAltStack(::pthread_getspecific(altStackKey));
        ::pthread_setspecific(altStackKey, nullptr);
        altStack = AltStack{};
        ::pthread_key_delete(altStackKey);
        altStackKeyMade.store(false);
    }
}

void ExceptionHandler::SetReportSink(ReportSink sink)
{
    reportSink = sink;
}

bool ExceptionHandler::IsIgnoring()
{
    return ignore;
}

void ExceptionHandler::ResetForTesting()
{
    ignore = false;
    isPromptAssertions = true;
}

} // namespace Qor
