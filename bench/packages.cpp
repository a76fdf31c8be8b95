// Holds packing a folder of 1,000 assets into a CDP package, and extracting
// it again, against tar with zlib (tar czf / tar xzf) on the same folder, then
// prints each ratio (ours / tar; below 1 is faster).
#include "content/packages/CDPPackage.h"
#include "content/packages/FolderPacking.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace dapplex;

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() { return ScratchFolder("packages"); }

// 1,000 asset folders, each a config.txt, a small bitmap and a text file.
const fs::path& Assets()
{
    // Built once on the first call, by a function-local static lambda; later calls return the same
    // path without writing anything again.
    static const fs::path folder = [] {
        const fs::path root = Scratch() / "assets";
        // A fixed seed, so every run writes the same bytes and the byte counts of the two formats
        // stay comparable.
        std::mt19937 random(4);
        for (int i = 0; i < 1000; ++i) {
            const fs::path asset = root / ("asset" + std::to_string(i));
            fs::create_directories(asset / "art");
            std::ofstream(asset / "config.txt") << "kuid <kuid:523:" << 1000 + i << ">\nusername \"asset " << i
                                                << "\"\nkind \"scenery\"\nmesh-table\n{\n  default\n  {\n    mesh \"m"
                                                << i % 7 << ".im\"\n  }\n}\n";
            std::string bitmap = "BM";
            for (int b = 0; b < 4000; ++b)
                bitmap += char((b / 64 + i) % 5 * 40 + (random() % 8 == 0 ? random() % 4 : 0));
            std::ofstream(asset / "art" / "body.bmp", std::ios::binary) << bitmap;
            std::ofstream(asset / "notes.txt") << "notes of asset " << i << "\n";
        }
        return root;
    }();
    return folder;
}

void Pack(const fs::path& target)
{
    TDBContainer package;
    // Each entry is one asset folder, taken in directory_iterator order, which the standard leaves
    // unspecified.
    for (const auto& entry : fs::directory_iterator(Assets())) {
        TDBContainer config;
        config.Load(nullptr, (entry.path() / "config.txt").c_str(), nullptr);
        TDBContainer asset;
        AssetInitFromConfig(asset, config);
        TDBContainer files;
        // The asset's files are stored with "LZSS", the same name the depth benchmark extracts
        // with.
        AddFolderToContainer(files, entry.path().c_str(), Qor::PString("LZSS"));
        AssetSetFiles(asset, files);
        PackageAddAsset(package, asset);
    }
    WritePackageFile(package, target.c_str());
}

void Run(const std::string& command)
{
    // A failing command is only reported; the run goes on and its time still counts.
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

void BM_PackCdp(benchmark::State& state)
{
    // Makes the folder before the timed loop, so its writing is not timed.
    Assets();
    for (auto _ : state)
        Pack(Scratch() / "out.cdp");
    // The size of the package the last iteration wrote.
    state.counters["bytes"] = double(fs::file_size(Scratch() / "out.cdp"));
}

void BM_TarCzf(benchmark::State& state)
{
    Assets();
    for (auto _ : state)
        Run("tar czf '" + (Scratch() / "out.tgz").string() + "' -C '" + Scratch().string() + "' assets");
    state.counters["bytes"] = double(fs::file_size(Scratch() / "out.tgz"));
}

void BM_ExtractCdp(benchmark::State& state)
{
    // Packed once, outside the loop; opening and reading the package happen inside the timed part.
    Pack(Scratch() / "in.cdp");
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed, so every iteration extracts into an empty folder.
        fs::remove_all(Scratch() / "cdp-out");
        state.ResumeTiming();
        TDBContainer package;
        OpenPackageFile(package, (Scratch() / "in.cdp").c_str());
        const unsigned count = PackageGetAssetCount(package);
        for (unsigned i = 0; i < count; ++i) {
            TDBContainer asset = PackageGetAsset(package, i);
            // Output folders are named by index, a0, a1 and so on, not by the source folder names.
            const fs::path folder = Scratch() / "cdp-out" / ("a" + std::to_string(i));
            ExtractContainerToFolder(AssetGetFiles(asset), folder.c_str(), AssetGetCompression(asset), nullptr);
        }
    }
}

void BM_TarXzf(benchmark::State& state)
{
    Assets();
    Run("tar czf '" + (Scratch() / "in.tgz").string() + "' -C '" + Scratch().string() + "' assets");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Scratch() / "tar-out");
        // tar -C needs the folder to exist, so it is made again after the removal.
        fs::create_directories(Scratch() / "tar-out");
        state.ResumeTiming();
        Run("tar xzf '" + (Scratch() / "in.tgz").string() + "' -C '" + (Scratch() / "tar-out").string() + "'");
    }
}

BENCHMARK(BM_PackCdp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarCzf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtractCdp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarXzf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (CDP package / tar with zlib):\n");
    // The run names carry "/iterations:3" because Iterations(3) adds that suffix.
    reporter.PrintRatio("pack 1,000 assets", "BM_PackCdp/iterations:3", "BM_TarCzf/iterations:3");
    reporter.PrintRatio("extract 1,000 assets", "BM_ExtractCdp/iterations:3", "BM_TarXzf/iterations:3");
    std::error_code ignored;
    // The error_code overload, so a failed removal does not throw at exit.
    fs::remove_all(Scratch(), ignored);
    benchmark::Shutdown();
    return 0;
}
