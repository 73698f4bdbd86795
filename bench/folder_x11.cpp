// The CPU that pointer moves over the demonstration's folder cost on a real X server (a private
// Xvfb): 1000 moves sweeping across the tabs against the same 1000 moves across the page below
// them, for this process (getrusage) and for the X server (/proc/<pid>/stat). Each move is made
// with XWarpPointer from a second connection and handled, painted and presented before the
// next. Without Xvfb it says so and measures nothing.
#include "../tests/x11/xvfb_server.h"
#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/native.h"

#include "demo_folder.h"

#include <X11/Xlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

namespace {

long g_moves_lost = 0;
long g_folder_paints = 0;
Handle g_folder = 0;

// Handles everything waiting; then presents what changed.
void drain() {
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == WM_PAINT && m.window == g_folder) ++g_folder_paints;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
    pf::flush_display();
}

// CPU seconds of this process.
double own_cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process, from /proc/<pid>/stat (user and system time, fields 14, 15).
double process_cpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Cost {
    double own = 0, server = 0;
    long paints = 0;
};

// 1000 moves back and forth along the row y (screen), from x0 to x1.
Cost sweep(Display* x, pid_t server, int y, int x0, int x1) {
    const ::Window root = DefaultRootWindow(x);
    const long paints_before = g_folder_paints;
    const double own0 = own_cpu(), server0 = process_cpu(server);
    const int span = x1 - x0;
    for (int i = 0; i < 1000; ++i) {
        // Three pixels a step, turning at the ends; every move goes somewhere new.
        const int t = (i * 3) % (2 * span);
        const int px = x0 + (t < span ? t : 2 * span - t);
        const pf::Point to{px, y + (i & 1)};
        XWarpPointer(x, None, root, 0, 0, 0, 0, to.x, to.y);
        XFlush(x);
        // Until the windowing system has the pointer there, then what the move brought about.
        for (int tries = 0; pf::cursor_pos() != to && tries < 200; ++tries) {
            drain();
            if (pf::cursor_pos() != to) pf::wait_message();
        }
        if (pf::cursor_pos() != to) ++g_moves_lost;
        drain();
    }
    Cost c;
    c.own = own_cpu() - own0;
    c.server = process_cpu(server) - server0;
    c.paints = g_folder_paints - paints_before;
    return c;
}

} // namespace

int main() {
    korvel_test::XvfbServer server;
    if (!server.start()) {
        std::printf("bench_folder_x11: skipped: Xvfb could not start (%s)\n",
                    server.error().c_str());
        return 0;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    Display* x = XOpenDisplay(nullptr);
    pf::SessionOptions options;
    options.backend = pf::BackendKind::X11;
    std::string why;
    if (!x || !pf::initialize(options, &why)) {
        std::printf("bench_folder_x11: skipped: %s\n", x ? why.c_str() : "no display");
        if (x) XCloseDisplay(x);
        return 0;
    }
    {
        const std::string bitmap = korvel_bench::write_disc("korvel_bench_x11_exit.bmp", 0xB03A2E);
        const std::string hover = korvel_bench::write_disc("korvel_bench_x11_exit2.bmp", 0xE46958);
        auto window = std::make_shared<TWindow>();
        window->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    "TFolderex - Testing -");
        if (!pf::is_visible(window->hWnd)) pf::show_window(window->hWnd, SW_SHOWNORMAL);
        auto folder = std::make_shared<TFolderEx>();
        ValueList prompts{"Opction 1", "Option 2", "Option 3", "Option 4", "Option 5", "Option 6"};
        folder->New(3, 3, std::nullopt, std::nullopt, window,
                    Value(ValueList{Value(ValueList(6, Value(bitmap)))}), true, false,
                    Value(prompts), std::nullopt, {}, std::nullopt, {}, {}, {},
                    Value(ValueList(8, Value(1))), true, std::nullopt, std::nullopt, {}, false,
                    "TOP", [](TFolderEx& f, int n, int) { f.HideTab(n); });
        for (int i = 1; i <= 6; ++i)
            folder->SetBrightBmp(Value(hover), i);
        window->ReSize();
        g_folder = folder->hWnd;
        // A safety net: a lost event cannot leave the loop waiting forever.
        pf::set_timer(0, 0, 100);
        for (int i = 0; i < 50; ++i) {
            drain();
            usleep(10000);
        }
        const pf::Rect r = pf::window_rect(folder->hWnd);
        const auto& pos = folder->oGeometry.aPos;
        const auto& sizes = folder->oGeometry.aSizes;
        const int x0 = r.left + pos.front().x, x1 = r.left + pos.back().x + sizes.back();
        const int tabs_y = r.top + pos.front().y + folder->nFolderHeight / 2;
        const int page_y = r.top + pos.front().y + folder->nFolderHeight + 60;
        sweep(x, server.pid(), tabs_y, x0, x1); // warm-up: caches, first glyphs
        // The server's times come in clock ticks: five runs of each, taken in turn, are added.
        Cost tabs, page;
        for (int run = 0; run < 5; ++run) {
            const Cost t = sweep(x, server.pid(), tabs_y, x0, x1);
            const Cost p = sweep(x, server.pid(), page_y, x0, x1);
            tabs = {tabs.own + t.own / 5, tabs.server + t.server / 5, tabs.paints + t.paints};
            page = {page.own + p.own / 5, page.server + p.server / 5, page.paints + p.paints};
        }
        tabs.paints /= 5;
        page.paints /= 5;
        std::printf("1000 moves over the tabs: %.1f ms CPU here, %.1f ms in the X server, %ld "
                    "paints of the folder; over the page: %.1f ms here, %.1f ms in the server, "
                    "%ld paints (each the mean of five runs)\n",
                    tabs.own * 1e3, tabs.server * 1e3, tabs.paints, page.own * 1e3,
                    page.server * 1e3, page.paints);
        if (page.own > 0)
            std::printf("RATIO x11_1000_moves_over_tabs_vs_over_page_cpu %.2f\n",
                        tabs.own / page.own);
        if (page.server > 0)
            std::printf("RATIO x11_1000_moves_over_tabs_vs_over_page_server_cpu %.2f\n",
                        tabs.server / page.server);
        std::printf("RATIO x11_1000_moves_over_tabs_folder_paints %ld\n", tabs.paints);
        if (g_moves_lost) std::printf("(%ld moves were not seen in time)\n", g_moves_lost);
        pf::destroy_window(window->hWnd);
        drain();
    }
    pf::shutdown();
    XCloseDisplay(x);
    server.stop();
    return 0;
}
