// Holds writing and reading a binary configuration tree of 100,000 nodes
// against writing and reading the same tree as JSON with nlohmann-json,
// both to and from a file, and prints each ratio (ours / baseline; below 1
// is faster). Each JSON node is an object of its name, its value and its
// children, so both sides carry the same content.
#include "Qor/Mondrel/config/ConfigData.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kGroups = 1000;
// 1000 groups of 99 values, the groups and the root: 100,001 nodes.
constexpr int kPerGroup = 99;

// Names a file, not a folder, with the process id appended so that runs side by side never write
// the same file.
std::string Scratch(const char* what)
{
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/dapplex-bench-" + what + "-" + std::to_string(::getpid());
}

// Built once, on the first call, and kept for the whole run, so every benchmark shares one tree
// and its building stays out of every timed loop.
const Qor::ConfigData& Tree()
{
    static const Qor::ConfigData* tree = [] {
        auto* root = new Qor::ConfigData(Qor::PString("root"));
        for (int g = 0; g < kGroups; ++g) {
            Qor::ConfigData& group = root->New(Qor::PString(("group" + std::to_string(g)).c_str()));
            for (int i = 0; i < kPerGroup; ++i) {
                // Names alternate with i while the value's type follows i % 4, so a name does not
                // tell the type: i = 2 is "label" with the Vector3 (2, 0.5, -2.25), and i = 3 is
                // "speed" with the float 0.375.
                Qor::ConfigData& item = group.New(Qor::PString(i % 2 ? "speed" : "label"));
                switch (i % 4) {
                case 0: item << Qor::PString(("text " + std::to_string(i)).c_str()); break;
                case 1: item << i * 7; break;
                case 2: item << Qor::Vector3(float(i), 0.5f, -2.25f); break;
                default: item << float(i) * 0.125f; break;
                }
            }
        }
        return root;
    }();
    return *tree;
}

// Works recursively: each node becomes an object with "n" for its name, "v" only for the int,
// float, text and float-array types, and "c" only when it has children; nodes of any other type
// carry no "v".
nlohmann::json ToJson(const Qor::ConfigData& node)
{
    nlohmann::json out;
    // A null name is written as an empty string instead of handing Text() of a null name to the
    // JSON library.
    out["n"] = node.GetName().IsNull() ? "" : node.GetName().Text();
    switch (node.GetDataType()) {
    case Qor::ConfigData::kInt: out["v"] = int(node); break;
    case Qor::ConfigData::kFloat: out["v"] = float(node); break;
    case Qor::ConfigData::kText: out["v"] = static_cast<const char*>(node); break;
    case Qor::ConfigData::kFloatArray: {
        const float* items = node.GetFloatArray();
        out["v"] = std::vector<float>(items, items + node.GetArrayCount());
        break;
    }
    default: break;
    }
    // A childless node gets no "c" key at all rather than an empty array.
    if (node.HasChildren()) {
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < node.GetChildCount(); ++i)
            children.push_back(ToJson(node[i]));
        out["c"] = std::move(children);
    }
    return out;
}

// Converted once from the shared tree, so neither JSON benchmark times the conversion.
const nlohmann::json& JsonTree()
{
    static const nlohmann::json json = ToJson(Tree());
    return json;
}

void BM_ConfigWriteBin(benchmark::State& state)
{
    const Qor::ConfigData& tree = Tree();
    const std::string path = Scratch("write.cd");
    // Each pass rewrites the whole file at the same path; a failed write marks the benchmark
    // skipped with an error.
    for (auto _ : state)
        if (!tree.WriteBin(path.c_str()))
            state.SkipWithError("write failed");
    std::remove(path.c_str());
}

void BM_JsonWrite(benchmark::State& state)
{
    const nlohmann::json& json = JsonTree();
    const std::string path = Scratch("write.json");
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // dump builds the whole text in memory before it is written, and both steps are timed, as
        // the binary side serialises while it writes.
        out << json.dump();
    }
    std::remove(path.c_str());
}

void BM_ConfigReadBin(benchmark::State& state)
{
    const std::string path = Scratch("read.cd");
    // The file is written once before the loop, so only reading is timed.
    Tree().WriteBin(path.c_str());
    for (auto _ : state) {
        // A fresh tree is made in each pass, and it is destroyed at the end of that pass, inside
        // the timing.
        Qor::ConfigData back;
        if (!back.ReadBin(path.c_str()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.GetChildCount());
    }
    std::remove(path.c_str());
}

void BM_JsonRead(benchmark::State& state)
{
    const std::string path = Scratch("read.json");
    {
        std::ofstream out(path, std::ios::binary);
        out << JsonTree().dump();
    }
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        // The whole file is read into a string and then parsed, so the time covers both the file
        // read and the parse, as ReadBin does both.
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        nlohmann::json back = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(back.size());
    }
    std::remove(path.c_str());
}

BENCHMARK(BM_ConfigWriteBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigReadBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nours / baseline (below 1 is faster)\n");
    // These benchmarks take no argument and no repetitions, so their plain function names are the
    // reporter's keys.
    reporter.PrintRatio("binary tree write vs JSON write", "BM_ConfigWriteBin", "BM_JsonWrite");
    reporter.PrintRatio("binary tree read vs JSON parse", "BM_ConfigReadBin", "BM_JsonRead");
    benchmark::Shutdown();
    return 0;
}
