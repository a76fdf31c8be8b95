// Holds the peak memory of reading a text tag file as large as the bound of
// outside text takes (host::kMostTextFileBytes, 16 MiB) against the same
// file read into memory whole, and prints the ratio (ours / baseline, the
// memory each adds to a process that does nothing). Each read runs in a
// child process of its own, whose peak resident size the parent takes when
// it ends. The reader takes the rest of the file in one go, so where the
// tree stays small (one line repeated, two lines alternating) it should
// cost about what the bytes do; a file of distinct names is its tree.
#include "content/tags/TDBContainer.h"

#include "host/BoundedRead.h"

#include "ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dapplex;

namespace {

enum Kind { kOneLine, kTwoLines, kDistinctNames, kKinds };
const char* const kKindNames[kKinds] = {"a 1 repeated", "a 1, b 1 alternating", "distinct names"};

std::string FileOf(int kind)
{
    return (ScratchFolder("tag-text-memory") / ("kind-" + std::to_string(kind) + ".txt")).string();
}

// Writes the three files, each as close to the bound as its lines come.
void WriteFiles()
{
    for (int kind = 0; kind < kKinds; ++kind) {
        std::ofstream out(FileOf(kind), std::ios::binary);
        std::size_t size = 0;
        for (std::size_t i = 0;; ++i) {
            const std::string line = kind == kOneLine    ? std::string("a 1\n")
                                     : kind == kTwoLines ? std::string(i % 2 ? "b 1\n" : "a 1\n")
                                                         : "n" + std::to_string(i) + " 1\n";
            if (size + line.size() > host::kMostTextFileBytes)
                break;
            out << line;
            size += line.size();
        }
    }
}

// The peak resident bytes of a child that runs `work`.
long PeakOfChild(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss * 1024L;
}

std::map<std::string, long> peaks;

void Record(benchmark::State& state, const std::string& name, const std::function<bool()>& work)
{
    long peak = 0;
    for (auto _ : state) {
        const long p = PeakOfChild(work);
        if (p < 0) {
            state.SkipWithError("the child failed");
            return;
        }
        peak = std::max(peak, p);
    }
    peaks[name] = peak;
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

void BM_Nothing(benchmark::State& state)
{
    Record(state, "nothing", [] { return true; });
}

void BM_ReadTextTagFile(benchmark::State& state)
{
    const std::string path = FileOf(int(state.range(0)));
    Record(state, "read " + std::to_string(state.range(0)), [&path] {
        TDBContainer tags;
        return tags.Load(nullptr, path.c_str(), nullptr) && tags.Count() > 0;
    });
}

void BM_ReadWholeBytes(benchmark::State& state)
{
    const std::string path = FileOf(int(state.range(0)));
    Record(state, "bytes " + std::to_string(state.range(0)), [&path] {
        std::string bytes;
        return host::readWholeFile(path, bytes, host::kMostTextFileBytes) && !bytes.empty();
    });
}

BENCHMARK(BM_Nothing)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextTagFile)->DenseRange(0, kKinds - 1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeBytes)->DenseRange(0, kKinds - 1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    WriteFiles();
    benchmark::RunSpecifiedBenchmarks();
    const long nothing = peaks["nothing"];
    std::printf("\n%zu-byte files; ratio (ours / baseline, peak memory added by the read):\n", host::kMostTextFileBytes);
    for (int kind = 0; kind < kKinds; ++kind) {
        const auto read = peaks.find("read " + std::to_string(kind)), bytes = peaks.find("bytes " + std::to_string(kind));
        if (read != peaks.end() && bytes != peaks.end() && bytes->second > nothing)
            std::printf("%-44s %6.2f\n", (std::string(kKindNames[kind]) + ": read / bytes in memory").c_str(),
                        double(read->second - nothing) / double(bytes->second - nothing));
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(ScratchFolder("tag-text-memory"));
    return 0;
}
