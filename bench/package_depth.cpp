// Holds extracting a deep "files" container (990 folders, one inside the
// other, a file in each) against extracting a flat one of as many files in
// one folder, then prints the ratio (deep / flat): a deep tree must cost
// what its files cost, not what its depth squared or cubed does. A flat
// folder of sixteen times the files against the small one, per file, shows
// that a folder's files cost what each costs, not what the folder holds.
#include "content/packages/FolderPacking.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace dapplex;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 990;

const fs::path& Scratch() { return ScratchFolder("depth"); }

Ref<MKBRawDataCore> StoredFile()
{
    static const Ref<MKBRawDataCore> block = [] {
        const fs::path source = Scratch() / "source.txt";
        std::FILE* f = std::fopen(source.c_str(), "wb");
        std::fputs("a small file of each folder\n", f);
        std::fclose(f);
        Ref<MKBRawDataCore> data;
        PackFileData(source.c_str(), Qor::PString("LZSS"), data);
        return data;
    }();
    return block;
}

TDBContainer Deep()
{
    TDBContainer inner;
    inner.EnsureCreated();
    inner.SetData(Qor::PString("file.txt"), StoredFile());
    for (int level = 1; level < kFiles; ++level) {
        TDBContainer outer;
        outer.EnsureCreated();
        outer.SetData(Qor::PString("file.txt"), StoredFile());
        outer.SetContainer(Qor::PString("d"), inner);
        inner = outer;
    }
    return inner;
}

constexpr int kLargeFactor = 16;

TDBContainer Flat(int count = kFiles)
{
    TDBContainer files;
    files.EnsureCreated();
    for (int i = 0; i < count; ++i)
        files.SetData(Qor::PString(("file" + std::to_string(i) + ".txt").c_str()), StoredFile());
    return files;
}

void Extract(benchmark::State& state, const TDBContainer& files, const char* name)
{
    const fs::path out = Scratch() / name;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        const Qor::PString error = ExtractContainerToFolder(files, out.c_str(), Qor::PString("LZSS"), nullptr);
        if (error.Length() > 0)
            state.SkipWithError(error.Text());
    }
}

void BM_ExtractDeep(benchmark::State& state) { Extract(state, Deep(), "deep"); }
void BM_ExtractFlat(benchmark::State& state) { Extract(state, Flat(), "flat"); }
void BM_ExtractFlatLarge(benchmark::State& state) { Extract(state, Flat(kLargeFactor * kFiles), "large"); }

BENCHMARK(BM_ExtractDeep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractFlat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractFlatLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (deep / flat, %d files):\n", kFiles);
    reporter.PrintRatio("extract", "BM_ExtractDeep/iterations:5", "BM_ExtractFlat/iterations:5");
    const auto large = reporter.times.find("BM_ExtractFlatLarge/iterations:3");
    const auto small = reporter.times.find("BM_ExtractFlat/iterations:5");
    if (large != reporter.times.end() && small != reporter.times.end() && small->second > 0)
        std::printf("\nratio (per file, %d flat / %d flat):\n%-44s %8.2f\n", kLargeFactor * kFiles, kFiles, "extract",
                    large->second / kLargeFactor / small->second);
    std::error_code ignored;
    fs::remove_all(Scratch(), ignored);
    benchmark::Shutdown();
    return 0;
}
