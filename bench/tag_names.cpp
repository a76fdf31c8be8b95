// Holds reading text tag files of 10,000, 100,000 and 1,000,000 distinct tag
// names against a plain pass that splits the same bytes into lines, and
// prints the time per name of each: every name is a new pooled string at
// every read, so the time per name stays flat only while the pooled-string
// table keeps its buckets short as it fills. The table keeps the buckets it
// grew to, so its growth to each size is paid by the first read of that
// size. The ratios are ours / line split at each size, the time per name
// at the largest size / at the smallest, and files of 100,000 names that
// differ only ahead of a long common tail, or only in their last eight
// bytes chosen so that the short hash of their last sixteen is the same for
// all, each against one of as many plain ones. Last, files of 40,000 and
// 160,000 eight-byte names that share the low 19 bits of a fixed hash (the
// one the reader's own name table once placed names by) against as many
// plain eight-byte names: a table placed by a hash that a file can be made
// for turns such a file's read quadratic.
#include "content/streams/TBuffer.h"
#include "content/tagfiles/TextTagFile.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"
#include "Qor/Tarvik/text/PString.h"

#include "LineSplit.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace dapplex;

namespace {

constexpr int kSizes[] = {10000, 100000, 1000000};
constexpr int kEightByteSizes[] = {40000, 160000};

enum class Names { Plain, CommonTail, Crafted, EightBytes, OneFixedHash };

// The name of tag `i` of the crafted kind: a common start, then eight bytes
// of which byte k from the end is 0x80 | p(k) << 3 | p(k - 1), the p(k)
// three bits of i each (p(7) and p(-1) 0): in the short hash, which shifts
// each byte 3 bits further than the one after it, every p(k) meets itself
// and cancels, so every name has the same.
std::string CraftedName(const std::string& start, int i)
{
    std::string name = start;
    const unsigned n = unsigned(i);
    for (int k = 7; k >= 0; --k) {
        const unsigned p = k == 7 ? 0 : (n >> (3 * k)) & 7, before = k == 0 ? 0 : (n >> (3 * (k - 1))) & 7;
        name += char(0x80 | p << 3 | before);
    }
    return name;
}

// The fixed hash of an eight-byte name that the reader's own table once
// used: each step of it can be undone, so names can be made backwards from
// the hash they are to have.
constexpr std::uint64_t kFixedStart = 0x243F6A8885A308D3u ^ 8;
constexpr std::uint64_t kFixedMix = 0x9E3779B97F4A7C15u, kFixedSpread = 0xBF58476D1CE4E5B9u;
std::uint32_t FixedHash(std::uint64_t word)
{
    std::uint64_t h = (kFixedStart ^ word) * kFixedMix;
    h ^= h >> 32;
    h ^= h >> 29;
    h *= kFixedSpread;
    return std::uint32_t(h ^ (h >> 32));
}
constexpr std::uint64_t Inverse(std::uint64_t odd)
{
    std::uint64_t x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

// Eight-byte names whose fixed hash has the low 19 bits 0, made from the
// hash back (the other 45 bits of its last 64-bit step counted up from
// `from`), kept when every byte may stand in a name and reads as itself
// (no blank, control byte, capital letter or "}").
std::vector<std::string> OneFixedHashNames(int count, std::uint64_t from)
{
    std::vector<std::string> names;
    for (std::uint64_t k = from; int(names.size()) < count; ++k) {
        const std::uint64_t hi32 = (k >> 13) & 0xFFFFFFFFu, lo32 = (k & 0x1FFF) << 19 | (hi32 & 0x7FFFF);
        std::uint64_t h = hi32 << 32 | lo32;
        h *= Inverse(kFixedSpread);
        h ^= h >> 29 ^ h >> 58;
        h ^= h >> 32;
        const std::uint64_t word = (h * Inverse(kFixedMix)) ^ kFixedStart;
        char bytes[8];
        std::memcpy(bytes, &word, 8);
        bool usable = true;
        for (unsigned char b : bytes)
            usable &= b > 0x20 && b != '}' && !(b >= 'A' && b <= 'Z');
        if (!usable)
            continue;
        if ((FixedHash(word) & 0x7FFFF) != 0)
            std::abort();
        names.emplace_back(bytes, 8);
    }
    return names;
}

// `names` tags, each of a name no other file of the run uses, of the kind
// asked for.
const std::string& FileOf(int names, Names kind = Names::Plain)
{
    static std::map<std::pair<int, Names>, std::string> files;
    std::string& s = files[{names, kind}];
    if (s.empty()) {
        s.reserve(std::size_t(names) * 48);
        const char* letter = kind == Names::Plain ? "n" : kind == Names::CommonTail ? "t" : "c";
        const std::string prefix = letter + std::to_string(names) + "-";
        const std::string ending = kind == Names::CommonTail ? "-and-the-common-tail-of-every-name" : "";
        std::vector<std::string> oneHash;
        if (kind == Names::OneFixedHash)
            oneHash = OneFixedHashNames(names, std::uint64_t(names) << 24);
        for (int i = 0; i < names; ++i) {
            char eight[16];
            std::snprintf(eight, sizeof eight, "%c%07d", names < 100000 ? 'e' : 'f', i);
            const std::string name = kind == Names::Crafted        ? CraftedName(prefix, i)
                                   : kind == Names::EightBytes     ? std::string(eight)
                                   : kind == Names::OneFixedHash   ? oneHash[std::size_t(i)]
                                                                   : prefix + std::to_string(i) + ending;
            s += name + "\t" + std::to_string(i) + "\r\n";
        }
    }
    return s;
}

void ReadNames(benchmark::State& state, const std::string& bytes)
{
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

void BM_ReadDistinctNames(benchmark::State& state) { ReadNames(state, FileOf(int(state.range(0)))); }
void BM_ReadNamesWithACommonTail(benchmark::State& state)
{
    ReadNames(state, FileOf(int(state.range(0)), Names::CommonTail));
}
void BM_ReadCraftedNames(benchmark::State& state) { ReadNames(state, FileOf(int(state.range(0)), Names::Crafted)); }
void BM_ReadEightByteNames(benchmark::State& state) { ReadNames(state, FileOf(int(state.range(0)), Names::EightBytes)); }
void BM_ReadNamesOfOneFixedHash(benchmark::State& state)
{
    ReadNames(state, FileOf(int(state.range(0)), Names::OneFixedHash));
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
BENCHMARK(BM_ReadNamesWithACommonTail)->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCraftedNames)->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
// The names of one fixed hash fall at random places of the tables, where
// plain ones that differ in their last bytes keep together: their times
// swing more with the caches, so each is the median of five runs.
BENCHMARK(BM_ReadEightByteNames)->Arg(kEightByteSizes[0])->Arg(kEightByteSizes[1])->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNamesOfOneFixedHash)->Arg(kEightByteSizes[0])->Arg(kEightByteSizes[1])->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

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
    std::printf("\nratio (names of one kind / plain names, %d names):\n", kSizes[1]);
    reporter.PrintRatio("read, a common tail", "BM_ReadNamesWithACommonTail/" + std::to_string(kSizes[1]),
                        "BM_ReadDistinctNames/" + std::to_string(kSizes[1]));
    reporter.PrintRatio("read, one short hash", "BM_ReadCraftedNames/" + std::to_string(kSizes[1]),
                        "BM_ReadDistinctNames/" + std::to_string(kSizes[1]));
    std::printf("\nratio (eight-byte names of one fixed hash / plain eight-byte names):\n");
    for (int n : kEightByteSizes)
        reporter.PrintRatio("read, one fixed hash, " + std::to_string(n) + " names",
                            "BM_ReadNamesOfOneFixedHash/" + std::to_string(n) + "/repeats:5_median",
                            "BM_ReadEightByteNames/" + std::to_string(n) + "/repeats:5_median");
    benchmark::Shutdown();
    return 0;
}
