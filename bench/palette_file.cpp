// Holds the reading of a palette file of 200 MB (its header, then blank
// lines to the end) against std::getline reading the 129 lines the format
// holds from the same file: a palette is read as far as its colours go, so
// its size does not count, and the ratio (read / getline of 129 lines) stays
// near 1. The reading of an ordinary palette file of 129 lines is shown
// beside them.
#include "mainwindow/core/PaletteFile.h"

#include "host/AtomicFile.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr const char* kTitle = "Brantel Dapplex";
constexpr std::size_t kLargeBytes = 200u << 20;

const std::string& Scratch()
{
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/dapplex-bench-palette-" + std::to_string(::getpid()) + "/";
    return path;
}

void EnsureFiles()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    fs::create_directories(Scratch());
    std::array<std::uint32_t, 128> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = std::uint32_t(i * 65793);
    mainwindow::writePaletteFile(Scratch(), "plain", colours, kTitle, 1, 6);
    std::ofstream large(Scratch() + "large.dxpal", std::ios::binary);
    large << mainwindow::paletteHeaderLine(kTitle, 1, 6) << "\r\n";
    const std::string blankLines(1u << 20, '\n');
    for (std::size_t written = 0; written < kLargeBytes; written += blankLines.size())
        large << blankLines;
}

void ReadPalette(benchmark::State& state, const char* name)
{
    EnsureFiles();
    for (auto _ : state) {
        const mainwindow::PaletteReadResult read = mainwindow::readPaletteFile(Scratch(), name, kTitle);
        if (!read.colours || read.colours->size() != 128)
            state.SkipWithError("palette not read");
        benchmark::DoNotOptimize(read);
    }
}

void BM_ReadLargePalette(benchmark::State& state) { ReadPalette(state, "large"); }
void BM_ReadPlainPalette(benchmark::State& state) { ReadPalette(state, "plain"); }

void BM_GetlineOf129Lines(benchmark::State& state)
{
    EnsureFiles();
    for (auto _ : state) {
        std::ifstream in(Scratch() + "large.dxpal", std::ios::binary);
        std::string line;
        int lines = 0;
        while (lines < 129 && std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}

BENCHMARK(BM_ReadLargePalette)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetlineOf129Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPlainPalette)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (reading a 200 MB palette file / std::getline of its 129 lines):\n");
    reporter.PrintRatio("read / getline of 129 lines", "BM_ReadLargePalette", "BM_GetlineOf129Lines");
    std::error_code ignored;
    fs::remove_all(Scratch(), ignored);
    benchmark::Shutdown();
    return 0;
}
