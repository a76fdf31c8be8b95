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
// for turns such a file's read quadratic. And files of 10,000 and 40,000
// names each given twice (the second time in reverse order, so that every
// name comes again as far from its first tag as it can), in the text form
// read, in the binary form read and copied into memory as an extraction
// copies an asset's tags, each against a file of as many tags of distinct
// names: a tag that replaces or finds the earlier one of its name by a walk
// from the front of its block turns such a file's read quadratic.
#include "content/streams/TBuffer.h"
#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/TDBBinaryFile.h"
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
constexpr int kRepeatedSizes[] = {10000, 40000};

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

// One read of a text tag file held in memory.
void ReadTextOnce(const std::string& bytes)
{
    Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
    TBuffer stream(&memory, false);
    TDBContainer tags;
    ReadTextTagFile(tags, stream, false);
    benchmark::DoNotOptimize(tags.Count());
}

void ReadNames(benchmark::State& state, const std::string& bytes)
{
    for (auto _ : state) {
        ReadTextOnce(bytes);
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

// The names of a file of `tags` tags: `tags` distinct ones, or half as many
// each given twice, the second time in reverse order.
std::vector<std::string> TagNames(int tags, bool twice)
{
    const int distinct = twice ? tags / 2 : tags;
    std::vector<std::string> names;
    for (int i = 0; i < distinct; ++i)
        names.push_back((twice ? "r" : "d") + std::to_string(tags) + "-" + std::to_string(i));
    for (int i = distinct; twice && i-- > 0;)
        names.push_back(names[std::size_t(i)]);
    return names;
}

const std::string& TextFileOfTags(int tags, bool twice)
{
    static std::map<std::pair<int, bool>, std::string> files;
    std::string& s = files[{tags, twice}];
    if (s.empty()) {
        int value = 0;
        for (const std::string& name : TagNames(tags, twice))
            s += name + "\t" + std::to_string(value++) + "\r\n";
    }
    return s;
}

// The same tags in the binary form: one integer record each.
const std::string& BinaryFileOfTags(int tags, bool twice)
{
    static std::map<std::pair<int, bool>, std::string> files;
    std::string& s = files[{tags, twice}];
    if (s.empty()) {
        const auto u32 = [](std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        std::string body;
        std::int32_t value = 0;
        for (const std::string& name : TagNames(tags, twice)) {
            u32(body, std::uint32_t(1 + name.size() + 1 + 1 + 4));
            body += char(name.size() + 1);
            body += name;
            body += '\0';
            body += char(kFileInt);
            body.append(reinterpret_cast<const char*>(&value), 4);
            ++value;
        }
        u32(s, kBinaryTagMagic);
        u32(s, 1);
        u32(s, 0);
        u32(s, std::uint32_t(body.size()));
        s += body;
    }
    return s;
}

void ReadTextTags(benchmark::State& state, bool twice)
{
    const std::string& bytes = TextFileOfTags(int(state.range(0)) * 2, twice);
    for (auto _ : state)
        ReadTextOnce(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void ReadAndCopyBinaryTags(benchmark::State& state, bool twice)
{
    const std::string& bytes = BinaryFileOfTags(int(state.range(0)) * 2, twice);
    for (auto _ : state) {
        Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
        TBuffer stream(&memory, false);
        const Ref<TDBBinaryFile> file = MakeRef<TDBBinaryFile>();
        file->Read(stream);
        TDBContainer copy;
        copy.CopyFrom(TDBContainer(file->GetRoot()));
        benchmark::DoNotOptimize(copy.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void BM_ReadTextNamesTwice(benchmark::State& state) { ReadTextTags(state, true); }
void BM_ReadTextNamesOnce(benchmark::State& state) { ReadTextTags(state, false); }
void BM_CopyBinaryNamesTwice(benchmark::State& state) { ReadAndCopyBinaryTags(state, true); }
void BM_CopyBinaryNamesOnce(benchmark::State& state) { ReadAndCopyBinaryTags(state, false); }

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
// The argument is the number of names given twice; the file of distinct
// names holds as many tags.
BENCHMARK(BM_ReadTextNamesTwice)->Arg(kRepeatedSizes[0])->Arg(kRepeatedSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextNamesOnce)->Arg(kRepeatedSizes[0])->Arg(kRepeatedSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBinaryNamesTwice)->Arg(kRepeatedSizes[0])->Arg(kRepeatedSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBinaryNamesOnce)->Arg(kRepeatedSizes[0])->Arg(kRepeatedSizes[1])->Unit(benchmark::kMillisecond);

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
    std::printf("\nratio (each name twice / as many distinct names):\n");
    for (int n : kRepeatedSizes) {
        const std::string arg = "/" + std::to_string(n);
        reporter.PrintRatio("text read, " + std::to_string(n) + " names twice", "BM_ReadTextNamesTwice" + arg,
                            "BM_ReadTextNamesOnce" + arg);
        reporter.PrintRatio("binary read and copy, " + std::to_string(n) + " names twice",
                            "BM_CopyBinaryNamesTwice" + arg, "BM_CopyBinaryNamesOnce" + arg);
    }
    benchmark::Shutdown();
    return 0;
}
