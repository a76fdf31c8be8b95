// The kernel log: the line prefix, channels by name, the channel settings of
// the option "Log", the log file's banner and closing lines under "NoLog",
// "LogFlush", Shutdown and Done, the confinement of "LogFile" to the
// program's folder, and one log file between two processes.
#include "Qor/Tarvik/diagnostics/Log.h"

#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/settings/LogOptions.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/threads/Thread.h"
#include "ChildProcess.h"
#include "TempFolder.h"
#include "host/ProgramFolder.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using testing_support::fileBytes;

// Each test gets a fresh log, a program folder of its own and the debugger
// output captured.
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Closes any log an earlier test left open while the old program folder still applies, so
        // that its closing lines do not land in this test's folder.
        Qor::Log::Done();
        // Points the program folder at this test's temporary folder, so that the default log file
        // and any "LogFile" name resolve inside it.
        host::overrideProgramFolder(program.path());
        Qor::Debugger::SetSink(&LogTest::Capture, this);
    }
    void TearDown() override
    {
        // Done comes before the sink and the program folder are reset, so that the closing lines
        // still reach this test's capture and folder.
        Qor::Log::Done();
        Qor::Debugger::SetSink(nullptr, nullptr);
        host::overrideProgramFolder("");
        // The flag is static and outlives the log: "-NoLog" and a refused log file set it, and
        // left set it would silence every later test.
        Qor::LogClient::disabled = false;
    }
    static void Capture(const char* text, void* context)
    {
        auto* self = static_cast<LogTest*>(context);
        // The lock keeps lines written at once from more than one thread from appending to
        // `captured` together.
        std::lock_guard<std::mutex> hold(self->capturedLock);
        self->captured.emplace_back(text);
    }
    // Started as an engine program starts it: with its options.
    void InitWith(const char* text)
    {
        // The options are parsed before Init, because Init reads "Log", "NoLog", "LogFlush" and
        // "LogFile" from them.
        options.ProcessRaw(text);
        Qor::Log::Init(&options);
    }
    std::string LogFile(const char* name = "QorLog.txt") { return fileBytes(program / name); }

    testing_support::TempFolder program;
    Qor::Options options;
    std::mutex capturedLock;
    std::vector<std::string> captured;
};

// The first line of every log file, at offset 0, followed by a blank line. The month is three
// letters, the day two characters with a leading space allowed, then a four-digit year and
// hh:mm:ss.
const std::regex kBanner("Qor vRRRRR\\.RR Build 1234\\.5\\.QQQQQ on [A-Z][a-z]{2} [ 0-9]{2} [0-9]{4} at "
                         "[0-9]{2}:[0-9]{2}:[0-9]{2}\\.\r\n\r\n");

TEST_F(LogTest, DefaultChannelWritesOnePrefixedLineToTheDebugger)
{
    Qor::LogClient* channel = Qor::Log::GetClient("Net");
    ASSERT_NE(channel, nullptr);
    // Channels are found by name whatever its case: "NET" gives the channel made as "Net".
    EXPECT_EQ(Qor::Log::GetClient("NET"), channel);
    EXPECT_EQ(channel->level.load(), unsigned(Qor::LogClient::LevelWarn));
    ASSERT_TRUE(channel->Accepts(Qor::LogClient::LevelWarn));
    EXPECT_FALSE(channel->Accepts(Qor::LogClient::LevelDiag));

    channel->messageLevel = Qor::LogClient::LevelWarn;
    channel->OutputString("%d lines", 1);
    Qor::LogClient* longName = Qor::Log::GetClient("AVeryLongChannelName");
    longName->messageLevel = Qor::LogClient::LevelErr;
    longName->OutputString("x");

    char id[16];
    std::snprintf(id, sizeof id, "%08X", unsigned(Qor::Thread::GetCurrentId()));
    ASSERT_EQ(captured.size(), 2u);
    // The prefix is '?' for a warning or '!' for an error, the thread id as eight hex digits, the
    // level name padded to a fixed width, the elapsed time as m:ss.t, and the channel name in 15
    // columns. "Net" gets 12 spaces; the 20-letter name is cut to its first 15, "AVeryLongChanne".
    EXPECT_EQ(captured[0], std::string("? ") + id + " Warn   0:00.0 Net             : 1 lines\r\n");
    EXPECT_EQ(captured[1], std::string("! ") + id + " Err    0:00.0 AVeryLongChanne : x\r\n");
    // Without Init there is no file.
    EXPECT_FALSE(std::filesystem::exists(program / "QorLog.txt"));
}

TEST_F(LogTest, LogOptionConfiguresChannels)
{
    // Channels are separated by commas, and each channel's settings follow its name after colons.
    // The checks below show the result: level Diag is 3, Prog is 4 and None is 0. "file=off"
    // leaves net on the debugger only, and "mono=OFF" leaves ui on the file only. "bogus" and
    // "file=maybe" change nothing that is checked.
    InitWith("-Log=net:Diag:file=off,gfx:None,ui:mono=OFF:Prog:newlines=off:displaymodulename=off:bogus:file=maybe");
    EXPECT_TRUE(Qor::Log::FlushEachLine()) << "flushing is the default";
    Qor::LogClient* net = Qor::Log::GetClient("NET");
    EXPECT_EQ(net->level.load(), 3u);
    EXPECT_EQ(net->outputFlags.load(), unsigned(Qor::LogClient::OutputDebugger));
    EXPECT_EQ(Qor::Log::GetClient("gfx")->level.load(), 0u);
    Qor::LogClient* ui = Qor::Log::GetClient("Ui");
    EXPECT_EQ(ui->level.load(), 4u);
    EXPECT_EQ(ui->outputFlags.load(), unsigned(Qor::LogClient::OutputFile));
    EXPECT_EQ(ui->formatFlags.load(), 0u);

    ui->messageLevel = Qor::LogClient::LevelProg;
    ui->OutputString("bare");
    // Nothing reaches the debugger, because ui writes only to the file.
    EXPECT_TRUE(captured.empty());
    Qor::Log::Done();
    const std::string file = LogFile();
    // With formatFlags 0 there is neither prefix nor line end, so the text sits directly between
    // "Begin:" and the closing "End.".
    EXPECT_NE(file.find("Begin:\r\nbareEnd.\r\n"), std::string::npos) << file;
}

TEST_F(LogTest, FileHoldsBannerLinesAndTheClosingLine)
{
    InitWith("-LogFlush=on");
    EXPECT_TRUE(Qor::Log::FlushEachLine());
    EXPECT_FALSE(Qor::LogClient::disabled);
    Qor::LogClient* channel = Qor::Log::GetClient("Core");
    channel->messageLevel = Qor::LogClient::LevelErr;
    channel->OutputString("broken %s", "thing");
    // The log is already open, so these settings are ignored and the file gets no second banner or
    // "Begin:".
    Qor::Log::Init(Qor::ReadLogSettings(options)); // a second Init does nothing
    Qor::Log::Done();

    const std::string file = LogFile();
    std::smatch banner;
    ASSERT_TRUE(std::regex_search(file, banner, kBanner)) << file;
    EXPECT_EQ(banner.position(0), 0);
    const std::string rest = banner.suffix();
    // After the banner comes exactly "Begin:", the one error line and "End."; the elapsed time is
    // allowed up to 0:09.9.
    EXPECT_TRUE(std::regex_match(rest, std::regex("Begin:\r\n! [0-9A-F]{8} Err  +0:0[0-9]\\.[0-9] Core            : "
                                                   "broken thing\r\nEnd\\.\r\n")))
        << rest;
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("broken thing"), std::string::npos);
}

TEST_F(LogTest, NoLogLeavesOnlyTheBannerAndSwitchesLoggingOff)
{
    // "-NoLog" sets the static disabled flag, and "-LogFlush-" is the form that turns flushing
    // off.
    InitWith("-NoLog -LogFlush-");
    EXPECT_TRUE(Qor::LogClient::disabled);
    EXPECT_FALSE(Qor::Log::FlushEachLine());
    Qor::LogClient* channel = Qor::Log::GetClient("Core");
    // Once logging is disabled, a channel refuses even errors.
    EXPECT_FALSE(channel->Accepts(Qor::LogClient::LevelErr));
    channel->messageLevel = Qor::LogClient::LevelErr;
    channel->OutputString("not in the file");
    Qor::Log::Done();

    std::smatch banner;
    const std::string file = LogFile();
    ASSERT_TRUE(std::regex_search(file, banner, kBanner)) << file;
    EXPECT_EQ(banner.position(0), 0);
    // Under "-NoLog" the file still gets its banner, then only "Log Disabled." and no "Begin:" or
    // closing line.
    EXPECT_EQ(std::string(banner.suffix()), "Log Disabled.\r\n");
}

TEST_F(LogTest, ShutdownEndsTheFileUnlessQuiet)
{
    for (const bool quiet : {true, false}) {
        // Each round first closes the previous round's log, so that Init opens a fresh one.
        Qor::Log::Done();
        Qor::Log::Init(Qor::ReadLogSettings(options));
        Qor::Log::Shutdown(quiet);
        // After the first Shutdown closes the log, this call adds nothing, so the tail checked
        // below is the first call's alone.
        Qor::Log::Shutdown(false); // nothing more once closed
        const std::string file = LogFile();
        const std::string tail = quiet ? "Begin:\r\n" : "Begin:\r\nShutdown.\r\n";
        ASSERT_GE(file.size(), tail.size());
        EXPECT_EQ(file.substr(file.size() - tail.size()), tail) << "quiet " << quiet;
    }
}

TEST_F(LogTest, LogFileIsAFileNameInTheProgramFolder)
{
    testing_support::TempFolder elsewhere;
    const struct {
        std::string asked;
        const char* lands;
    } cases[] = {
        {elsewhere / "outside.txt", "outside.txt"},
        {"../../escape.txt", "escape.txt"},
        {"sub\\dir\\win.log", "win.log"},
        {"c:drive.log", "QorLog.txt"}, // no drive here, and ":" is in no file name
        {"..", "QorLog.txt"},
        {"", "QorLog.txt"},
    };
    for (const auto& c : cases) {
        Qor::Log::Done();
        Qor::Options o;
        // The value is quoted so that a path passes as one option value.
        o.ProcessRaw(("-LogFile=\"" + c.asked + "\"").c_str());
        Qor::Log::Init(&o);
        EXPECT_FALSE(Qor::LogClient::disabled) << c.asked;
        Qor::Log::Done();
        EXPECT_NE(LogFile(c.lands).find("Begin:\r\n"), std::string::npos) << c.asked;
    }
    // Only the last component of the asked name is kept and placed in the program folder. A name
    // with ':' or nothing usable falls back to "QorLog.txt", and nothing is ever written to the
    // other folder.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(LogTest, SymbolicLinkInPlaceOfTheFileIsRefused)
{
    testing_support::TempFolder elsewhere;
    const std::string target = elsewhere / "precious.txt";
    { std::ofstream(target) << "keep me"; }
    // A link sits where the log file would go, pointing at a file outside the program folder.
    std::filesystem::create_symlink(target, program / "QorLog.txt");

    Qor::Log::Init(Qor::ReadLogSettings(options));
    // Init refuses the link and switches logging off, rather than writing through it.
    EXPECT_TRUE(Qor::LogClient::disabled);
    Qor::LogClient* channel = Qor::Log::GetClient("Core");
    channel->messageLevel = Qor::LogClient::LevelErr;
    channel->OutputString("must not land anywhere");
    Qor::Log::Done();
    EXPECT_EQ(fileBytes(target), "keep me");
}

// A FIFO where the log file would be: Init refuses it at once rather than
// waiting for a reader (in a child, so a wait ends in the time limit).
TEST_F(LogTest, FifoInPlaceOfTheFileIsRefusedWithoutWaiting)
{
    // A FIFO has no reader here, so an open that waits for a reader would block.
    ASSERT_EQ(::mkfifo((program / "QorLog.txt").c_str(), 0600), 0);
    const int status = testing_support::runInChild(
        [&] {
            Qor::Log::Init(Qor::ReadLogSettings(options));
            return Qor::LogClient::disabled ? 0 : 1;
        },
        5);
    // runInChild gives -1 when the child is still running at the 5-second limit.
    EXPECT_EQ(status, 0) << "-1: Init waited for a reader of the FIFO";
}

// Two processes that start their logs on one file and write at the same
// time: the file is one process's log, whole, and the other process logs
// nothing, as where its log file cannot be opened.
TEST_F(LogTest, TwoProcessesNeverWriteOverEachOthersLines)
{
    constexpr int kProcesses = 2;
    constexpr int kLines = 3000;
    testing_support::StartGate gate;
    ASSERT_TRUE(gate.made());
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(testing_support::startInChild([&, p] {
            // Each child opens the log on the same file; at most one is expected to get it.
            InitWith("-LogFlush-");
            // Read before the gate, this records whether this process's log took the file.
            const bool logging = !Qor::LogClient::disabled;
            // ready() reports this process's log as started, and waitForStart holds every child
            // until all are ready, so both write at the same time. Returning 3 fails the outcome
            // check below.
            if (!gate.ready() || !gate.waitForStart())
                return 3;
            Qor::LogClient* channel = Qor::Log::GetClient("Core");
            // A process whose log did not get the file writes nothing and returns 1.
            for (int i = 0; i < kLines && logging; ++i) {
                channel->messageLevel = Qor::LogClient::LevelErr;
                channel->OutputString("process %d line %d", p, i);
            }
            Qor::Log::Done();
            return logging ? 0 : 1;
        }));
    ASSERT_TRUE(gate.waitForReady(kProcesses)) << "a process stopped before its log started";
    ASSERT_TRUE(gate.start(kProcesses));
    std::vector<int> outcomes;
    for (const pid_t child : children)
        outcomes.push_back(testing_support::waitForChild(child));

    const std::string file = LogFile();
    int logging = 0, lost = 0;
    for (int p = 0; p < kProcesses; ++p) {
        // Only 0 (logged) or 1 (log refused) count; any other status means a child failed or never
        // passed the gate.
        ASSERT_TRUE(outcomes[std::size_t(p)] == 0 || outcomes[std::size_t(p)] == 1) << "process " << p;
        if (outcomes[std::size_t(p)] != 0)
            continue;
        ++logging;
        std::istringstream lines(file);
        int found = 0;
        // getline splits at '\n' only, so each line still ends in the '\r' of the "\r\n" line end.
        const std::regex mine(" Core            : process " + std::to_string(p) + " line [0-9]+\r");
        for (std::string line; std::getline(lines, line);)
            found += std::regex_search(line, mine);
        lost += kLines - found;
    }
    // Exactly one process must have taken the file, and all of its 3000 lines must be found.
    EXPECT_EQ(logging, 1) << "processes whose log took the file";
    EXPECT_EQ(lost, 0) << "lines lost of " << logging * kLines;
    std::smatch banner;
    ASSERT_TRUE(std::regex_search(file, banner, kBanner));
    EXPECT_EQ(banner.position(0), 0);
    EXPECT_EQ(std::string(banner.suffix()).find("Qor v"), std::string::npos) << "a second banner";
    // The last 6 bytes are the closing line of the one log that owned the file.
    EXPECT_EQ(file.substr(file.size() - 6), "End.\r\n");
}

} // namespace
