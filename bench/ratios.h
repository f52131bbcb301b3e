// The main of a benchmark that compares its subject with the best public
// equivalent: after the benchmarks have run it prints, for each pair, the
// subject's time over the equivalent's (the medians when repetitions were
// asked for), measured side by side in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quo::bench {

// One ratio line: the subject, the benchmark it is measured against.
using ratio_pair = std::pair<const char*, const char*>;

class ratio_reporter : public benchmark::ConsoleReporter {
public:
    ratio_reporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            // A median replaces the single runs it sums up.
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && !medians_.count(name)))
                times_[name] = r.GetAdjustedRealTime();
            if (r.aggregate_name == "median")
                medians_[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print(const std::vector<ratio_pair>& pairs) const
    {
        std::printf("\n%-36s %-32s %s\n", "ratio of", "to", "time / time");
        for (const auto& [subject, baseline] : pairs) {
            auto a = times_.find(subject), b = times_.find(baseline);
            if (a == times_.end() || b == times_.end() || b->second <= 0)
                continue;
            std::printf("%-36s %-32s %.2f\n", subject, baseline, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, bool> medians_;
};

inline int run_with_ratios(int argc, char** argv, const std::vector<ratio_pair>& pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print(pairs);
    benchmark::Shutdown();
    return 0;
}

}  // namespace quo::bench
