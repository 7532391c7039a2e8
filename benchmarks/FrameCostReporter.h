#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zenvar::bench
{

/** The console report, followed by a summary of each benchmark's "frame" counter (the time per
    stereo frame) as a ratio to one baseline benchmark of the same run. With repetitions the
    summary uses the medians. */
class FrameCostReporter : public benchmark::ConsoleReporter
{
public:
    explicit FrameCostReporter (std::string baselineBenchmark)
        : baseline (std::move (baselineBenchmark))
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto counter = run.counters.find ("frame");

            if (run.error_occurred || counter == run.counters.end())
                continue;

            const auto name = run.run_name.function_name;

            if (figures.count (name) == 0)
                order.push_back (name);

            auto& figure = figures[name];

            // The counter holds seconds per frame.
            const auto nanoseconds = counter->second.value * 1.0e9;

            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                figure = { nanoseconds, true };
            else if (run.run_type == Run::RT_Iteration && ! figure.isMedian)
                figure = { nanoseconds, false };
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto found = figures.find (baseline);

        if (found == figures.end() || found->second.nanoseconds <= 0.0)
            return;

        std::printf ("\n%-44s %14s %10s\n", "ns per stereo frame", "ns", ("x " + baseline).c_str());

        for (const auto& name : order)
        {
            const auto& figure = figures[name];
            std::printf ("%-44s %14.2f %10.3f\n", name.c_str(), figure.nanoseconds, figure.nanoseconds / found->second.nanoseconds);
        }
    }

private:
    struct Figure
    {
        double nanoseconds = 0.0;
        bool isMedian = false;
    };

    std::string baseline;
    std::vector<std::string> order;
    std::map<std::string, Figure> figures;
};

/** The main() of a benchmark program whose summary compares with `baselineBenchmark`. */
inline int runBenchmarksWithSummary (int argc, char** argv, const char* baselineBenchmark)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    FrameCostReporter reporter (baselineBenchmark);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace zenvar::bench
