// Text layout costs, as ratios in one run:
//   ascii_draw_vs_plain_loop     1000 short ASCII labels drawn / the same drawn by a plain loop of
//                                per-character glyphs and advances (the layout's floor)
//   ascii_measure_vs_plain_sum   the same labels measured / a plain sum of per-character advances
//   ascii_draw_vs_shaped         labels drawn with the simple layout / every label shaped
//   cyrillic_vs_ascii_draw       labels of Cyrillic letters / ASCII labels of the same length
//   fallback_vs_shaped_measure   labels of CJK characters from the fallback face (the lookups
//                                kept from the first time) measured / ASCII labels shaped with
//                                the font's own face measured: the lookup's cost after the first
#include "bench_util.h"

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"
#include "platform/gfx/utf8.h"

#include <iostream>

namespace {

using namespace korvel::platform;
using namespace korvel::platform::gfx;

// Each batch draws or measures this many labels. They are placed in 8 columns 80 px apart and rows
// 16 px apart that wrap after 30 rows, so every label lands inside the 640x480 surface: label 9
// goes to (80, 16), and label 240 wraps back to (0, 0).
constexpr int kLabels = 1000;

std::shared_ptr<Font> label_font() {
    // The font is made on the first call and then shared by every benchmark, so all ratios compare
    // work on the same font object.
    static const std::shared_ptr<Font> font = [] {
        LogicalFont lf;
        lf.face_name = "Ms Sans Serif";
        lf.height = -12;
        return Font::create(lf);
    }();
    return font;
}

// Short labels of 8 letters from `alphabet` (UTF-8 letters, one per entry).
std::vector<std::string> labels(const std::vector<std::string>& alphabet) {
    // The alphabet must not be empty, because the index is taken modulo its size. With the 52
    // ASCII letters, label 0 takes indices 0, 3, …, 21 ("adgjmpsv"), and label 1 takes 7, 10, …,
    // 28 ("hknqtwzC").
    std::vector<std::string> out;
    for (int i = 0; i < kLabels; ++i) {
        std::string s;
        for (int k = 0; k < 8; ++k)
            s += alphabet[static_cast<std::size_t>(i * 7 + k * 3) % alphabet.size()];
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> ascii_letters() {
    std::vector<std::string> a;
    for (char c = 'a'; c <= 'z'; ++c)
        a.emplace_back(1, c);
    for (char c = 'A'; c <= 'Z'; ++c)
        a.emplace_back(1, c);
    return a;
}

// Consecutive code points, each encoded as UTF-8. The Cyrillic letters from U+0430 take two bytes
// each and the CJK ones from U+65E5 take three, so an 8-letter label is 16 or 24 bytes against 8
// for ASCII.
std::vector<std::string> letters_from(char32_t first, int count) {
    std::vector<std::string> a;
    for (int i = 0; i < count; ++i) {
        std::string s;
        append_utf8(s, first + static_cast<char32_t>(i));
        a.push_back(std::move(s));
    }
    return a;
}

// A transparent background means text_out only blends glyph coverage. That matches the plain loop,
// which fills no background either.
TextStyle style() {
    TextStyle s;
    s.background_mode = BackgroundMode::Transparent;
    return s;
}

void draw_labels(benchmark::State& state, const std::vector<std::string>& text) {
    // The surface is never cleared, so later iterations blend over the ink of earlier ones. The
    // same holds in the plain loop, which keeps the two comparable.
    Surface dst = Surface::create(640, 480, PixelFormat::Bgra32);
    const auto font = label_font();
    for (auto _ : state) {
        for (int i = 0; i < kLabels; ++i)
            text_out(dst, nullptr, *font, style(), {(i % 8) * 80, (i / 8) % 30 * 16},
                     text[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

void BM_AsciiDraw(benchmark::State& state) {
    draw_labels(state, labels(ascii_letters()));
}
BENCHMARK(BM_AsciiDraw);

void BM_AsciiDrawShaped(benchmark::State& state) {
    // Simple layout is switched through the Font class rather than this font. It has to be turned
    // back on afterwards, or every later benchmark would be shaped too.
    Font::set_simple_layout_enabled(false);
    draw_labels(state, labels(ascii_letters()));
    Font::set_simple_layout_enabled(true);
}
BENCHMARK(BM_AsciiDrawShaped);

void BM_CyrillicDraw(benchmark::State& state) {
    draw_labels(state, labels(letters_from(U'\u0430', 32)));
}
BENCHMARK(BM_CyrillicDraw);

// The floor of drawing: each byte's cached glyph blended at its advance, nothing else.
void BM_AsciiPlainLoop(benchmark::State& state) {
    Surface dst = Surface::create(640, 480, PixelFormat::Bgra32);
    const auto font = label_font();
    const std::vector<std::string> text = labels(ascii_letters());
    // The label's y is its top, and the baseline sits one ascent below it. Each glyph row is
    // placed relative to the baseline using the glyph's top.
    const int ascent = font->metrics().ascent;
    for (auto _ : state) {
        for (int i = 0; i < kLabels; ++i) {
            int pen = (i % 8) * 80;
            const int base = (i / 8) % 30 * 16 + ascent;
            for (char ch : text[static_cast<std::size_t>(i)]) {
                const auto c = static_cast<unsigned char>(ch);
                // A byte with no glyph draws nothing, but the pen still moves by its advance.
                if (const Glyph* g = font->glyph(c)) {
                    for (int y = 0; y < g->height; ++y) {
                        const int py = base - g->top + y;
                        if (py < 0 || py >= dst.height()) continue;
                        std::uint32_t* row = dst.row(py);
                        for (int x = 0; x < g->width; ++x) {
                            const int px = pen + g->left + x;
                            const int cov = g->coverage[static_cast<std::size_t>(y * g->width + x)];
                            // Pixels outside the surface or with zero coverage are skipped one at
                            // a time, with no clipping done in advance.
                            if (px < 0 || px >= dst.width() || cov == 0) continue;
                            const std::uint32_t d = row[px];
                            // Only the low byte is read, as a grey level. It is pulled toward
                            // black by cov/255, with rounding, and written to all three colour
                            // bytes with the top byte left zero. For example, v=200 and cov=128
                            // give 200 + (-25600-127)/255 = 100, and v=255 with cov=255 gives 0.
                            const int v = static_cast<int>(d & 0xFF);
                            const int m = v + ((0 - v) * cov + (v > 0 ? -127 : 127)) / 255;
                            row[px] = static_cast<std::uint32_t>((m << 16) | (m << 8) | m);
                        }
                    }
                }
                pen += font->advance(c);
            }
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AsciiPlainLoop);

void BM_AsciiMeasure(benchmark::State& state) {
    const auto font = label_font();
    const std::vector<std::string> text = labels(ascii_letters());
    // Wrapping the extent in DoNotOptimize keeps the measuring call from being dropped, since
    // nothing else uses its result.
    for (auto _ : state)
        for (const std::string& s : text)
            benchmark::DoNotOptimize(text_extent(*font, s));
}
BENCHMARK(BM_AsciiMeasure);

void BM_AsciiPlainSum(benchmark::State& state) {
    const auto font = label_font();
    const std::vector<std::string> text = labels(ascii_letters());
    for (auto _ : state)
        for (const std::string& s : text) {
            int w = 0;
            // Each byte is one character here, because the labels are ASCII only.
            for (char ch : s)
                w += font->advance(static_cast<unsigned char>(ch));
            benchmark::DoNotOptimize(w);
        }
}
BENCHMARK(BM_AsciiPlainSum);

void BM_FallbackMeasure(benchmark::State& state) {
    const auto font = label_font();
    const std::vector<std::string> text = labels(letters_from(U'\u65E5', 16));
    for (const std::string& s : text) // the fallback lookups happen once, here
        benchmark::DoNotOptimize(text_extent(*font, s));
    for (auto _ : state)
        for (const std::string& s : text)
            benchmark::DoNotOptimize(text_extent(*font, s));
}
BENCHMARK(BM_FallbackMeasure);

void BM_ShapedMeasure(benchmark::State& state) {
    const auto font = label_font();
    const std::vector<std::string> text = labels(ascii_letters());
    // Measuring with shaping forced on gives the denominator of the fallback ratio. Simple layout
    // is restored after the loop.
    Font::set_simple_layout_enabled(false);
    for (auto _ : state)
        for (const std::string& s : text)
            benchmark::DoNotOptimize(text_extent(*font, s));
    Font::set_simple_layout_enabled(true);
}
BENCHMARK(BM_ShapedMeasure);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter recorder(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    // The ratios are computed from results the reporter kept during the run. Each one is the first
    // benchmark's time divided by the second's.
    benchmark::Shutdown();
    recorder.print_ratio("ascii_draw_vs_plain_loop", "BM_AsciiDraw", "BM_AsciiPlainLoop");
    recorder.print_ratio("ascii_measure_vs_plain_sum", "BM_AsciiMeasure", "BM_AsciiPlainSum");
    recorder.print_ratio("ascii_draw_vs_shaped", "BM_AsciiDraw", "BM_AsciiDrawShaped");
    recorder.print_ratio("cyrillic_vs_ascii_draw", "BM_CyrillicDraw", "BM_AsciiDraw");
    recorder.print_ratio("fallback_vs_shaped_measure", "BM_FallbackMeasure", "BM_ShapedMeasure");
    return 0;
}
