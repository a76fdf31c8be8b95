// The kernel log: named channels (Qor::LogClient) that write prefixed lines
// to the log file and to the debugger output, and the process-wide state
// behind them (Qor::Log).
//
// Invariants:
// - channel names are unique without regard to case; a channel lives from
//   the first GetClient of its name until Done;
// - the channel list is changed and searched only under its lock, so
//   channels may be asked for from any thread; a line is formatted outside
//   any lock and written to the file whole, under the file lock;
// - the log file lies in the program's folder under a plain file name, and
//   is never reached through a symbolic link;
// - one process at a time writes a log file: the log holds it by an
//   exclusive advisory lock from its open to its close, and a log file held
//   by another process is left as it is and switches logging off, as one
//   that cannot be opened does;
// - without Init there is no file: lines reach the debugger output only and
//   every prefix shows the time 0:00.0.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"
#include "Qor/Tarvik/text/String.h"

#include <atomic>
#include <vector>

namespace Qor {

class Options;

// What the log starts with, given by its caller (an engine program reads it
// from its options, settings/LogOptions.h). The defaults are a log that
// writes "QorLog.txt", commits every line and configures no channel.
struct LogSettings {
    // The file's name in the program's folder; empty: the default name. Only
    // the last element of a path counts, and a name that is no plain file
    // name gives the default.
    String fileName;
    // Whether every line is committed to disk as it is written.
    bool flushEachLine = true;
    // Logging switched off: the file gets the banner and "Log Disabled."
    // and no line after them.
    bool off = false;
    // One item per channel: its name, then its settings, each after a ":",
    // a level ("Err", "Warn", "Diag", "Prog", "None") or a flag ("file",
    // "mono", "window", "newlines", "displaymodulename", each also as
    // "=on" or "=off").
    std::vector<String> channels;
};

class QOR_API LogClient : public DLListNode {
public:
    enum Level : unsigned { LevelNone = 0, LevelErr = 1, LevelWarn = 2, LevelDiag = 3, LevelProg = 4 };
    enum Output : unsigned { OutputFile = 1u, OutputDebugger = 2u, OutputWindow = 8u };
    enum Format : unsigned { FormatNewlines = 1u, FormatPrefix = 2u };

    // Writes one message of level `messageLevel`.
    void OutputString(const char* message, ...) __attribute__((format(printf, 2, 3)));

    // Whether a message of `messageLevel` goes out at all: the channel's level
    // reaches it, some output is on, and logging is not switched off.
    bool Accepts(unsigned messageLevel) const
    {
        return level.load(std::memory_order_relaxed) >= messageLevel &&
               outputFlags.load(std::memory_order_relaxed) != 0 && !disabled.load(std::memory_order_relaxed);
    }

    String name;
    String unused;
    // Settings are plain assignments for their users; they are atomic so
    // that threads sharing a channel may set and read them without a race.
    std::atomic<unsigned> level{LevelWarn};
    std::atomic<unsigned> messageLevel{LevelNone};
    std::atomic<unsigned> outputFlags{OutputFile | OutputDebugger};
    std::atomic<unsigned> formatFlags{FormatNewlines | FormatPrefix};

    // Logging switched off for every channel.
    static std::atomic<bool> disabled;

    QOR_ALLOCATED_CLASS

private:
    friend class Log;
    explicit LogClient(const char* name);
    ~LogClient() = default;
};

class QOR_API Log {
public:
    // The channel of that name, made and appended when missing.
    static LogClient* GetClient(const char* name);
    // Opens the log file and configures the channels; a second call does
    // nothing until Done.
    static void Init(const LogSettings& settings);
    // The same with an engine program's options: "LogFile", "LogFlush",
    // "NoLog" and the items of "Log", as ReadLogSettings reads them (this
    // form stands beside it, settings/LogOptions.cpp).
    static void Init(Options* options);
    // Ends the file with "End." and destroys every channel.
    static void Done();
    // Closes the file, ending it with "Shutdown." unless `quiet`.
    static void Shutdown(bool quiet);
    // Seconds since Init (0 without it), and their part within the minute.
    static float CurLogTime();
    static float CurLogSeconds();
    // Whether every line is committed to disk as it is written.
    static bool FlushEachLine();

    static const char* const kDefaultFileName;

private:
    // The channel named by exactly `length` bytes at `name`.
    static LogClient* GetClient(const char* name, unsigned length);
    static void ConfigureChannel(const String& item);
};

} // namespace Qor
