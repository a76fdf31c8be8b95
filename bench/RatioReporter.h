// The console reporter of the benchmark programs, which also remembers each
// run's real time so that a program can print how its code fares against
// its baseline (ours / baseline; below 1 is faster).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void PrintRatio(const std::string& what, const std::string& ours, const std::string& baseline) const
    {
        auto a = times.find(ours), b = times.find(baseline);
        if (a != times.end() && b != times.end() && b->second > 0)
            std::printf("%-44s %6.2f\n", what.c_str(), a->second / b->second);
    }
    std::map<std::string, double> times;
};
