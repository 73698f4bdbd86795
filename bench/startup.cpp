// Start-up: the time from starting a process to its first presented frame of the demonstration's
// window (a main window holding a six-tab folder with close bitmaps), headless and on a private
// Xvfb, against the same program started to do nothing but return from main. Each run is a new
// process of this program; the first runs pay the cold caches, the benchmark's mean is warm.
#include "../tests/x11/xvfb_server.h"
#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/automation.h"

#include "bench_util.h"
#include "demo_folder.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

namespace {

std::uint64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

// Whether the X server shows the window's own pixels along its tab strip: the frame has reached
// the screen (the server is asked over a connection of its own).
bool shown_on_x(Display* x, Handle h) {
    const gfx::Surface own = pf::snapshot_window(h);
    const pf::Rect outer = pf::window_rect(h);
    for (int i = 0; i < 8; ++i) {
        const pf::Point p = pf::client_to_screen(h, {10 + i * 64, 12});
        XImage* image = XGetImage(x, DefaultRootWindow(x), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long shown = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        if (shown != (own.pixel(p.x - outer.left, p.y - outer.top) & 0xFFFFFF)) return false;
    }
    return true;
}

// The child that draws: the demonstration's window. Headless, its frame has been presented when
// the loop first goes idle; on X11 once the server shows it. The moment goes to standard output.
int first_frame_child(const char* bitmap, const char* hover) {
    return KorvelStart(0, nullptr, [&](const std::vector<std::string>&) {
        if (!KvOpenDisplay(KvDisplay::Auto)) std::_Exit(3);
        Display* x = KvIsHeadless() ? nullptr : XOpenDisplay(nullptr);
        if (x) pf::set_timer(0, 0, 2); // wakes the waiting loop to look again
        KvSetIdleHandler([x] {
            pf::flush_display();
            const Handle h = GETWNDAPP();
            if (x && (!h || !shown_on_x(x, h))) return false;
            std::printf("%llu\n", static_cast<unsigned long long>(monotonic_ns()));
            std::fflush(stdout);
            std::_Exit(0);
            return false;
        });
        auto window = std::make_shared<TWindow>();
        window->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    "TFolderex - Testing -");
        auto folder = std::make_shared<TFolderEx>();
        ValueList prompts{"Opction 1", "Option 2", "Option 3", "Option 4", "Option 5", "Option 6"};
        folder->New(3, 3, std::nullopt, std::nullopt, window,
                    Value(ValueList{Value(ValueList(6, Value(std::string(bitmap))))}), true, false,
                    Value(prompts), std::nullopt, {}, std::nullopt, {}, {}, {},
                    Value(ValueList(8, Value(1))), true, std::nullopt, std::nullopt, {}, false,
                    "TOP", [](TFolderEx& f, int n, int) { f.HideTab(n); });
        for (int i = 1; i <= 6; ++i)
            folder->SetBrightBmp(Value(std::string(hover)), i);
        window->Activate(std::nullopt);
    });
}

struct Paths {
    std::string self, bitmap, hover;
};
Paths& paths() {
    static Paths p;
    return p;
}

// Starts this program with `mode`; answers the nanoseconds from the start to the child's first
// frame (its printed moment) or, for the empty child, to its end. Nothing when the child failed.
std::optional<double> run_child(const char* mode, const std::vector<std::string>& env_extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("KORVEL_BACKEND=", 0) == 0) continue;
        env.push_back(v);
    }
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const Paths& p = paths();
    std::vector<char*> argv{const_cast<char*>(p.self.c_str()), const_cast<char*>(mode),
                            const_cast<char*>(p.bitmap.c_str()), const_cast<char*>(p.hover.c_str()),
                            nullptr};
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::uint64_t start = monotonic_ns();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, p.self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buf[64];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::uint64_t end = monotonic_ns();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    if (std::strcmp(mode, "--empty-child") == 0) return static_cast<double>(end - start);
    const std::uint64_t frame = std::strtoull(text.c_str(), nullptr, 10);
    if (frame < start) return std::nullopt;
    return static_cast<double>(frame - start);
}

korvel_test::XvfbServer& xvfb() {
    static korvel_test::XvfbServer server;
    return server;
}

void measure(benchmark::State& state, const char* mode, const std::vector<std::string>& env) {
    for (auto _ : state) {
        const std::optional<double> ns = run_child(mode, env);
        if (!ns) {
            state.SkipWithError("the child program failed");
            return;
        }
        state.SetIterationTime(*ns / 1e9);
    }
}

void BM_EmptyProcess(benchmark::State& state) {
    measure(state, "--empty-child", {});
}
BENCHMARK(BM_EmptyProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstFrameHeadless(benchmark::State& state) {
    measure(state, "--frame-child", {"KORVEL_BACKEND=headless"});
}
BENCHMARK(BM_FirstFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstFrameX11(benchmark::State& state) {
    if (!xvfb().running()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    measure(state, "--frame-child", {"KORVEL_BACKEND=x11", "DISPLAY=" + xvfb().display()});
}
BENCHMARK(BM_FirstFrameX11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--empty-child") == 0) return 0;
    if (argc >= 4 && std::strcmp(argv[1], "--frame-child") == 0)
        return first_frame_child(argv[2], argv[3]);

    paths().self = std::filesystem::read_symlink("/proc/self/exe").string();
    paths().bitmap = korvel_bench::write_disc("korvel_startup_exit.bmp", 0xB03A2E);
    paths().hover = korvel_bench::write_disc("korvel_startup_exit2.bmp", 0xE46958);
    // The cold start: the first run of each kind, before the benchmarks warm everything.
    const std::optional<double> cold_empty = run_child("--empty-child", {});
    const std::optional<double> cold_frame =
        run_child("--frame-child", {"KORVEL_BACKEND=headless"});
    if (cold_empty && cold_frame)
        std::printf("cold: empty process %.2f ms, first frame headless %.2f ms\n",
                    *cold_empty / 1e6, *cold_frame / 1e6);
    if (!xvfb().start("1024x768x24"))
        std::printf("start-up on X11 not measured: %s\n", xvfb().error().c_str());

    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("startup_first_frame_headless_vs_empty_process",
                         "BM_FirstFrameHeadless/manual_time", "BM_EmptyProcess/manual_time");
    reporter.print_ratio("startup_first_frame_x11_vs_empty_process", "BM_FirstFrameX11/manual_time",
                         "BM_EmptyProcess/manual_time");
    benchmark::Shutdown();
    xvfb().stop();
    return 0;
}
