// The picture control's repaint of a picture with alpha drawn far larger than the control (40 x 40
// pixels zoomed 100 times to 4000 x 4000, scrolled into its middle, in a 150 x 200 control),
// blended, against the same repaint with alpha drawing switched off, which draws the picture
// opaque at the same size. Blending should cost about what the control shows, not what the
// whole picture would cover.
#include "classes/bitmap.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/scroll_bar.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// A bitmap of varied colours, premultiplied alpha in the fourth byte.
Handle picture(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>((x * 5 + y * 3) & 0xFF);
            const std::uint32_t c = static_cast<std::uint32_t>((x * 7) ^ (y * 13)) & 0xFF;
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(x)] = a << 24 | (c * a / 255) << 16 | (a / 2);
        }
    const Handle b = pf::create_bitmap(w, h, 1, 32, nullptr);
    pf::set_bitmap_pixels(b, px);
    return b;
}

struct Scene {
    std::shared_ptr<TWindow> parent;
    std::shared_ptr<TBitmap> control;
};

Scene& scene() {
    static Scene s = [] {
        korvel_bench::start_headless_once();
        Scene n;
        n.parent = std::make_shared<TWindow>();
        n.parent->New(0, 0, 299, 399, "bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr,
                      nullptr, nullptr, nullptr, std::nullopt, std::nullopt, 0, NRGB(255, 255, 255),
                      nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      true);
        n.control = std::make_shared<TBitmap>();
        n.control->New(10, 10, 150, 200, std::nullopt, std::nullopt, true, n.parent, {}, {}, true,
                       false, nullptr, false, {}, true);
        // The control owns the picture from here on.
        n.control->hBitmap = picture(40, 40);
        n.control->HasAlpha();
        n.control->Zoom(100);
        n.control->VScroll(pf::scroll_wparam(4, 1900), 0);
        n.control->HScroll(pf::scroll_wparam(4, 1900), 0);
        return n;
    }();
    return s;
}

void repaint(bool lAlpha) {
    Scene& s = scene();
    SETALPHA(lAlpha);
    pf::invalidate_rect(s.control->hWnd, nullptr, false);
    pf::update_window(s.control->hWnd);
}

void blended_4000x4000(benchmark::State& state) {
    scene();
    for (auto _ : state)
        repaint(true);
}

void opaque_4000x4000(benchmark::State& state) {
    scene();
    for (auto _ : state)
        repaint(false);
}

BENCHMARK(blended_4000x4000);
BENCHMARK(opaque_4000x4000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("bitmap_control_blended_4000x4000_vs_opaque", "blended_4000x4000",
                         "opaque_4000x4000");
    benchmark::Shutdown();
    return 0;
}
