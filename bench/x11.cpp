// From a pointer move injected into the X server to the repainted pixels of a captioned window
// with an 800x600 client area on the screen, against one full-frame XPutImage of the same X
// window measured in the same run. The X window leaves out the frame and caption, so every
// present goes through the offset from the backing surface to the X window.
// Also: presenting the whole X window's pixels through the backend (shared memory when the
// server offers it, KORVEL_X11_SHM=0 for plain requests) against that same full-frame XPutImage.
// Runs under a private Xvfb; without one it says so and measures nothing.
#include "../tests/x11/xvfb_server.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "platform/x11/x11_backend.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korvel::platform;

namespace {

constexpr int width = 800;
constexpr int height = 600;

struct Setup {
    korvel_test::XvfbServer server;
    Display* x = nullptr; // the user's side: moves the pointer, puts the reference frame
    Handle window = 0;
    unsigned long xid = 0;
    Point x_origin{0, 0}; // the X window's corner in the window's backing surface
    Size x_size{0, 0};
    bool full_repaint = false;
    long paints = 0;
    Point hover{0, 0};
    Handle background = 0;
    Handle highlight = 0;
};

Setup& setup() {
    static Setup s;
    return s;
}

// The tab-sized highlight that follows the pointer.
Rect hover_rect(Point p) {
    return {p.x - 60, p.y - 16, p.x + 60, p.y + 16};
}

LResult hover_proc(Handle w, Msg m, WParam wp, LParam lp) {
    Setup& s = setup();
    switch (m) {
    case msg::mouse_move: {
        const Point p{static_cast<std::int16_t>(lo_word(static_cast<std::uint64_t>(lp))),
                      static_cast<std::int16_t>(hi_word(static_cast<std::uint64_t>(lp)))};
        if (s.full_repaint) {
            invalidate_rect(w, nullptr, false);
        } else {
            const Rect before = hover_rect(s.hover), after = hover_rect(p);
            invalidate_rect(w, &before, false);
            invalidate_rect(w, &after, false);
        }
        s.hover = p;
        return 0;
    }
    case msg::paint: {
        PaintInfo info;
        if (Handle dc = begin_paint(w, &info)) {
            fill_rect(dc, {0, 0, width, height}, s.background);
            fill_rect(dc, hover_rect(s.hover), s.highlight);
        }
        end_paint(w, info);
        ++s.paints;
        return 0;
    }
    default:
        return def_window_proc(w, m, wp, lp);
    }
}

void run_loop_until_painted(long before) {
    Setup& s = setup();
    while (s.paints == before) {
        Message m;
        if (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
            dispatch_message(m);
            continue;
        }
        wait_message();
    }
}

void move_to_present(benchmark::State& state, bool full) {
    Setup& s = setup();
    s.full_repaint = full;
    const ::Window root = DefaultRootWindow(s.x);
    int i = 0;
    for (auto _ : state) {
        // Every move goes somewhere else, so each one makes an event.
        ++i;
        const Point to{200 + (i % 2) * 300, 150 + (i % 3) * 120};
        const long before = s.paints;
        XWarpPointer(s.x, None, root, 0, 0, 0, 0, to.x, to.y);
        XFlush(s.x);
        run_loop_until_painted(before);
        flush_display(); // what the loop does when it runs dry: present, and wait for the server
    }
}

void move_to_present_hover(benchmark::State& state) {
    move_to_present(state, false);
}
void move_to_present_full(benchmark::State& state) {
    move_to_present(state, true);
}

void full_frame_put(benchmark::State& state) {
    Setup& s = setup();
    gfx::Surface frame = snapshot_window(s.window);
    const int screen = DefaultScreen(s.x);
    XImage* image = XCreateImage(s.x, DefaultVisual(s.x, screen),
                                 static_cast<unsigned>(DefaultDepth(s.x, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(frame.data()), frame.width(),
                                 frame.height(), 32, frame.stride());
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    GC gc = XCreateGC(s.x, s.xid, 0, nullptr);
    for (auto _ : state) {
        XPutImage(s.x, s.xid, gc, image, s.x_origin.x, s.x_origin.y, 0, 0,
                  static_cast<unsigned>(s.x_size.width), static_cast<unsigned>(s.x_size.height));
        XSync(s.x, False);
    }
    XFreeGC(s.x, gc);
    image->data = nullptr;
    XDestroyImage(image);
}

// The backend's present of every pixel the X window shows, until the server has them.
void full_window_present(benchmark::State& state) {
    Setup& s = setup();
    if (!x11::present_whole_window(s.window)) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state)
        x11::present_whole_window(s.window);
}

BENCHMARK(full_window_present)->UseRealTime()->MinTime(0.5);
BENCHMARK(move_to_present_hover)->UseRealTime()->MinTime(0.5);
BENCHMARK(move_to_present_full)->UseRealTime()->MinTime(0.5);
BENCHMARK(full_frame_put)->UseRealTime()->MinTime(0.5);

bool start(std::string* why) {
    Setup& s = setup();
    if (!s.server.start()) {
        *why = "Xvfb could not start (" + s.server.error() + ")";
        return false;
    }
    setenv("DISPLAY", s.server.display().c_str(), 1);
    s.x = XOpenDisplay(nullptr);
    if (!s.x) {
        *why = "cannot open the Xvfb display";
        return false;
    }
    SessionOptions options;
    options.backend = BackendKind::X11;
    if (!initialize(options, why)) return false;
    WindowClassInfo c;
    c.name = "BenchHover";
    c.proc = register_window_proc(&hover_proc);
    register_class(c);
    s.background = create_solid_brush(rgb(236, 233, 216));
    s.highlight = create_solid_brush(rgb(49, 106, 197));
    CreateWindowArgs a;
    a.class_name = "BenchHover";
    a.title = "Hover";
    a.style = style::overlapped_window | style::visible;
    a.x = 100;
    a.y = 60;
    a.width = width + 8;    // the sizing frame, 4 pixels on each side
    a.height = height + 26; // the frame and the 18-pixel caption
    s.window = create_window(a);
    s.xid = x11::native_window(s.window);
    if (!s.xid) {
        *why = "the window has no X window";
        return false;
    }
    // A safety net: a lost event cannot leave the loop waiting forever.
    set_timer(0, 0, 1000);
    // On the screen and painted once before anything is measured.
    XWindowAttributes attributes{};
    for (int tries = 0; tries < 200; ++tries) {
        Message m;
        while (peek_message(&m, 0, 0, 0, PeekMode::Remove))
            dispatch_message(m);
        if (XGetWindowAttributes(s.x, s.xid, &attributes) && attributes.map_state == IsViewable &&
            s.paints > 0)
            break;
        wait_message();
    }
    flush_display();
    // No window manager: the X window sits on the root window at the content rectangle.
    const Rect outer = window_rect(s.window);
    s.x_origin = {attributes.x - outer.left, attributes.y - outer.top};
    s.x_size = {attributes.width, attributes.height};
    if (client_rect(s.window) != Rect{0, 0, width, height}) {
        *why = "the window did not get an 800x600 client area";
        return false;
    }
    return true;
}

void stop() {
    Setup& s = setup();
    if (initialized()) shutdown();
    if (s.x) XCloseDisplay(s.x);
    s.x = nullptr;
    s.server.stop();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string why;
    if (!start(&why)) {
        std::printf("bench_x11: skipped: %s\n", why.c_str());
        stop();
        return 0;
    }
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("x11_pointer_move_to_hover_presented_vs_full_frame_put",
                         "move_to_present_hover/min_time:0.500/real_time",
                         "full_frame_put/min_time:0.500/real_time");
    reporter.print_ratio("x11_pointer_move_to_full_repaint_presented_vs_full_frame_put",
                         "move_to_present_full/min_time:0.500/real_time",
                         "full_frame_put/min_time:0.500/real_time");
    reporter.print_ratio(x11::presents_through_shm() ? "x11_full_window_present_shm_vs_plain_put"
                                                     : "x11_full_window_present_plain_vs_plain_put",
                         "full_window_present/min_time:0.500/real_time",
                         "full_frame_put/min_time:0.500/real_time");
    stop();
    benchmark::Shutdown();
    return 0;
}
