// Cost of the tab layout per tab for 6, 100 and 1000 tabs. The layout must grow linearly, so the
// per-tab cost of the large folders relative to the six-tab one should stay near 1 (or below).

#include "winapi/folder_layout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace korvel;

namespace {

TabLayoutInput folder_with(int tabs) {
    static constexpr int extents[] = {30, 45, 60, 38, 52, 70, 41};
    TabLayoutInput in;
    in.box = {545, 289, 25};
    for (int i = 0; i < tabs; ++i) {
        const int bmp = i % 2 == 0 ? 16 : 0;
        in.tabs.push_back({extents[i % 7], bmp, bmp, i % 11 != 5});
    }
    return in;
}

void BM_CalPosition(benchmark::State& state) {
    const TabLayoutInput in = folder_with(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TabGeometry geometry = CALPOSITION(in);
        benchmark::DoNotOptimize(geometry.aPos.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalPosition)->Arg(6)->Arg(100)->Arg(1000);

// Keeps the time per iteration of every run it reports.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const auto per_tab = [&](int tabs) {
        const auto it = recorder.seconds.find("BM_CalPosition/" + std::to_string(tabs));
        return it == recorder.seconds.end() ? 0.0 : it->second / tabs;
    };
    const double base = per_tab(6);
    for (int tabs : {6, 100, 1000})
        if (per_tab(tabs) > 0)
            std::printf("calposition per tab, %d tabs: %.1f ns\n", tabs, per_tab(tabs) * 1e9);
    for (int tabs : {100, 1000})
        if (base > 0 && per_tab(tabs) > 0)
            std::printf("RATIO calposition_per_tab_%d_vs_6 %.3f\n", tabs, per_tab(tabs) / base);
    benchmark::Shutdown();
    return 0;
}
