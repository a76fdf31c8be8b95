// Log channels asked for and written from many threads at once: one channel
// per name whatever the interleaving, and every line whole in the file.
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/settings/LogOptions.h"
#include "Qor/Tarvik/settings/Options.h"
#include "TempFolder.h"
#include "host/ProgramFolder.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

TEST(LogThreads, ChannelsAreUniqueAndLinesWhole)
{
    testing_support::TempFolder program;
    // QorLog.txt is written into this temporary folder, and the empty override at the end undoes
    // it.
    host::overrideProgramFolder(program.path());
    Qor::Debugger::SetSink([](const char*, void*) {}, nullptr);
    // Done before Init starts the log afresh with default settings read from empty options.
    Qor::Log::Done();
    Qor::Options options;
    Qor::Log::Init(Qor::ReadLogSettings(options));

    constexpr int kThreads = 8;
    constexpr int kLines = 60;
    std::vector<std::set<Qor::LogClient*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            const std::string own = "own" + std::to_string(t);
            for (int i = 0; i < kLines; ++i) {
                // Odd i ask for the one "shared" channel and even i for this thread's own, so
                // unique lookups give each thread exactly two clients.
                Qor::LogClient* c = Qor::Log::GetClient(i % 2 ? "shared" : own.c_str());
                seen[t].insert(c);
                // Only odd lines write, so 8 threads × 30 lines gives 240 lines expected in the
                // file.
                if (i % 2 && c->Accepts(Qor::LogClient::LevelWarn)) {
                    c->messageLevel = Qor::LogClient::LevelWarn;
                    c->OutputString("thread %d line %d", t, i);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<Qor::LogClient*> shared;
    for (const auto& s : seen) {
        EXPECT_EQ(s.size(), 2u);
        for (Qor::LogClient* c : s)
            if (Qor::String("shared") == c->name)
                shared.insert(c);
    }
    // Every thread must have been handed the same "shared" client.
    EXPECT_EQ(shared.size(), 1u);
    // The log is ended before its file is read.
    Qor::Log::Done();
    Qor::Debugger::SetSink(nullptr, nullptr);

    std::istringstream lines(testing_support::fileBytes(program / "QorLog.txt"));
    std::string line;
    int written = 0;
    // The whole line must match, padded name and trailing \r included, so a line broken by another
    // thread's write fails.
    const std::regex whole("\\? [0-9A-F]{8} Warn +[0-9]+:[0-9]{2}\\.[0-9] shared          : thread [0-9]+ line [0-9]+\r");
    while (std::getline(lines, line))
        if (line.find(" shared ") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, whole)) << line;
            ++written;
        }
    EXPECT_EQ(written, kThreads * kLines / 2);
    host::overrideProgramFolder("");
}
