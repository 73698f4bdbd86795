// Pointer moves over the demonstration's folder (headless), each against a full repaint of the
// folder in the same run: a move that changes neither the tab nor the bitmap under the pointer
// (paints per move, aim none), and a move from one tab to the next, painted as the folder does
// it against the same move followed by a full repaint of the folder, with the rectangles such a
// move sends the display per paint. The demonstration's window
// holds its six tabs in two rows; a wider window holds them in one.
#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/native.h"

#include "bench_util.h"
#include "demo_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

using korvel_bench::ns_per_call;

namespace {

using Demo = korvel_bench::DemoFolder;

Demo* g_demo = nullptr;

// Handles everything waiting and presents; answers how many paints reached the folder.
int pump() {
    return korvel_bench::pump_counting(g_demo ? g_demo->folder->hWnd : 0);
}

// The demonstration's main window and six-tab folder; with a width, a borderless window of that
// width instead.
Demo make_demo(int width = 0) {
    const std::string bitmap = korvel_bench::write_disc("korvel_bench_hover_exit.bmp", 0xB03A2E);
    const std::string hover = korvel_bench::write_disc("korvel_bench_hover_exit2.bmp", 0xE46958);
    return korvel_bench::make_demo_folder(bitmap, hover, width, 300);
}

// A point on tab n's text, a little to the left or right, on the screen.
pf::Point on_tab(const Demo& d, int n, int dx) {
    const TabPos p = d.folder->oGeometry.aPos[static_cast<std::size_t>(n - 1)];
    return pf::client_to_screen(d.folder->hWnd, {p.x + 12 + dx, p.y + 12});
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pf::SessionOptions o;
    o.backend = pf::BackendKind::Headless;
    if (!pf::initialize(o)) {
        std::printf("bench_folder_hover: the headless session did not start\n");
        return 1;
    }
    const auto run = [](int width, const char* label) {
        Demo demo = make_demo(width);
        g_demo = &demo;
        // Within tab 2, away from its bitmap: the hover state stays as it is.
        bool flip = false;
        long same_paints = 0, same_moves = 0;
        const auto same_move = [&] {
            pf::inject_pointer_move(on_tab(demo, 2, (flip = !flip) ? 0 : 3));
            same_paints += pump();
            ++same_moves;
        };
        // From tab 2 to tab 3 and back: two tabs change their look each time. Each run of these
        // starts on tab 2 and, an even number of moves long, ends there.
        long change_paints = 0, change_moves = 0, change_rects = 0;
        bool to_three = false;
        // The rectangles the display is sent for them (an X server is sent exactly these).
        bool counting_rects = false;
        pf::set_present_observer([&](Handle, const std::vector<pf::Rect>& rects) {
            if (counting_rects) change_rects += static_cast<long>(rects.size());
        });
        const auto change_move = [&] {
            pf::inject_pointer_move(on_tab(demo, (to_three = !to_three) ? 3 : 2, 0));
            counting_rects = true;
            change_paints += pump();
            counting_rects = false;
            ++change_moves;
        };
        // The same moves, each followed by a full repaint of the folder.
        const auto change_move_full = [&] {
            pf::inject_pointer_move(on_tab(demo, (to_three = !to_three) ? 3 : 2, 0));
            pf::invalidate_rect(demo.folder->hWnd, nullptr, true);
            pump();
        };
        // Short rounds taken in turn, the best of each kept, so that a busy machine weighs on
        // all of them alike.
        double same = 1e300, change = 1e300, change_full = 1e300;
        for (int round = 0; round < 25; ++round) {
            pf::inject_pointer_move(on_tab(demo, 2, 0)); // where every run of moves starts
            pump();
            same = std::min(same, ns_per_call(same_move, 40));
            change = std::min(change, ns_per_call(change_move, 20));
            change_full = std::min(change_full, ns_per_call(change_move_full, 20));
        }
        std::printf("%s (%zu row(s)): a move keeping the hover state %.0f ns, %ld paint(s) in %ld "
                    "moves; a move to the next tab %.0f ns (%.2f paints a move), the same with a "
                    "full repaint %.0f ns\n",
                    label, demo.folder->oGeometry.aOrder.size(), same, same_paints, same_moves,
                    change, static_cast<double>(change_paints) / static_cast<double>(change_moves),
                    change_full);
        pf::set_present_observer({});
        std::printf("RATIO %s_hover_change_rectangles_sent_per_paint %.2f\n", label,
                    static_cast<double>(change_rects) / static_cast<double>(change_paints));
        std::printf("RATIO %s_same_hover_move_paints_per_move %.3f\n", label,
                    static_cast<double>(same_paints) / static_cast<double>(same_moves));
        std::printf("RATIO %s_same_hover_move_vs_move_with_full_repaint %.3f\n", label,
                    same / change_full);
        std::printf("RATIO %s_hover_change_move_vs_move_with_full_repaint %.3f\n", label,
                    change / change_full);
        g_demo = nullptr;
        pf::destroy_window(demo.window->hWnd);
        pump();
    };
    run(0, "folder_demo");
    run(900, "folder_one_row");
    benchmark::Shutdown();
    pf::shutdown();
    return 0;
}
