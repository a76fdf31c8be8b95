// Holds the resource database's lookup of a resource it already holds
// (Get and the release of the reference it hands out) against a lookup of
// the same names in a std::unordered_map<std::string, T>: 1,000,000 lookups
// spread over 10,000 resources made on the fly. The ratio follows the runs
// (ours / the map; below 1 is faster).
#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One million lookups spread over 10,000 names means each name is looked up about 100 times on
// average in each run.
constexpr int kResources = 10000;
constexpr int kLookups = 1000000;

// A resource type registered under "gen" whose CreateOnTheFly builds the same plain Qor::Resource
// as Create, so a Get of a ".gen" name can make its resource without a file.
class Made : public Qor::ResourceTypeBase {
public:
    Made() : Qor::ResourceTypeBase("gen") {}
    Qor::Resource* Create(const std::string& n, const Qor::ResourceDatabase* db) const override
    {
        return new Qor::Resource(n, db);
    }
    Qor::Resource* CreateOnTheFly(const std::string& n, const Qor::ResourceDatabase* db) const override
    {
        return Create(n, db);
    }
};

// Index i is name i ("textures/item0.gen" up to "textures/item9999.gen") in both benchmarks, so
// the indices from Order pick the same names for the database and for the map.
std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (int i = 0; i < kResources; ++i)
        names.push_back("textures/item" + std::to_string(i) + ".gen");
    return names;
}

// The order of the lookups, the same for both runs.
std::vector<int> Order()
{
    std::vector<int> order(kLookups);
    std::uint32_t x = 12345;
    for (int& o : order) {
        // A linear congruential step on 32 bits, which wraps by unsigned overflow; from 12345 the
        // first x is 87,628,868.
        x = x * 1664525u + 1013904223u;
        // The low 8 bits are dropped before taking the remainder, which gives 0..9999; for the
        // first x, 87,628,868 >> 8 is 342,300, and 342,300 % 10000 picks name 2300.
        o = int((x >> 8) % kResources);
    }
    return order;
}

void BM_ResourceDatabaseGet(benchmark::State& state)
{
    Made type;
    Qor::ResourceTypeTable types;
    types.Register("gen", &type);
    // The resource system is made and installed before the database exists, and it outlives the
    // inner block that holds the database.
    Qor::ResourceSystemLocal rs(&types, std::make_unique<Qor::ResourceBinCache>(1));
    rs.Install();
    std::string folder = (std::filesystem::temp_directory_path() / "dapplex-bench-resources").string();
    std::filesystem::create_directories(folder);
    const auto names = Names();
    const auto order = Order();
    {
        // The database lives in its own block, so it is destroyed before its folder is removed.
        Qor::ResourceNamelessDatabase db(folder, "bench-resources");
        // Every name is fetched once before timing so the timed Gets find resources the database
        // already holds, and each reference is released at once.
        for (const auto& n : names)
            db.Get(n, Qor::ResourceDatabase::kNoCache)->ReleaseReference();
        for (auto _ : state) {
            long found = 0;
            for (int o : order) {
                // Each Get is paired with one ReleaseReference, so every reference count ends each
                // pass where it began.
                Qor::Resource* r = db.Get(names[std::size_t(o)], Qor::ResourceDatabase::kNoCache);
                found += r != nullptr;
                r->ReleaseReference();
            }
            benchmark::DoNotOptimize(found);
        }
    }
    std::filesystem::remove_all(folder);
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    const auto names = Names();
    const auto order = Order();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kResources; ++i)
        map.emplace(names[std::size_t(i)], i);
    for (auto _ : state) {
        long found = 0;
        for (int o : order) {
            // The map holds the same 10,000 names, so every find succeeds, and found adds the
            // stored indices only to give DoNotOptimize a result.
            auto it = map.find(names[std::size_t(o)]);
            found += it != map.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_ResourceDatabaseGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio of time (resource database / unordered_map):\n");
    // The two names must match the registered benchmark names exactly, or there is no time for
    // PrintRatio to pair.
    reporter.PrintRatio("1,000,000 lookups of 10,000 resources", "BM_ResourceDatabaseGet", "BM_UnorderedMapFind");
    benchmark::Shutdown();
    return 0;
}
