// The extended folder's costs, each against a memcpy of the same frame in the same run: a full
// paint of a six-tab folder at the demonstration's size and at 1920x1080; a pointer move over
// the tabs until the repainted frame is presented; 100 queued moves (how many paints they
// make); and start-up to the first presented frame of the demonstration's window.
#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include "bench_util.h"
#include "demo_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

using korvel_bench::frame_copy_ns;
using korvel_bench::ns_per_call;

namespace {

// The paths of the two disc files, written by start(). make_demo passes them to every folder.
std::string g_bitmap, g_hover;

// Only the first call does anything, because the flag is set before the work. The 2048 x 1200
// screen leaves room for the 1920 x 1080 window.
void start() {
    static bool started = false;
    if (started) return;
    started = true;
    korvel_bench::start_headless_once({2048, 1200});
    // Writes the close bitmap and its hover picture as two discs in different colours.
    g_bitmap = korvel_bench::write_disc("korvel_bench_exit.bmp", 0xB03A2E);
    g_hover = korvel_bench::write_disc("korvel_bench_exit2.bmp", 0xE46958);
}

// Counts the WM_PAINT messages that reach `counted`. With the default of 0, nothing is counted.
int pump(Handle counted = 0) {
    return korvel_bench::pump_counting(counted);
}

using Demo = korvel_bench::DemoFolder;

// The demonstration's window and folder; with a size, a borderless window of that size instead.
Demo make_demo(int width = 0, int height = 0) {
    // Relies on start() having already filled g_bitmap and g_hover.
    return korvel_bench::make_demo_folder(g_bitmap, g_hover, width, height);
}

void end_demo(Demo& d) {
    pf::destroy_window(d.window->hWnd);
    // The pump handles the messages the destroyed window leaves, so they cannot fall into the next
    // measurement. Clearing `d` then releases the window and folder objects.
    pump();
    d = {};
}

// Invalidates the whole folder with erasing and updates it at once, without pumping, so only the
// folder's paint is timed.
void full_paint(const Demo& d) {
    pf::invalidate_rect(d.folder->hWnd, nullptr, true);
    pf::update_window(d.folder->hWnd);
}

// Two points over the demonstration's tabs (tab 2's text and tab 3's bitmap), on the screen.
struct Points {
    pf::Point a, b;
};
// Tab 2 is index 1 and tab 3 is index 2. Both points lie 12 pixels below the tab's top. Point a is
// 20 pixels inside tab 2's left edge and point b is 10 pixels inside tab 3's right edge. For
// example, r.left 100 and pos[1].x 80 give a.x 200.
Points hover_points(const Demo& d) {
    const pf::Rect r = pf::window_rect(d.folder->hWnd);
    const auto& pos = d.folder->oGeometry.aPos;
    const auto& sizes = d.folder->oGeometry.aSizes;
    const int row_y = r.top + pos[1].y + 12;
    return {{r.left + pos[1].x + 20, row_y}, {r.left + pos[2].x + sizes[2] - 10, row_y}};
}

void BM_FolderPaintDemoSize(benchmark::State& state) {
    start();
    Demo d = make_demo(545, 289);
    for (auto _ : state)
        full_paint(d);
    end_demo(d);
}
BENCHMARK(BM_FolderPaintDemoSize);

void BM_FolderPaint1920x1080(benchmark::State& state) {
    start();
    Demo d = make_demo(1920, 1080);
    for (auto _ : state)
        full_paint(d);
    end_demo(d);
}
BENCHMARK(BM_FolderPaint1920x1080);

void BM_PointerMoveToFrame(benchmark::State& state) {
    start();
    Demo d = make_demo();
    const Points p = hover_points(d);
    bool flip = false;
    for (auto _ : state) {
        // `flip` alternates the target, so each move crosses from one tab to the other and the
        // hover has something to redraw.
        pf::inject_pointer_move((flip = !flip) ? p.a : p.b);
        pump();
    }
    end_demo(d);
}
BENCHMARK(BM_PointerMoveToFrame);

void BM_StartupToFirstFrame(benchmark::State& state) {
    start();
    for (auto _ : state) {
        // Each iteration builds the demonstration's window and folder, pumps until it is
        // presented, and then tears it down.
        Demo d = make_demo();
        end_demo(d);
    }
}
BENCHMARK(BM_StartupToFirstFrame);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The benchmark runs are done. The costs are measured again here with ns_per_call so that each
    // one can be divided by a memcpy of its own frame.
    start();

    Demo small = make_demo(545, 289);
    // Read after make_demo has laid out the window, so this is the folder's final size, not the
    // requested window size.
    const pf::Size small_size = [&] {
        const pf::Rect r = pf::window_rect(small.folder->hWnd);
        return pf::Size{r.width(), r.height()};
    }();
    const double paint_small = ns_per_call([&] { full_paint(small); }, 200);
    end_demo(small);
    Demo big = make_demo(1920, 1080);
    const pf::Size big_size = [&] {
        const pf::Rect r = pf::window_rect(big.folder->hWnd);
        return pf::Size{r.width(), r.height()};
    }();
    // Fewer calls than the 200 for the small folder, because each paint of the large one covers
    // far more pixels.
    const double paint_big = ns_per_call([&] { full_paint(big); }, 30);
    end_demo(big);

    Demo demo = make_demo();
    const pf::Rect frame = pf::window_rect(demo.window->hWnd);
    const Points p = hover_points(demo);
    bool flip = false;
    const double move = ns_per_call(
        [&] {
            pf::inject_pointer_move((flip = !flip) ? p.a : p.b);
            pump();
        },
        200);
    // 100 moves queued before the program looks at its input.
    int paints = 0;
    const double burst = ns_per_call(
        [&] {
            for (int i = 0; i < 100; ++i)
                pf::inject_pointer_move((flip = !flip) ? p.a : p.b);
            // `paints` is overwritten each round, so it reports the count from the last round
            // only.
            paints = pump(demo.folder->hWnd);
        },
        20);
    end_demo(demo);

    const double startup = ns_per_call(
        [] {
            Demo d = make_demo();
            end_demo(d);
        },
        20);

    const double copy_small = frame_copy_ns(545, 289);
    const double copy_big = frame_copy_ns(1920, 1080);
    // A copy of the demonstration window's own frame, used for the move, burst and start-up
    // ratios, which all paint that window.
    const double copy_frame = frame_copy_ns(frame.width(), frame.height());
    std::printf("memcpy 545x289: %.0f ns, 1920x1080: %.0f ns, demo window %dx%d: %.0f ns\n",
                copy_small, copy_big, frame.width(), frame.height(), copy_frame);
    std::printf("folder paint 545x289: %.0f ns, 1920x1080: %.0f ns (folders of %dx%d and %dx%d)\n",
                paint_small, paint_big, small_size.width, small_size.height, big_size.width,
                big_size.height);
    std::printf("pointer move to frame: %.0f ns; 100 queued moves: %.0f ns in %d paint(s); "
                "start-up to first frame: "
                "%.0f ns\n",
                move, burst, paints, startup);
    std::printf("RATIO folder_paint_545x289_vs_frame_copy %.2f\n", paint_small / copy_small);
    std::printf("RATIO folder_paint_1920x1080_vs_frame_copy %.2f\n", paint_big / copy_big);
    std::printf("RATIO folder_pointer_move_to_frame_vs_frame_copy %.2f\n", move / copy_frame);
    std::printf("RATIO folder_100_queued_moves_vs_frame_copy %.2f\n", burst / copy_frame);
    // Prints the paint count itself rather than a ratio.
    std::printf("RATIO folder_100_queued_moves_paints %d\n", paints);
    std::printf("RATIO folder_startup_to_first_frame_vs_frame_copy %.2f\n", startup / copy_frame);
    benchmark::Shutdown();
    return 0;
}
