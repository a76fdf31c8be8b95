// The KUID functions called from several threads at once: new KUIDs for
// the caller and for configuration files, under one content root. Every
// KUID handed out is distinct and "settings/kuid.txt" ends at the last.
#include "TempFolder.h"

#include "dapplex_config.h"
#include "dapplex_start.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;

// The content of the "kuid" tag of a config.txt written by SaveNewAssetKUID.
int contentOfKuidTag(const std::string& config)
{
    const std::string bytes = fileBytes(config);
    const std::size_t tag = bytes.find("\nkuid");
    const std::size_t colon = tag == std::string::npos ? tag : bytes.find(':', bytes.find("<kuid:", tag) + 6);
    return colon == std::string::npos ? -1 : std::stoi(bytes.substr(colon + 1));
}

TEST(KUIDThreads, NewKuidsForCallersAndConfigsAtOnceAreAllDistinct)
{
    testing_support::TempFolder temp;
    const std::string root = temp / "game/";
    fs::create_directories(root + "settings");
    std::ofstream(root + "settings/kuid.txt") << "base-kuid <kuid:321:99>\n";
    SetBrantelBuildPath(root.c_str());

    constexpr int kThreads = 4, kEach = 20;
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                if (t % 2 == 0) {
                    got[t].push_back(GetNewUniqueKUID());
                    continue;
                }
                const std::string config = temp / ("config-" + std::to_string(t) + "-" + std::to_string(i) + ".txt");
                std::ofstream(config) << "kuid <kuid:523:1>\nname \"x\"\n";
                SaveNewAssetKUID(config.c_str());
                got[t].push_back(contentOfKuidTag(config));
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::set<int> distinct;
    for (const std::vector<int>& each : got)
        distinct.insert(each.begin(), each.end());
    EXPECT_EQ(distinct.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(*distinct.begin(), 100);
    EXPECT_EQ(*distinct.rbegin(), 99 + kThreads * kEach);
    EXPECT_NE(fileBytes(root + "settings/kuid.txt").find("<kuid:321:" + std::to_string(99 + kThreads * kEach) + ">"),
              std::string::npos);
}

// Threads that edit one file at once take turns, each from its read to
// its write: no edit is lost.
TEST(KUIDThreads, EditsOfOneFileByThreadsAtOnceAreAllKept)
{
    testing_support::TempFolder temp;
    const std::string config = temp / "config.txt";
    std::ofstream(config) << "kuid <kuid:523:1>\n";
    constexpr int kThreads = 4, kEach = 10;
    const auto tagOf = [](int t, int i) { return "t" + std::to_string(t) + "-" + std::to_string(i); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                SetConfigValue(config.c_str(), tagOf(t, i).c_str(), "x");
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::string bytes = fileBytes(config);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_NE(bytes.find("\n" + tagOf(t, i) + "\t"), std::string::npos) << tagOf(t, i);
}

} // namespace
