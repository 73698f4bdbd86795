// Speed of the drawing engine, as ratios against references measured in the same run:
//   alpha_blend_vs_pixman   our per-pixel alpha blend of 1024x768 / pixman compositing it directly
//   solid_fill_vs_memset    a solid fill of 1024x768 / memset of the same bytes
//   text_frame_vs_memcpy    1000 glyphs of text / memcpy of the 1024x768 frame
// and the cost of one glyph in nanoseconds.
#include "platform/gfx/painter.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/text.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace korvel::platform;
using namespace korvel::platform::gfx;

namespace {

// Every benchmark in this file works on the same frame size, so that each ratio compares equal
// pixel counts: 1024 x 768 = 786432 pixels.
constexpr int kWidth = 1024, kHeight = 768;
// One frame of 4-byte pixels is 3145728 bytes. The memset and memcpy references move exactly this
// many bytes.
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;
// This must equal the glyph count drawn by BM_TextFrame (40 lines of 25 characters). main divides
// that benchmark's frame time by it to get nanoseconds per glyph.
constexpr int kGlyphsPerFrame = 1000;

// The fixed seed gives every run the same random picture. Each pixel keeps its colour channels at
// or below its alpha, as premultiplied data requires.
Surface premultiplied_picture() {
    std::mt19937 rng(3);
    Surface s = Surface::create(kWidth, kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const std::uint32_t a = rng() & 0xFF;
        std::uint32_t p = a << 24;
        // The shifts 0, 8 and 16 fill the three low bytes. Because of rng() % (a + 1), each
        // channel lies in 0..a, so a pixel with a = 0 comes out fully zero.
        for (int c = 0; c < 24; c += 8)
            p |= (rng() % (a + 1)) << c;
        s.data()[i] = p;
    }
    return s;
}

// A uniform destination, so the blended result does not depend on what a previous iteration left
// behind.
Surface opaque_picture(std::uint32_t value) {
    Surface s = Surface::create(kWidth, kHeight);
    std::fill_n(s.data(), kWidth * kHeight, value);
    return s;
}

// A per-pixel blend of the whole frame with a constant alpha of 200. BM_PixmanComposite reproduces
// the same operation as its reference.
void BM_AlphaBlend(benchmark::State& state) {
    const Surface src = premultiplied_picture();
    Surface dst = opaque_picture(0xFF336699);
    for (auto _ : state) {
        alpha_blend(dst, {0, 0, kWidth, kHeight}, src, {0, 0, kWidth, kHeight}, 200,
                    AlphaMode::PerPixel);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaBlend);

void BM_PixmanComposite(benchmark::State& state) {
    const Surface src = premultiplied_picture();
    Surface dst = opaque_picture(0xFF336699);
    // pixman colour channels are 16-bit. 200 * 257 = 51400 is the 16-bit equivalent of the 8-bit
    // alpha 200 (255 * 257 = 65535), so the solid mask applies the same constant alpha as
    // BM_AlphaBlend.
    const pixman_color_t c{0, 0, 0, static_cast<std::uint16_t>(200 * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image(), mask, dst.image(), 0, 0, 0, 0, 0, 0,
                                 kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // The mask is created outside the timed loop and released only after it.
    pixman_image_unref(mask);
}
BENCHMARK(BM_PixmanComposite);

void BM_SolidFill(benchmark::State& state) {
    Surface dst = opaque_picture(0);
    Painter painter(dst);
    // The brush is made once, outside the loop, so only the fill itself is timed.
    const Brush brush = Brush::solid(0x00C0C0C0);
    for (auto _ : state) {
        painter.fill_rect({0, 0, kWidth, kHeight}, brush);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SolidFill);

void BM_Memset(benchmark::State& state) {
    std::vector<unsigned char> frame(kFrameBytes);
    for (auto _ : state) {
        // This writes the same byte count as one frame. The value written does not affect the cost
        // of memset.
        std::memset(frame.data(), 0xC0, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset);

void BM_TextFrame(benchmark::State& state) {
    Surface dst = opaque_picture(0x00FFFFFF);
    LogicalFont lf;
    lf.face_name = "Ms Sans Serif";
    lf.height = -12;
    const auto font = Font::create(lf);
    TextStyle style;
    style.background_mode = BackgroundMode::Transparent;
    // 40 lines of 25 printable characters: 1000 glyphs.
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        std::string line;
        for (int k = 0; k < 25; ++k)
            line += static_cast<char>('A' + (i + k) % 26 + ((k & 1) ? 32 : 0));
        lines.push_back(line);
    }
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i)
            text_out(dst, nullptr, *font, style, {4, 4 + i * 18},
                     lines[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // This only labels the output with the constant glyph count. It is not a rate.
    state.counters["glyphs"] = kGlyphsPerFrame;
}
BENCHMARK(BM_TextFrame);

void BM_Memcpy(benchmark::State& state) {
    // The source is filled with 1s so that its pages are really allocated before timing.
    std::vector<unsigned char> a(kFrameBytes, 1), b(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Plain text, so that the ratio lines start at the beginning of their lines.
    korvel_bench::RatioReporter recorder(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    auto& t = recorder.times;
    std::cout << std::fixed;
    recorder.print_ratio("alpha_blend_vs_pixman", "BM_AlphaBlend", "BM_PixmanComposite", 3);
    recorder.print_ratio("solid_fill_vs_memset", "BM_SolidFill", "BM_Memset", 3);
    recorder.print_ratio("text_frame_vs_memcpy", "BM_TextFrame", "BM_Memcpy", 3);
    // The count() check keeps operator[] from inserting a zero entry when BM_TextFrame was
    // filtered out. For example, a 50000 ns frame prints 50.0.
    if (t.count("BM_TextFrame")) // adjusted times are in nanoseconds
        std::cout << "RATIO glyph_ns " << std::setprecision(1)
                  << t["BM_TextFrame"] / kGlyphsPerFrame << '\n';
    return 0;
}
