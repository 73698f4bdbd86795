// INI listing costs: the section names of a file and the keys of a section, with ten thousand
// and a hundred thousand of them. Listing does work linear in the size of the file: ten times the
// names run ten times the instructions (11.4 million and 116.7 million under callgrind); the time
// grows somewhat more, as a hundred thousand names no longer fit the caches. A listing that
// compared every name with every name before it grew a hundredfold and more (39 s for a file of
// 100,000 sections). TIni::Sections reads the file once more each time its buffer doubles, so
// its ratio is that of the listing times the few extra reads.
#include "classes/ini.h"
#include "platform/profile.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pf = korvel::platform;

namespace {

// n sections of one entry each, about 20 bytes a section.
std::string sections_text(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "[Section " + std::to_string(i) + "]\nk=1\n";
    return text;
}

// One section of n entries.
std::string keys_text(int n) {
    std::string text = "[Main]\n";
    for (int i = 0; i < n; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return text;
}

void BM_ProfileSections(benchmark::State& state) {
    const std::string text = sections_text(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::profile_sections_in(text));
}
BENCHMARK(BM_ProfileSections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ProfileKeys(benchmark::State& state) {
    const std::string text = keys_text(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::profile_keys_in(text, "main"));
}
BENCHMARK(BM_ProfileKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TIniSections(benchmark::State& state) {
    const std::string file = std::filesystem::temp_directory_path() /
                             ("korvel_bench_ini_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file, std::ios::binary) << sections_text(static_cast<int>(state.range(0)));
    const auto ini = korvel::TIni::New(file);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini->Sections());
    std::filesystem::remove(file);
}
BENCHMARK(BM_TIniSections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("profile_sections_100000_vs_10000", "BM_ProfileSections/100000",
                         "BM_ProfileSections/10000");
    reporter.print_ratio("profile_keys_100000_vs_10000", "BM_ProfileKeys/100000",
                         "BM_ProfileKeys/10000");
    reporter.print_ratio("tini_sections_100000_vs_10000", "BM_TIniSections/100000",
                         "BM_TIniSections/10000");
    benchmark::Shutdown();
    return 0;
}
