// Cost of the tab layout per tab for 6, 100 and 1000 tabs. The layout must grow linearly, so the
// per-tab cost of the large folders relative to the six-tab one should stay near 1 (or below).

#include "winapi/folder_layout.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    // Nanoseconds per tab (the recorded times are in the default unit, nanoseconds).
    const auto per_tab = [&](int tabs) {
        const auto it = recorder.times.find("BM_CalPosition/" + std::to_string(tabs));
        return it == recorder.times.end() ? 0.0 : it->second / tabs;
    };
    const double base = per_tab(6);
    for (int tabs : {6, 100, 1000})
        if (per_tab(tabs) > 0)
            std::printf("calposition per tab, %d tabs: %.1f ns\n", tabs, per_tab(tabs));
    for (int tabs : {100, 1000})
        if (base > 0 && per_tab(tabs) > 0)
            std::printf("RATIO calposition_per_tab_%d_vs_6 %.3f\n", tabs, per_tab(tabs) / base);
    benchmark::Shutdown();
    return 0;
}
