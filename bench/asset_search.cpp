// Holds the folder asset search against a plain walk of the same tree: one
// readdir of the content folder and, for each item folder, an open and a
// read of its "config.txt". The tree of 10,000 item folders is generated
// once into a scratch folder. The search does more than the walk (it parses
// every file into a tag tree and keeps it), so the ratio (search / walk) is
// what that parsing and bookkeeping cost on top of the file system's work.
#include "content/assets/AssetList.h"
#include "content/assets/AssetSearch.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace dapplex;

namespace {

constexpr int kItems = 10000;

const std::string& ScratchRoot()
{
    // A memory-backed folder keeps the disk's own noise out of the ratio.
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")
                                    + "/dapplex-bench-assets-" + std::to_string(::getpid()) + "/";
    return path;
}

void EnsureTree()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int i = 0; i < kItems; ++i) {
        const std::string folder = ScratchRoot() + "Trains/Item" + std::to_string(i) + "/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "config.txt", std::ios::binary)
            << "kuid <kuid:4000:" << i << ">\r\n"
            << "username \"Item " << i << "\"\r\n"
            << "kind \"traincar\"\r\n"
            << "description \"a generated item for the benchmark\"\r\n"
            << "mass 12.5\r\n"
            << "category-region-0 \"GB\"\r\n"
            << "mesh-table\r\n{\r\n  default\r\n  {\r\n    mesh \"item.im\"\r\n    auto-create 1\r\n  }\r\n}\r\n";
    }
}

void BM_SearchFolderAssets(benchmark::State& state)
{
    EnsureTree();
    for (auto _ : state) {
        AssetList list;
        SearchFolderAssets(list, ScratchRoot(), "Trains");
        if (list.Count() != std::size_t(kItems))
            state.SkipWithError("the search missed items");
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kItems);
}

// The same search with the release of the list (every record's tree) left
// out of the timing, which shows how the time above splits between finding
// and reading the items and letting them go again.
void BM_SearchWithoutRelease(benchmark::State& state)
{
    EnsureTree();
    for (auto _ : state) {
        auto list = std::make_unique<AssetList>();
        SearchFolderAssets(*list, ScratchRoot(), "Trains");
        if (list->Count() != std::size_t(kItems))
            state.SkipWithError("the search missed items");
        benchmark::DoNotOptimize(list->Count());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kItems);
}

void BM_PlainWalk(benchmark::State& state)
{
    EnsureTree();
    const std::string folder = ScratchRoot() + "Trains/";
    char buffer[4096];
    for (auto _ : state) {
        std::size_t bytes = 0, items = 0;
        DIR* dir = ::opendir(folder.c_str());
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string config = folder + entry->d_name + "/config.txt";
            const int fd = ::open(config.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                bytes += std::size_t(n);
            ::close(fd);
            ++items;
        }
        ::closedir(dir);
        if (items != std::size_t(kItems))
            state.SkipWithError("the walk missed items");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kItems);
}

BENCHMARK(BM_SearchFolderAssets)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SearchWithoutRelease)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (asset search / plain readdir + open + read of the same files):\n");
    reporter.PrintRatio(std::to_string(kItems) + " item folders", "BM_SearchFolderAssets/min_time:3.000",
                        "BM_PlainWalk/min_time:3.000");
    reporter.PrintRatio(std::to_string(kItems) + " item folders, release not timed",
                        "BM_SearchWithoutRelease/min_time:3.000", "BM_PlainWalk/min_time:3.000");
    std::error_code ignored;
    std::filesystem::remove_all(ScratchRoot(), ignored);
    benchmark::Shutdown();
    return 0;
}
