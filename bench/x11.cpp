// From a pointer move injected into the X server to the repainted pixels of a captioned window
// with an 800x600 client area on the screen, against one full-frame XPutImage of the same X
// window measured in the same run. The X window leaves out the frame and caption, so every
// present goes through the offset from the backing surface to the X window.
// Also: presenting the whole X window's pixels through the backend (shared memory when the
// server offers it, KORVEL_X11_SHM=0 for plain requests) against that same full-frame XPutImage,
// and a key typed with XTest into a one-line edit field among a dozen fields of that window, from
// the key press on the server to the field's new pixels there, against the same XPutImage.
// Runs under a private Xvfb; without one it says so and measures nothing.
#include "../tests/x11/xvfb_server.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "platform/x11/x11_backend.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
    Handle field = 0; // the one-line field typed into, made by the first key benchmark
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

// Handles every message waiting, translating keys to characters as a program's loop does.
void pump() {
    Message m;
    while (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
        translate_message(m);
        dispatch_message(m);
    }
}

// Runs the loop for a while, waiting for the server's events as they come.
void pump_for(std::chrono::milliseconds how_long) {
    const auto until = std::chrono::steady_clock::now() + how_long;
    XSync(setup().x, False);
    while (std::chrono::steady_clock::now() < until) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pump();
}

Handle make_field(Rect r, const char* text) {
    CreateWindowArgs a;
    a.class_name = "EDIT";
    a.style = style::child | style::visible | style::border;
    a.x = r.left;
    a.y = r.top;
    a.width = r.width();
    a.height = r.height();
    a.parent = setup().window;
    a.title = text;
    return create_window(a);
}

// A form in the window: a column of twelve fields and the field typed into, focused, with the
// pointer over it and the keyboard's focus on the window (moving the pointer in first, and giving
// the server a moment, is what makes the keys come to us on a server without a window manager).
Handle form_field() {
    Setup& s = setup();
    if (s.field) return s.field;
    register_text_controls();
    for (int i = 0; i < 12; ++i)
        make_field({420, 10 + 40 * i, 780, 34 + 40 * i}, "Another field with its text");
    s.field = make_field({10, 400, 400, 424}, "A name typed into a field");
    set_focus(s.field);
    send_message(s.field, edit_msg::set_sel, 10, 10);
    update_window(s.window);
    flush_display();
    const Point centre = client_to_screen(s.field, {100, 10});
    XTestFakeMotionEvent(s.x, -1, centre.x, centre.y, CurrentTime);
    pump_for(std::chrono::milliseconds(200));
    flush_display();
    return s.field;
}

// One key pressed and released on the server until the field took it (its text changed and the
// release came) and its new pixels were presented and reached the server. False when the key
// did not arrive within two seconds.
bool key_to_present(::KeyCode code, const std::string& before) {
    Setup& s = setup();
    XTestFakeKeyEvent(s.x, code, True, CurrentTime);
    XTestFakeKeyEvent(s.x, code, False, CurrentTime);
    XFlush(s.x);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool changed = false, released = false;
    while (!changed || !released) {
        Message m;
        if (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
            translate_message(m);
            dispatch_message(m);
            if (m.message == msg::key_up && m.window == s.field) released = true;
            if (!changed && window_text(s.field) != before) changed = true;
            continue;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        wait_message(); // presents what changed, then waits for the server
    }
    // The field's repaint, then what the loop does when it runs dry: present, and wait for the
    // server.
    pump();
    flush_display();
    return true;
}

// A character typed and taken back with Backspace, in turns, so the text stays the same.
void key_to_field_present(benchmark::State& state) {
    Setup& s = setup();
    const Handle field = form_field();
    const ::KeyCode letter = XKeysymToKeycode(s.x, XK_x);
    const ::KeyCode back = XKeysymToKeycode(s.x, XK_BackSpace);
    if (letter == 0 || back == 0) {
        state.SkipWithError("the server's keyboard has no x or Backspace key");
        return;
    }
    std::int64_t presented = 0, presents = 0;
    set_present_observer([&](Handle, const std::vector<Rect>& rects) {
        ++presents;
        for (const Rect& r : rects)
            presented += static_cast<std::int64_t>(r.width()) * r.height();
    });
    std::string text = window_text(field);
    const std::string original = text;
    long keys = 0;
    for (auto _ : state) {
        if (!key_to_present(keys % 2 ? back : letter, text)) {
            state.SkipWithError("a key typed on the X server never reached the field");
            break;
        }
        text = window_text(field);
        ++keys;
    }
    set_present_observer({});
    // An odd count leaves a letter behind.
    if (keys % 2 && !key_to_present(back, text))
        state.SkipWithError("a key typed on the X server never reached the field");
    if (window_text(field) != original)
        state.SkipWithError("Backspace did not take the typed letter back");
    const double per_key = keys ? static_cast<double>(presented) / static_cast<double>(keys) : 0;
    const Rect f = window_rect(field);
    const double field_px = static_cast<double>(f.width()) * f.height();
    state.counters["px_presented_per_key"] = per_key;
    state.counters["presents_per_key"] =
        keys ? static_cast<double>(presents) / static_cast<double>(keys) : 0;
    state.counters["field_px"] = field_px;
    // A key shows its field's pixels and nothing else of the window.
    if (per_key > field_px) state.SkipWithError("a typed key presented more than its field");
}

BENCHMARK(full_window_present)->UseRealTime()->MinTime(0.5);
BENCHMARK(move_to_present_hover)->UseRealTime()->MinTime(0.5);
BENCHMARK(move_to_present_full)->UseRealTime()->MinTime(0.5);
BENCHMARK(full_frame_put)->UseRealTime()->MinTime(0.5);
// Last: its fields stay in the window.
BENCHMARK(key_to_field_present)->UseRealTime()->MinTime(0.5);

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
    int xtest_event = 0, xtest_error = 0, xtest_major = 0, xtest_minor = 0;
    if (!XTestQueryExtension(s.x, &xtest_event, &xtest_error, &xtest_major, &xtest_minor)) {
        *why = "the X server has no XTest extension";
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
    a.style = style::overlapped_window | style::visible | style::clip_children;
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
    reporter.print_ratio("x11_key_to_field_presented_vs_full_frame_put",
                         "key_to_field_present/min_time:0.500/real_time",
                         "full_frame_put/min_time:0.500/real_time");
    stop();
    benchmark::Shutdown();
    return 0;
}
