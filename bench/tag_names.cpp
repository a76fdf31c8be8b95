// Holds reading text tag files of 10,000, 100,000 and 1,000,000 distinct tag
// names against a plain pass that splits the same bytes into lines, and
// prints the time per name of each: every name is a new pooled string at
// every read, so the time per name stays flat only while the pooled-string
// table keeps its buckets short as it fills. The table keeps the buckets it
// grew to, so its growth to each size is paid by the first read of that
// size. The ratios are ours / line split at each size, and the time per name
// at the largest size / at the smallest.
#include "content/TBuffer.h"
#include "content/TDBContainer.h"
#include "content/TextTagFile.h"

#include "Qor/Tarvik/DynamicBuffer.h"
#include "Qor/Tarvik/PString.h"

#include "LineSplit.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSizes[] = {10000, 100000, 1000000};

// `names` tags, each of a name no other file of the run uses.
const std::string& FileOf(int names)
{
    static std::map<int, std::string> files;
    std::string& s = files[names];
    if (s.empty()) {
        s.reserve(std::size_t(names) * 24);
        const std::string prefix = "n" + std::to_string(names) + "-";
        for (int i = 0; i < names; ++i)
            s += prefix + std::to_string(i) + "\t" + std::to_string(i) + "\r\n";
    }
    return s;
}

void BM_ReadDistinctNames(benchmark::State& state)
{
    const std::string& bytes = FileOf(int(state.range(0)));
    for (auto _ : state) {
        {
            Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
            TBuffer stream(&memory, false);
            TDBContainer tags;
            ReadTextTagFile(tags, stream, false);
            benchmark::DoNotOptimize(tags.Count());
        }
        // Every read meets its names for the first time: the names the last
        // one left unreferenced are freed (32 sweeps visit every bucket).
        state.PauseTiming();
        for (int sweep = 0; sweep < 32; ++sweep)
            Qor::PString::Init()->CollectGarbage();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline: the same bytes cut into lines.
void BM_SplitLines(benchmark::State& state)
{
    const std::string& bytes = FileOf(int(state.range(0)));
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        SplitLines(bytes, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReadDistinctNames)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLines)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (ours / line split, time per file):\n");
    for (int n : kSizes)
        reporter.PrintRatio("read / split lines, " + std::to_string(n) + " names",
                            "BM_ReadDistinctNames/" + std::to_string(n), "BM_SplitLines/" + std::to_string(n));
    std::printf("\ntime per name (ns):\n");
    double smallest = 0, largest = 0;
    for (int n : kSizes) {
        auto it = reporter.times.find("BM_ReadDistinctNames/" + std::to_string(n));
        if (it == reporter.times.end())
            continue;
        // The reporter keeps milliseconds per file here.
        const double perName = it->second * 1e6 / n;
        std::printf("%-44s %8.1f\n", ("read, " + std::to_string(n) + " names").c_str(), perName);
        if (smallest == 0)
            smallest = perName;
        largest = perName;
    }
    if (smallest > 0)
        std::printf("%-44s %8.2f\n", "largest / smallest", largest / smallest);
    benchmark::Shutdown();
    return 0;
}
