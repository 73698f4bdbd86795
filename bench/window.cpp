// Window costs: creating and destroying a window with a child, and a full repaint of an
// 800x600 window through the double buffer, each against a memcpy of the same frame.
#include "classes/window.h"
#include "classes/brush.h"
#include "platform/gdi.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

using korvel_bench::ns_per_call;

namespace {

void start() {
    // Every entry point calls this, so the headless session is in place whichever benchmark, or
    // main's own timing, runs first.
    korvel_bench::start_headless_once();
}

std::shared_ptr<TWindow> make_window(int w, int h) {
    auto win = std::make_shared<TWindow>();
    // The corners are passed as 0, 0, h - 1, w - 1, so make_window(800, 600) asks for 0, 0, 599,
    // 799: the last row and column, not the sizes.
    win->New(0, 0, h - 1, w - 1, "bench", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
             std::nullopt, std::nullopt, 0, NRGB(240, 240, 240), nullptr, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    return win;
}

void create_destroy() {
    auto w = make_window(300, 200);
    auto c = std::make_shared<TWindow>();
    c->New(10, 10, 40, 100, std::nullopt, WS_CHILD | WS_VISIBLE, nullptr, nullptr, nullptr, w,
           std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    // Only the parent's handle is destroyed here. The child was created under w, and both TWindow
    // objects are released when c and w go out of scope.
    pf::destroy_window(w->hWnd);
}

std::shared_ptr<TWindow>& paint_window() {
    // Static, so the window and its paint callback are made on the first call and reused by every
    // later repaint.
    static std::shared_ptr<TWindow> w;
    if (!w) {
        w = make_window(800, 600);
        // A typical paint: the background (drawn by Paint itself) and a few shapes and texts.
        w->bPainted = [](Handle dc, const std::string&, TWindow& self) {
            for (int i = 0; i < 10; ++i) {
                // Each of the ten squares gets its own colour, for example i = 9 gives NRGB(180,
                // 100, 110) at x 650 to 710, and its brush is deleted right after use.
                Handle b = CREATESOLIDBRUSH(NRGB(20 * i, 100, 200 - 10 * i));
                pf::fill_rect(dc, {20 + 70 * i, 20, 80 + 70 * i, 80}, b);
                DELETEOBJECT(b);
                pf::text_out(dc, 20 + 70 * i, 100, "Label");
            }
            (void)self;
        };
    }
    return w;
}

void repaint() {
    const Handle h = paint_window()->hWnd;
    // A null rectangle marks the whole client area and false skips the erase, so update_window has
    // a full 800x600 paint to do on every call.
    pf::invalidate_rect(h, nullptr, false);
    pf::update_window(h);
}

void BM_CreateDestroyWindowWithChild(benchmark::State& state) {
    start();
    for (auto _ : state)
        create_destroy();
}
BENCHMARK(BM_CreateDestroyWindowWithChild);

void BM_Repaint800x600(benchmark::State& state) {
    start();
    for (auto _ : state)
        repaint();
}
BENCHMARK(BM_Repaint800x600);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Called again because a benchmark filter may have run neither benchmark, and the timings
    // below still need a session.
    start();
    const double copy = korvel_bench::frame_copy_ns(800, 600, 200);
    const double create = ns_per_call(create_destroy, 200);
    const double paint = ns_per_call(repaint, 100);
    std::printf(
        "memcpy 800x600: %.0f ns, create+destroy window with child: %.0f ns, repaint: %.0f ns\n",
        copy, create, paint);
    // For example, 400000 ns for create and destroy over 100000 ns for the copy prints 4.00.
    std::printf("RATIO window_create_destroy_vs_frame_copy %.2f\n", create / copy);
    std::printf("RATIO window_repaint_800x600_vs_frame_copy %.2f\n", paint / copy);
    benchmark::Shutdown();
    return 0;
}
