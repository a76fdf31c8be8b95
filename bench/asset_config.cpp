// Holds the scan of asset folders for their KUIDs (ScanFolderKuids, as the
// open dialog's F5 runs it) against std::getline reading the two lines each
// asset's "config.txt" needs. The folder holds 100 ordinary assets, one
// whose "config.txt" runs on for 15 MiB after those lines and one of
// 300 MB: a "config.txt" is read only as far as its kuid and username
// lines, and one past the bound not at all, so the scan of that folder
// costs what the scan of the 100 ordinary assets alone costs (the second
// ratio, near 1). The first ratio is the scan's own work over the bare
// reading of those lines: each folder is listed to find its "config.txt"
// without regard to case, and each file is opened once for its KUID and
// once for its name.
#include "skinprojects/core/AssetConfigLines.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kAssets = 100;

const std::string& Scratch()
{
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/dapplex-bench-assetconfig-" + std::to_string(::getpid()) + "/";
    return path;
}

void WriteConfig(const std::string& folder, int number, std::size_t tailBytes)
{
    fs::create_directories(folder);
    std::ofstream out(folder + "config.txt", std::ios::binary);
    out << "kuid\t\t\t\t\t\t<kuid:294117:" << number << ">\r\nusername\t\t\t\t\"Asset " << number << "\"\r\n";
    const std::string line = "description\t\t\t\t\"a line of the tail, as any tag of the file\"\r\n";
    for (std::size_t written = 0; written < tailBytes; written += line.size())
        out << line;
}

void EnsureFiles()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int i = 0; i < kAssets; ++i) {
        WriteConfig(Scratch() + "plain/" + std::to_string(i) + "/", i, 4096);
        WriteConfig(Scratch() + "mixed/" + std::to_string(i) + "/", i, 4096);
    }
    WriteConfig(Scratch() + "mixed/long/", kAssets, 15u << 20);
    WriteConfig(Scratch() + "mixed/huge/", kAssets + 1, 0);
    fs::resize_file(Scratch() + "mixed/huge/config.txt", 300u << 20);
}

void Scan(benchmark::State& state, const char* folder, std::size_t expected)
{
    EnsureFiles();
    for (auto _ : state) {
        const auto found = skinprojects::ScanFolderKuids(Scratch() + folder);
        if (found.size() != expected)
            state.SkipWithError("assets not found");
        benchmark::DoNotOptimize(found);
    }
}

void BM_ScanMixedAssets(benchmark::State& state) { Scan(state, "mixed", kAssets + 1); }
void BM_ScanPlainAssets(benchmark::State& state) { Scan(state, "plain", kAssets); }

void BM_GetlineOfTheLinesNeeded(benchmark::State& state)
{
    EnsureFiles();
    for (auto _ : state) {
        int lines = 0;
        for (const auto& entry : fs::directory_iterator(Scratch() + "mixed"))
            for (const char* candidate : {"/config.txt", "/train/config.txt"}) {
                std::ifstream in(entry.path().string() + candidate, std::ios::binary);
                std::string line;
                for (int i = 0; i < 2 && std::getline(in, line); ++i)
                    ++lines;
            }
        benchmark::DoNotOptimize(lines);
    }
}

BENCHMARK(BM_ScanMixedAssets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetlineOfTheLinesNeeded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanPlainAssets)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (the KUID scan of 102 assets, two of them long / std::getline of the lines it needs):\n");
    reporter.PrintRatio("scan / getline of the lines needed", "BM_ScanMixedAssets", "BM_GetlineOfTheLinesNeeded");
    reporter.PrintRatio("scan with the long ones / without them", "BM_ScanMixedAssets", "BM_ScanPlainAssets");
    std::error_code ignored;
    fs::remove_all(Scratch(), ignored);
    benchmark::Shutdown();
    return 0;
}
