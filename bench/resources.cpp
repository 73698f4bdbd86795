// Speed of the graphics resources, as ratios against references measured in the same run:
//   tbrush_new_end_vs_memcpy64   TBrush New + End of a solid brush in a fresh colour / memcpy of
//                                64 bytes
//   raw_solid_brush_vs_memcpy64  creating + deleting a solid brush in the windowing system /
//                                memcpy of 64 bytes
//   text_1000_glyphs_vs_memcpy   1000 glyphs of text through a 1024x768 memory DC / memcpy of
//                                the frame
#include "classes/brush.h"
#include "platform/gdi.h"
#include "platform/session.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;
constexpr int kLines = 20, kGlyphsPerLine = 50; // 1000 glyphs

// A colour that is never one of the stock brushes' and changes on every call.
Color fresh_color() {
    static std::uint32_t n = 0;
    return 0x010000u | (++n & 0xFFFF);
}

void BM_TBrushNewEnd(benchmark::State& state) {
    for (auto _ : state) {
        auto b = TBrush::New(std::nullopt, fresh_color());
        benchmark::DoNotOptimize(b->hBrush);
        b->End();
    }
}
BENCHMARK(BM_TBrushNewEnd);

void BM_RawSolidBrush(benchmark::State& state) {
    for (auto _ : state) {
        const pf::Handle h = pf::create_solid_brush(fresh_color());
        benchmark::DoNotOptimize(h);
        pf::delete_object(h);
    }
}
BENCHMARK(BM_RawSolidBrush);

void BM_Memcpy64(benchmark::State& state) {
    char from[64] = {1}, to[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        std::memcpy(to, from, sizeof to);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy64);

void BM_Text1000Glyphs(benchmark::State& state) {
    const pf::Handle dc = pf::create_compatible_dc(0);
    const pf::Handle bmp = pf::create_bitmap(kWidth, kHeight, 1, 32, nullptr);
    const pf::Handle oldBmp = pf::select_object(dc, bmp);
    pf::LogFont lf;
    lf.height = -12;
    lf.face_name = "Ms Sans Serif";
    const pf::Handle font = pf::create_font(lf);
    const pf::Handle oldFont = pf::select_object(dc, font);
    pf::set_bk_mode(dc, pf::transparent_mode);
    std::string line;
    for (int i = 0; i < kGlyphsPerLine; ++i)
        line += static_cast<char>('A' + (i * 7) % 58);
    for (auto _ : state) {
        for (int y = 0; y < kLines; ++y)
            pf::text_out(dc, 4, 4 + y * 36, line);
        benchmark::ClobberMemory();
    }
    pf::select_object(dc, oldFont);
    pf::select_object(dc, oldBmp);
    pf::delete_object(font);
    pf::delete_object(bmp);
    pf::delete_dc(dc);
}
BENCHMARK(BM_Text1000Glyphs);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> from(kFrameBytes, 7), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

} // namespace

int main(int argc, char** argv) {
    pf::SessionOptions options;
    options.backend = pf::BackendKind::Headless;
    if (!pf::initialize(options)) return 1;
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("tbrush_new_end_vs_memcpy64", "BM_TBrushNewEnd", "BM_Memcpy64");
    reporter.print_ratio("raw_solid_brush_vs_memcpy64", "BM_RawSolidBrush", "BM_Memcpy64");
    reporter.print_ratio("text_1000_glyphs_vs_memcpy", "BM_Text1000Glyphs", "BM_MemcpyFrame");
    benchmark::Shutdown();
    pf::shutdown();
    return 0;
}
