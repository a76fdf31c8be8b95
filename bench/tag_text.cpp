// Holds reading and writing a large text tag file (a configuration of 400
// blocks of 24 tags each: names, texts, integers, floats, lists, KUIDs)
// against a plain pass that splits the same bytes into lines, and prints
// each ratio (ours / baseline; the reader and writer build and walk a tag
// tree, so they are expected to cost several times a line split).
#include "content/streams/TBuffer.h"
#include "content/tagfiles/TextTagFile.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include "LineSplit.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace dapplex;

namespace {

const std::string& LargeFile()
{
    static const std::string bytes = [] {
        std::string s = "\xEF\xBB\xBF\r\nkuid\t<kuid:123456:789>\r\nusername \"Large configuration\"\r\n";
        for (int b = 0; b < 400; ++b) {
            s += "block-" + std::to_string(b) + " {\r\n";
            for (int t = 0; t < 6; ++t) {
                const std::string n = std::to_string(t);
                s += "\tname-" + n + "\t\t\t\t\t\t\"Text value number " + n + " of the block\"\r\n";
                s += "\tcount-" + n + "\t\t\t\t\t\t" + std::to_string(b * 100 + t) + "\r\n";
                s += "\tscale-" + n + "\t\t\t\t\t\t" + std::to_string(b) + ".25\r\n";
                s += "\tpos-" + n + "\t\t\t\t\t\t1.5,2.25,-3.125\r\n";
            }
            s += "\tdepends\t\t\t\t\t\t<kuid:-3:" + std::to_string(b) + ">\r\n}\r\n";
        }
        return s;
    }();
    return bytes;
}

TDBContainer ReadLarge()
{
    const std::string& bytes = LargeFile();
    Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
    TBuffer stream(&memory, false);
    TDBContainer tags;
    ReadTextTagFile(tags, stream, false);
    return tags;
}

void BM_ReadTextTagFile(benchmark::State& state)
{
    for (auto _ : state) {
        TDBContainer tags = ReadLarge();
        benchmark::DoNotOptimize(tags.Count());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(LargeFile().size()));
}

void BM_WriteTextTagFile(benchmark::State& state)
{
    const TDBContainer tags = ReadLarge();
    for (auto _ : state) {
        Qor::DynamicBuffer memory(0, 1 << 20);
        TBuffer stream(&memory, false);
        WriteTextTagFile(tags, stream);
        benchmark::DoNotOptimize(memory.GetSize());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(LargeFile().size()));
}

// The baseline: the same bytes cut into lines.
void BM_SplitLines(benchmark::State& state)
{
    const std::string& bytes = LargeFile();
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        SplitLines(bytes, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

BENCHMARK(BM_ReadTextTagFile);
BENCHMARK(BM_WriteTextTagFile);
BENCHMARK(BM_SplitLines);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%zu bytes; ratio (ours / line split, time per file):\n", LargeFile().size());
    reporter.PrintRatio("read text tag file / split lines", "BM_ReadTextTagFile", "BM_SplitLines");
    reporter.PrintRatio("write text tag file / split lines", "BM_WriteTextTagFile", "BM_SplitLines");
    benchmark::Shutdown();
    return 0;
}
