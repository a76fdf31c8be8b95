// The channels, the log file and the line format of the kernel log.
//
// Two locks: the channel lock guards the channel list and the log's start
// and end (Init, Done); the file lock guards the descriptor and serialises
// the writes. Whoever holds both took the channel lock first.
//
// The file is written through a descriptor of its own rather than a buffered
// file object: it must be opened by a call that refuses a symbolic link
// (O_NOFOLLOW), and every line goes to the system as soon as it is made.
// "Commit" is fdatasync. The log holds the file alone, by an exclusive
// advisory lock taken before the file is emptied: a file that another
// process logs to is one that cannot be opened, and is left as it is.
#include "Qor/Tarvik/diagnostics/Log.h"

#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/base/ThreadId.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/Version.h"
#include "Qor/Tarvik/text/PlainFileName.h"
#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/RegularFile.h"
#include "host/Text.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace Qor {

std::atomic<bool> LogClient::disabled{false};
const char* const Log::kDefaultFileName = "QorLog.txt";

namespace {

struct LogState {
    // Both recursive, so that a thread may enter a lock it holds: Init
    // configures channels, which looks them up, under the channel lock.
    std::recursive_mutex channelLock;
    std::recursive_mutex fileLock;
    DLList<LogClient> channels;
    int fd = -1;
    std::atomic<double> startTime{0.0};
    std::atomic<bool> flush{true};
    bool initialised = false;
};

// Made on first use and never destroyed: channels are asked for from static
// initialisers of other files, and lines may be written from destructors
// that run after ours would.
LogState& State()
{
    static LogState* state = new LogState;
    return *state;
}

struct LevelText {
    const char* name;
    char marker;
};

constexpr LevelText kLevels[] = {
    {"None", ' '}, {"Err ", '!'}, {"Warn", '?'}, {"Diag", '+'}, {"Prog", '-'},
};

const LevelText& LevelOf(unsigned level)
{
    return kLevels[level < sizeof kLevels / sizeof kLevels[0] ? level : 0];
}

double SecondsSinceStart()
{
    const double start = State().startTime.load();
    return start == 0.0 ? 0.0 : Time::GetSeconds() - start;
}

// Whole minutes and the seconds left of `t`: the minutes are t / 60 - 0.5
// in float rounded to the nearest integer (ties to even), so they never
// show as "-0" at the start.
void SplitMinutes(double t, float& minutes, float& seconds)
{
    const long whole = std::lrint(float(t / 60.0 - 0.5));
    minutes = float(whole);
    seconds = float(t - 60.0 * double(whole));
}

// Under the file lock.
void WriteLocked(LogState& s, const char* bytes, std::size_t n, bool commit)
{
    if (s.fd < 0)
        return;
    host::writeAllBytes(s.fd, std::string_view(bytes, n));
    if (commit)
        ::fdatasync(s.fd);
}

void CloseLocked(LogState& s)
{
    if (s.fd >= 0) {
        ::close(s.fd);
        s.fd = -1;
    }
}

// The asked file name reduced to a file name in the program's folder.
std::string LogFilePath(const String& fileName)
{
    const String asked = fileName.Length() ? fileName : String(Log::kDefaultFileName);
    std::string name = host::fileNameOf(host::normalizeSeparators(static_cast<const char*>(asked)));
    if (!IsPlainFileName(name.c_str()))
        name = Log::kDefaultFileName;
    return host::resolveForCreate(host::programFolder() + name);
}

// The log file created or emptied, held by this process alone; -1 when it
// cannot be opened, is no regular file (a FIFO there would block the open
// until a reader came) or another process holds it.
int OpenLogFile(const std::string& path)
{
    const int fd = host::openRegularFile(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Under the channel lock: the channel whose name is these `length` bytes
// without regard to case.
LogClient* FindLocked(LogState& s, const char* name, unsigned length)
{
    const std::string_view wanted(name, length);
    for (LogClient* c = s.channels.First(); c; c = DLList<LogClient>::Next(c))
        if (host::asciiEqualNoCase(std::string_view(c->name, c->name.Length()), wanted))
            return c;
    return nullptr;
}

} // namespace

LogClient::LogClient(const char* channelName) : name(channelName) {}

void LogClient::OutputString(const char* message, ...)
{
    const unsigned format = formatFlags.load(std::memory_order_relaxed);
    const unsigned output = outputFlags.load(std::memory_order_relaxed);
    String line;
    if (format & FormatPrefix) {
        float minutes, seconds;
        SplitMinutes(SecondsSinceStart(), minutes, seconds);
        const LevelText& l = LevelOf(messageLevel.load(std::memory_order_relaxed));
        line.Setf("%c %08X %s %3.0f:%04.1f %-15.15s : ", l.marker, unsigned(CurrentThreadId()), l.name,
                  double(minutes), double(seconds), name.Length() ? static_cast<const char*>(name) : "");
    }
    if (message) {
        va_list args;
        va_start(args, message);
        line.Add(message, args);
        va_end(args);
    }
    if (format & FormatNewlines)
        line += "\r\n";
    if (line.Length() == 0)
        return;

    if (output & OutputFile) {
        LogState& s = State();
        std::lock_guard<std::recursive_mutex> hold(s.fileLock);
        WriteLocked(s, line, line.Length(), s.flush.load());
    }
    if (output & OutputDebugger)
        Debugger::Output(line);
}

LogClient* Log::GetClient(const char* name)
{
    return name ? GetClient(name, unsigned(std::strlen(name))) : nullptr;
}

LogClient* Log::GetClient(const char* name, unsigned length)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> hold(s.channelLock);
    if (LogClient* found = FindLocked(s, name, length))
        return found;
    LogClient* made = new LogClient(String(name, length));
    s.channels.Append(made);
    return made;
}

namespace {

// A level name ("Err", "Warn", "Diag", "Prog", "None"), or -1.
int LevelNamed(const String& part)
{
    static constexpr struct {
        const char* name;
        int level;
    } kNames[] = {{"Err", 1}, {"Warn", 2}, {"Diag", 3}, {"Prog", 4}, {"None", 0}};
    for (const auto& n : kNames)
        if (part.EqualsIgnoreCase(n.name))
            return n.level;
    return -1;
}

// Sets or clears the flag that `part` ("file", "mono=off", ...) names;
// false when it names none or gives a value other than "on" or "off".
bool ApplyFlag(LogClient& channel, const String& part)
{
    static constexpr struct {
        const char* name;
        bool format;
        unsigned bit;
    } kFlags[] = {
        {"file", false, LogClient::OutputFile},
        {"mono", false, LogClient::OutputDebugger},
        {"window", false, LogClient::OutputWindow},
        {"newlines", true, LogClient::FormatNewlines},
        {"displaymodulename", true, LogClient::FormatPrefix},
    };
    const int equals = part.Find('=');
    const String flag = equals < 0 ? part : String(part, 0, equals);
    bool on = true;
    if (equals >= 0) {
        const String value(part, unsigned(equals) + 1, -1);
        if (value.EqualsIgnoreCase("off"))
            on = false;
        else if (!value.EqualsIgnoreCase("on"))
            return false;
    }
    for (const auto& f : kFlags) {
        if (!flag.EqualsIgnoreCase(f.name))
            continue;
        std::atomic<unsigned>& bits = f.format ? channel.formatFlags : channel.outputFlags;
        if (on)
            bits.fetch_or(f.bit);
        else
            bits.fetch_and(~f.bit);
        return true;
    }
    return false;
}

} // namespace

// One item of the option "Log": a channel name and settings, split by ":".
void Log::ConfigureChannel(const String& item)
{
    const char* text = item.Length() ? static_cast<const char*>(item) : "";
    const char* colon = std::strchr(text, ':');
    const unsigned nameLength = colon ? unsigned(colon - text) : item.Length();
    if (nameLength == 0)
        return;
    LogClient* channel = GetClient(text, nameLength);
    for (const char* p = colon; p && *p;) {
        const char* start = p + 1;
        const char* end = std::strchr(start, ':');
        const String part(start, unsigned(end ? end - start : std::strlen(start)));
        p = end;
        const int level = LevelNamed(part);
        if (level >= 0)
            channel->level = unsigned(level);
        else
            ApplyFlag(*channel, part);
    }
}

void Log::Init(const LogSettings& settings)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> holdChannels(s.channelLock);
    if (s.initialised)
        return;
    s.startTime.store(Time::GetSeconds());

    String banner;
    banner.Setf("Qor v%s Build %s.%s on %s at %s.\r\n\r\n", BuildVersion::GetQorBuildString(),
                BuildVersion::GetQorBuildVersionString(), BuildVersion::GetQorBuildChangeNumString(), __DATE__,
                __TIME__);

    s.flush.store(settings.flushEachLine);

    // Whether logging is on is decided here, afresh for every Init.
    LogClient::disabled.store(false);
    const std::string path = LogFilePath(settings.fileName);
    {
        std::lock_guard<std::recursive_mutex> holdFile(s.fileLock);
        CloseLocked(s);
        s.fd = OpenLogFile(path);
        if (settings.off) {
            LogClient::disabled.store(true);
            WriteLocked(s, banner, banner.Length(), false);
            static constexpr char kDisabled[] = "Log Disabled.\r\n";
            WriteLocked(s, kDisabled, sizeof kDisabled - 1, false);
            CloseLocked(s);
        } else if (s.fd < 0) {
            LogClient::disabled.store(true);
        } else {
            WriteLocked(s, banner, banner.Length(), false);
            static constexpr char kBegin[] = "Begin:\r\n";
            WriteLocked(s, kBegin, sizeof kBegin - 1, true);
        }
    }

    for (const String& item : settings.channels)
        ConfigureChannel(item);
    s.initialised = true;
}

void Log::Shutdown(bool quiet)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> hold(s.fileLock);
    if (s.fd < 0)
        return;
    if (!quiet) {
        static constexpr char kShutdown[] = "Shutdown.\r\n";
        WriteLocked(s, kShutdown, sizeof kShutdown - 1, true);
    }
    CloseLocked(s);
}

void Log::Done()
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> holdChannels(s.channelLock);
    s.initialised = false;
    {
        std::lock_guard<std::recursive_mutex> holdFile(s.fileLock);
        if (s.fd >= 0) {
            static constexpr char kEnd[] = "End.\r\n";
            WriteLocked(s, kEnd, sizeof kEnd - 1, true);
            CloseLocked(s);
        }
    }
    while (LogClient* c = s.channels.PopFront())
        delete c;
    s.startTime.store(0.0);
}

bool Log::FlushEachLine()
{
    return State().flush.load();
}

float Log::CurLogTime()
{
    return float(SecondsSinceStart());
}

float Log::CurLogSeconds()
{
    float minutes, seconds;
    SplitMinutes(SecondsSinceStart(), minutes, seconds);
    return seconds;
}

} // namespace Qor
