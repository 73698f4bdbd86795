// Timing helpers shared by the benchmark programs, which report their costs as ratios against a
// reference measured in the same run.
#pragma once

#include "platform/session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace korvel_bench {

// Starts the windowing system headless with a `screen` of that size the first time it is called;
// later calls do nothing. Says whether the first start succeeded.
inline bool start_headless_once(
    korvel::platform::Size screen = korvel::platform::SessionOptions{}.headless_screen) {
    static const bool started = [screen] {
        korvel::platform::SessionOptions o;
        o.backend = korvel::platform::BackendKind::Headless;
        o.headless_screen = screen;
        return korvel::platform::initialize(o);
    }();
    return started;
}

// Nanoseconds per call of `fn`: the best of five rounds of `calls` calls.
template <class F> double ns_per_call(F&& fn, int calls) {
    using clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        auto t0 = clock::now();
        for (int i = 0; i < calls; ++i)
            fn();
        auto t1 = clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
    }
    return best;
}

// Nanoseconds to copy a frame of 32-bit pixels with memcpy.
inline double frame_copy_ns(int width, int height, int calls = 300) {
    std::vector<std::uint32_t> a(static_cast<std::size_t>(width) * height),
        b(static_cast<std::size_t>(width) * height, 0x12345678u);
    return ns_per_call(
        [&] {
            std::memcpy(a.data(), b.data(), a.size() * 4);
            benchmark::DoNotOptimize(a.data());
        },
        calls);
}

// Prints every run as the console reporter does and keeps the time per iteration of each run
// (in the run's time unit, nanoseconds unless a benchmark sets another), so that main() can print
// ratios between runs of the same program after RunSpecifiedBenchmarks(&reporter).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options = OO_None) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // A run that ended in an error has no time worth a ratio.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "RATIO <label> <time of a / time of b>" when both runs ran and b took time;
    // prints nothing otherwise (a filter may have left either out, or either ended in an error).
    void print_ratio(const char* label, const std::string& a, const std::string& b,
                     int decimals = 2) const {
        const auto ta = times.find(a), tb = times.find(b);
        if (ta != times.end() && tb != times.end() && tb->second > 0)
            std::printf("RATIO %s %.*f\n", label, decimals, ta->second / tb->second);
    }

    std::map<std::string, double> times;
};

} // namespace korvel_bench
