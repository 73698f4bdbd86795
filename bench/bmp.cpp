// Decoding BMP files from memory against a memcpy of the same file's bytes.
#include "platform/gfx/bmp.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace korvel::platform::gfx;

namespace {

// The 1024 x 1024 size applies to both encodings, so the 24-bit and 8-bit files describe the same
// picture and differ only in how its pixels are stored.
constexpr int kSide = 1024;

// Fills the surface with a pattern masked to the low 24 bits, so every pixel's fourth byte is
// zero. The 8-bit layout also needs a colour table, taken from the default 8-bit one.
std::vector<std::uint8_t> make_file(int bpp) {
    Surface s = Surface::create(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            s.row(y)[x] = static_cast<std::uint32_t>((x * 7) ^ (y * 13) ^ (x * y)) & 0x00FFFFFF;
    DibInfo layout;
    layout.bpp = bpp;
    if (bpp == 8) layout.colors = default_color_table(8);
    return std::move(write_bmp(s, layout).value());
}

// Both files are built the first time this runs and then reused by every run and argument. Any
// depth other than 24 gets the 8-bit file.
const std::vector<std::uint8_t>& file_of(int bpp) {
    static const std::vector<std::uint8_t> f24 = make_file(24);
    static const std::vector<std::uint8_t> f8 = make_file(8);
    return bpp == 24 ? f24 : f8;
}

void decode(benchmark::State& state) {
    const auto& file = file_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = read_bmp(file);
        // DoNotOptimize keeps the decoded pixels in use, so the decode cannot be dropped as dead
        // work.
        benchmark::DoNotOptimize(result->pixels.data());
    }
}

void copy(benchmark::State& state) {
    const auto& file = file_of(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> to(file.size());
    for (auto _ : state) {
        std::memcpy(to.data(), file.data(), file.size());
        benchmark::DoNotOptimize(to.data());
        // ClobberMemory makes the copied bytes count as read, so the memcpy is not removed or
        // merged across iterations.
        benchmark::ClobberMemory();
    }
}

// Each argument names a run such as "decode/24" or "copy/8", the same names that main() passes to
// print_ratio.
BENCHMARK(decode)->Arg(24)->Arg(8);
BENCHMARK(copy)->Arg(24)->Arg(8);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("bmp_decode_24bpp_1024x1024_vs_memcpy", "decode/24", "copy/24");
    reporter.print_ratio("bmp_decode_8bpp_1024x1024_vs_memcpy", "decode/8", "copy/8");
    benchmark::Shutdown();
    return 0;
}
