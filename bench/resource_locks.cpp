// Holds the lock and unlock of loaded resources against the same threads
// taking a std::shared_mutex per resource: 8 threads, each locking and
// unlocking every one of 10,000 loaded resources per iteration. A loaded
// resource locks without taking any of the resource system's locks, so the
// two should be close. The ratio follows the runs (ours / shared_mutex;
// below 1 is faster).
#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceSystem.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace {

constexpr int kResources = 10000;
constexpr int kThreads = 8;

class Plain : public Qor::Resource {
public:
    using Qor::Resource::Resource;
    Results Load(const Qor::ResourceDatabase*, const std::string&) override { return RES_OK; }
};

// Made once, before the threads start (a function-local static), and kept
// for the run.
struct Loaded {
    Qor::ResourceTypeTable types;
    Qor::ResourceSystem system{&types};
    std::vector<std::unique_ptr<Plain>> resources;
    Loaded()
    {
        system.Init(nullptr);
        for (int i = 0; i < kResources; ++i) {
            resources.push_back(std::make_unique<Plain>("r" + std::to_string(i), nullptr));
            resources.back()->AddReference();
            resources.back()->Lock(nullptr);
            resources.back()->Unlock();
        }
    }
};

Loaded& Shared()
{
    static Loaded loaded;
    return loaded;
}

std::vector<std::shared_mutex>& Mutexes()
{
    static std::vector<std::shared_mutex> mutexes(kResources);
    return mutexes;
}

void BM_ResourceLockUnlock(benchmark::State& state)
{
    Loaded& loaded = Shared();
    for (auto _ : state) {
        long ok = 0;
        for (auto& r : loaded.resources) {
            ok += r->Lock(nullptr) == Qor::Resource::RES_OK;
            r->Unlock();
        }
        benchmark::DoNotOptimize(ok);
    }
}

void BM_SharedMutexPerResource(benchmark::State& state)
{
    auto& mutexes = Mutexes();
    for (auto _ : state) {
        long ok = 0;
        for (auto& m : mutexes) {
            m.lock_shared();
            ++ok;
            m.unlock_shared();
        }
        benchmark::DoNotOptimize(ok);
    }
}

BENCHMARK(BM_ResourceLockUnlock)->Threads(kThreads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedMutexPerResource)->Threads(kThreads)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Shared();
    Mutexes();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio of time (resource lock / shared_mutex):\n");
    reporter.PrintRatio("8 threads x 10,000 loaded resources", "BM_ResourceLockUnlock/real_time/threads:8",
                        "BM_SharedMutexPerResource/real_time/threads:8");
    benchmark::Shutdown();
    return 0;
}
