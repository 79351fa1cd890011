// Runs Google Benchmark quietly, so that a program can print ratios in place of times.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class timings : private benchmark::BenchmarkReporter {
public:
    /// Registers `work`, to be timed under `name`.
    template <class Work>
    static void add(const std::string& name, Work work) {
        const auto repeat = [work](benchmark::State& state) {
            for ([[maybe_unused]] auto iteration : state) {
                work();
                benchmark::ClobberMemory();
            }
        };
        benchmark::RegisterBenchmark(name.c_str(), repeat)->MinTime(0.02)->Repetitions(5);
    }

    timings(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks(this);
    }

    /// The median time of `name` in units of that of `unit`.
    double ratio(const std::string& name, const std::string& unit) {
        return medians_[name] / medians_[unit];
    }

private:
    bool ReportContext(const Context& /*context*/) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    std::map<std::string, double> medians_;
};
