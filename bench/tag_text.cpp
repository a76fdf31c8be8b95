// Holds reading and writing a large text tag file (a configuration of 400
// blocks of 24 tags each: names, texts, integers, floats, lists, KUIDs)
// against a plain pass that splits the same bytes into lines, and prints
// each ratio (ours / baseline; the reader and writer build and walk a tag
// tree, so they are expected to cost several times a line split). The float
// scan under the reader is held against two baselines on short decimals
// and on 17-digit ones: the float parse of the standard library alone, and
// the road through a double (a plain decimal divided as a double, anything
// else read as a double, then rounded to a float), which is one step off
// for some decimals.
#include "content/streams/TBuffer.h"
#include "content/tagfiles/TextTagFile.h"
#include "content/tags/TDBContainer.h"

#include "content/values/NumberScan.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"
#include "host/Numbers.h"

#include "LineSplit.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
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

// Float texts as a tag file holds them: short plain decimals (state 0), or
// the 17 digits of a float printed in full (state 1).
const std::vector<std::string>& FloatTexts(bool full)
{
    static const std::vector<std::string> texts[2] = {
        [] {
            std::vector<std::string> t;
            std::mt19937 random(1);
            for (int i = 0; i < 4096; ++i)
                t.push_back(std::to_string(int(random() % 2001) - 1000) + "." + std::to_string(random() % 1000));
            return t;
        }(),
        [] {
            std::vector<std::string> t;
            std::mt19937 random(1);
            for (int i = 0; i < 4096; ++i) {
                char digits[40];
                const double value = double(int(random() % 2001) - 1000) + double(random()) / 4294967296.0;
                t.emplace_back(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 14).ptr);
            }
            return t;
        }()};
    return texts[full];
}

template <typename Scan>
void ScanFloats(benchmark::State& state, Scan scan)
{
    const std::vector<std::string>& texts = FloatTexts(state.range(0) != 0);
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& text : texts)
            sum += scan(text);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}

void BM_ScanFloat(benchmark::State& state)
{
    ScanFloats(state, [](std::string_view text) { return scanFloatOrZero(text); });
}

// Baseline: the standard library's float parse of every text.
void BM_FromCharsFloat(benchmark::State& state)
{
    ScanFloats(state, [](std::string_view text) {
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    });
}

// Baseline: the road through a double.
void BM_ThroughDouble(benchmark::State& state)
{
    ScanFloats(state, [](std::string_view text) {
        const char* p = text.data();
        const detail::PlainDecimal d = detail::readPlainDecimal(p, text.data() + text.size());
        if (p == text.data() + text.size() && d.digits > 0 && d.digits <= 19 && d.fraction <= 22
            && d.mantissa <= (std::uint64_t(1) << 53)) {
            const double magnitude = double(d.mantissa) / detail::kPowersOfTen[d.fraction];
            return float(d.negative ? -magnitude : magnitude);
        }
        return float(host::scanDouble(text, nullptr));
    });
}

BENCHMARK(BM_ReadTextTagFile);
BENCHMARK(BM_WriteTextTagFile);
BENCHMARK(BM_SplitLines);
BENCHMARK(BM_ScanFloat)->Arg(0)->Arg(1);
BENCHMARK(BM_FromCharsFloat)->Arg(0)->Arg(1);
BENCHMARK(BM_ThroughDouble)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%zu bytes; ratio (ours / line split, time per file):\n", LargeFile().size());
    reporter.PrintRatio("read text tag file / split lines", "BM_ReadTextTagFile", "BM_SplitLines");
    reporter.PrintRatio("write text tag file / split lines", "BM_WriteTextTagFile", "BM_SplitLines");
    std::printf("ratio (ours / baseline, time per float text):\n");
    reporter.PrintRatio("short: float scan / from_chars", "BM_ScanFloat/0", "BM_FromCharsFloat/0");
    reporter.PrintRatio("short: float scan / through a double", "BM_ScanFloat/0", "BM_ThroughDouble/0");
    reporter.PrintRatio("17 digits: float scan / from_chars", "BM_ScanFloat/1", "BM_FromCharsFloat/1");
    reporter.PrintRatio("17 digits: float scan / through a double", "BM_ScanFloat/1", "BM_ThroughDouble/1");
    benchmark::Shutdown();
    return 0;
}
