// Menu costs: building and ending the six-item popup the folder demonstration builds on every
// right click, and opening, drawing and closing it, each against a memcpy of the popup's pixels
// (one full repaint of its frame); and how the cost of ending a large menu grows with its size:
// the cost per item of a menu eight times larger against a smaller one (1 when linear).
#include "classes/menu.h"
#include "classes/window.h"
#include "platform/dib.h"
#include "platform/menu.h"
#include "platform/menu_resource.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

using korvel_bench::ns_per_call;

namespace {

void start() {
    korvel_bench::start_headless_once();
}

std::shared_ptr<TMenu> six_tabs() {
    MENUBEGIN(true, false, nullptr, true);
    for (int i = 1; i <= 6; ++i)
        MENUADDITEM("Tab " + std::to_string(i), std::nullopt, i % 2 == 1, std::nullopt,
                    [](TMenuItem&) {});
    return MENUEND();
}

void build_end() {
    six_tabs()->End();
}

std::shared_ptr<TWindow>& owner() {
    static std::shared_ptr<TWindow> w;
    if (!w) {
        w = std::make_shared<TWindow>();
        w->New(0, 0, 399, 599, "bench", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
               std::nullopt, std::nullopt, 0, NRGB(240, 240, 240), nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    }
    return w;
}

// Every time the menu waits for input, the user presses Esc.
void press_escape_when_asked() {
    pf::set_idle_handler([] {
        if (pf::menu_tracking_owner() == 0) return false;
        pf::inject_key(pf::vk::escape, pf::KeyAction::Press);
        pf::inject_key(pf::vk::escape, pf::KeyAction::Release);
        return true;
    });
}

std::shared_ptr<TMenu>& kept_popup() {
    static std::shared_ptr<TMenu> m;
    if (!m) m = six_tabs();
    return m;
}

pf::Size popup_size;

void open_draw_close() {
    kept_popup()->Activate(20, 20, owner(), false);
}

// The size of the popup as it shows: measured once, during one activation.
pf::Size measure_popup() {
    pf::Size size;
    pf::set_idle_handler([&size] {
        if (pf::menu_tracking_owner() == 0) return false;
        for (Handle t : pf::top_level_windows())
            if (pf::class_name_of(t) == "#32768") {
                const pf::Rect r = pf::window_rect(t);
                size = {r.width(), r.height()};
            }
        pf::inject_key(pf::vk::escape, pf::KeyAction::Press);
        pf::inject_key(pf::vk::escape, pf::KeyAction::Release);
        return true;
    });
    kept_popup()->Activate(20, 20, owner(), false);
    press_escape_when_asked();
    return size;
}

void BM_BuildAndEndSixItemPopup(benchmark::State& state) {
    start();
    for (auto _ : state)
        build_end();
}
BENCHMARK(BM_BuildAndEndSixItemPopup);

void BM_OpenDrawCloseSixItemPopup(benchmark::State& state) {
    start();
    press_escape_when_asked();
    for (auto _ : state)
        open_draw_close();
}
BENCHMARK(BM_OpenDrawCloseSixItemPopup);

// A popup of `n` items built by the builder, and a resource of `n` entries, every fourth a
// submenu of one item, read with ReDefine.
std::shared_ptr<TMenu> built_popup(int n) {
    MENUBEGIN(true);
    for (int i = 0; i < n; ++i)
        MENUADDITEM("Item " + std::to_string(i));
    return MENUEND();
}

std::shared_ptr<TMenu> resource_popup(int n) {
    static std::map<int, bool> added;
    const std::string name = "Large" + std::to_string(n);
    if (!added[n]) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += i % 4 == 0 ? "popup \"P\"\nitem \"I\" 7\nend\n" : "item \"Item\" 5\n";
        pf::add_menu_resource(pf::program_instance(), name, text);
        added[n] = true;
    }
    auto m = std::make_shared<TMenu>();
    m->ReDefine(name, true);
    return m;
}

// Nanoseconds per item to end a menu of `n` items (the best of seven: one round is short, so a
// busy machine may stall a few of them).
template <class Make> double end_ns_per_item(Make make, int n) {
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        std::shared_ptr<TMenu> m = make(n);
        const auto t0 = std::chrono::steady_clock::now();
        m->End();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / n);
    }
    return best;
}

// Nanoseconds per item to build a menu of `n` items with the builder (the best of seven).
double build_ns_per_item(int n) {
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        std::shared_ptr<TMenu> m = built_popup(n);
        const auto t1 = std::chrono::steady_clock::now();
        m->End();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / n);
    }
    return best;
}

void BM_EndPopupOf8000Items(benchmark::State& state) {
    start();
    for (auto _ : state) {
        state.PauseTiming();
        auto m = built_popup(8000);
        state.ResumeTiming();
        m->End();
    }
}
BENCHMARK(BM_EndPopupOf8000Items)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    start();
    popup_size = measure_popup();
    const double build = ns_per_call(build_end, 500);
    const double open = ns_per_call(open_draw_close, 100);
    const double copy = korvel_bench::frame_copy_ns(std::max(1, popup_size.width),
                                                    std::max(1, popup_size.height), 2000);
    std::printf("popup %dx%d: memcpy %.0f ns, build+end %.0f ns, open+draw+close %.0f ns\n",
                popup_size.width, popup_size.height, copy, build, open);
    std::printf("RATIO menu_build_end_vs_popup_copy %.2f\n", build / copy);
    std::printf("RATIO menu_open_draw_close_vs_popup_copy %.2f\n", open / copy);
    const double built_small = end_ns_per_item(built_popup, 1000);
    const double built_large = end_ns_per_item(built_popup, 8000);
    const double res_small = end_ns_per_item(resource_popup, 1000);
    const double res_large = end_ns_per_item(resource_popup, 8000);
    std::printf("end per item: built 1000 %.0f ns, 8000 %.0f ns; resource 1000 %.0f ns, 8000 "
                "%.0f ns\n",
                built_small, built_large, res_small, res_large);
    std::printf("RATIO menu_end_per_item_8000_vs_1000 %.2f\n", built_large / built_small);
    std::printf("RATIO menu_resource_end_per_item_8000_vs_1000 %.2f\n", res_large / res_small);
    const double build_small = build_ns_per_item(1000);
    const double build_large = build_ns_per_item(8000);
    std::printf("build per item: 1000 %.0f ns, 8000 %.0f ns\n", build_small, build_large);
    std::printf("RATIO menu_build_per_item_8000_vs_1000 %.2f\n", build_large / build_small);
    kept_popup()->End();
    benchmark::Shutdown();
    return 0;
}
