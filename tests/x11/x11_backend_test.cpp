// The X11 backend under a private Xvfb: windows of the window system become X windows, input
// injected with XTest reaches the window procedures, and what the X server shows is read back
// and compared with the windows' own pixels.
// One file because every test runs in the one Xvfb of the program, on the recording window
// class and the session fixture above them; splitting it would start a server per file.
#ifdef KORVEL_NO_X11
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

TEST(X11, NeedsABuildWithX11) {
    KORVEL_WITHOUT_X_SERVER(
        "this build has no X11 backend (Xlib was not found or KORVEL_X11 is off)");
}
#else
#include "platform/caret.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/utf8.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "platform/x11/x11_backend.h"
#include "support/platform_session.h"
#include "x11/spare_keys.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace korvel::platform;
using korvel_test::XvfbServer;

namespace {

// ---- one Xvfb for the whole program ----------------------------------------------------------

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server.start(); }
    void TearDown() override { server.stop(); }
    XvfbServer server;
};

XvfbEnvironment* const g_xvfb =
    static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

// ---- a window class that records what it gets and paints a small scene ----------------------

using Seen = korvel_test::SeenMessage;

std::vector<Seen>& seen() {
    return korvel_test::message_log();
}

std::optional<MinMaxInfo>& size_limits() {
    static std::optional<MinMaxInfo> limits;
    return limits;
}

void paint_scene(Handle dc, const Rect& r) {
    // A horizontal ramp, two shapes and a line of text: many colours, edges and glyphs.
    for (int x = 0; x < r.width(); x += 4) {
        Handle b = create_solid_brush(rgb(x * 255 / std::max(1, r.width()), 160, 255 - x % 256));
        fill_rect(dc, {x, 0, x + 4, r.height()}, b);
        delete_object(b);
    }
    Handle red = create_solid_brush(rgb(220, 30, 40));
    Handle old_brush = select_object(dc, red);
    ellipse(dc, 20, 30, 140, 120);
    select_object(dc, old_brush);
    delete_object(red);
    Handle pen = create_pen(0, 3, rgb(0, 0, 128));
    Handle old_pen = select_object(dc, pen);
    move_to(dc, 0, r.height() - 1);
    line_to(dc, r.width(), 0);
    select_object(dc, old_pen);
    delete_object(pen);
    set_bk_mode(dc, 1);
    text_out(dc, 10, 10, "Korvel on X11: caf\xE9 \x80");
}

LResult recording_proc(Handle w, Msg m, WParam wp, LParam lp) {
    korvel_test::log_message(w, m, wp, lp);
    if (m == msg::paint) {
        PaintInfo info;
        if (Handle dc = begin_paint(w, &info)) paint_scene(dc, client_rect(w));
        end_paint(w, info);
        return 0;
    }
    if (m == msg::get_min_max_info && size_limits()) {
        auto* info = reinterpret_cast<MinMaxInfo*>(lp);
        info->min_track = size_limits()->min_track;
        info->max_track = size_limits()->max_track;
        return 0;
    }
    return def_window_proc(w, m, wp, lp);
}

const Seen* last_of(Handle w, Msg m) {
    return korvel_test::last_logged(w, m);
}

std::string chars_of(Handle w) {
    std::string out;
    for (const Seen& s : seen())
        if (s.window == w && s.message == msg::char_)
            gfx::append_utf8(out, static_cast<char32_t>(s.wparam));
    return out;
}

// ---- reading the X server -------------------------------------------------------------------

int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

gfx::Surface capture(Display* x, unsigned long window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x, window, &a)) return {};
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return {};
    gfx::Surface out = gfx::Surface::create(a.width, a.height);
    const int rs = __builtin_ctzl(image->red_mask), gs = __builtin_ctzl(image->green_mask),
              bs = __builtin_ctzl(image->blue_mask);
    const int rb = __builtin_popcountl(image->red_mask),
              gb = __builtin_popcountl(image->green_mask),
              bb = __builtin_popcountl(image->blue_mask);
    auto widen = [](unsigned long v, int bits) {
        return static_cast<std::uint32_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
    };
    for (int y = 0; y < a.height; ++y)
        for (int x0 = 0; x0 < a.width; ++x0) {
            const unsigned long p = XGetPixel(image, x0, y);
            const std::uint32_t r = widen((p & image->red_mask) >> rs, rb);
            const std::uint32_t g = widen((p & image->green_mask) >> gs, gb);
            const std::uint32_t b = widen((p & image->blue_mask) >> bs, bb);
            out.row(y)[x0] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    XDestroyImage(image);
    return out;
}

// A part of a surface; pixels outside it read as 0.
gfx::Surface crop(const gfx::Surface& s, const Rect& r) {
    gfx::Surface out = gfx::Surface::create(r.width(), r.height());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.row(y)[x] = s.pixel(r.left + x, r.top + y);
    return out;
}

// Pixels that differ between the X window and the window's own surface, after both are cut
// to `bits` bits per channel.
int differing_pixels(const gfx::Surface& shown, const gfx::Surface& ours, int bits = 8) {
    if (shown.width() != ours.width() || shown.height() != ours.height()) return -1;
    const std::uint32_t keep = (0xFFu << (8 - bits)) & 0xFF;
    const std::uint32_t mask = (keep << 16) | (keep << 8) | keep;
    int n = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if ((shown.row(y)[x] & mask) != (ours.row(y)[x] & mask)) ++n;
    return n;
}

std::string text_property(Display* x, unsigned long window, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 8) out.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return out;
}

// ---- the fixture: a session on the Xvfb, and the test's own connection (the user's hands) ---

class X11Session : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_xvfb->server.running())
            KORVEL_WITHOUT_X_SERVER("the X11 backend is not tested: Xvfb could not start ("
                                    << g_xvfb->server.error() << ")");
        start_on(g_xvfb->server.display());
    }

    void TearDown() override {
        each_round_ = nullptr;
        if (initialized()) shutdown();
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        size_limits().reset();
    }

    void start_on(const std::string& display) {
        if (initialized()) shutdown();
        if (x_) XCloseDisplay(x_);
        setenv("DISPLAY", display.c_str(), 1);
        x_ = XOpenDisplay(display.c_str());
        ASSERT_NE(x_, nullptr);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &event_base, &error_base, &major, &minor));
        SessionOptions options;
        options.backend = BackendKind::X11;
        std::string why;
        ASSERT_TRUE(initialize(options, &why)) << why;
        ASSERT_EQ(backend_name(), "x11");
        // A person is at an X display and its clock runs with the wall clock: nothing may
        // move it.
        ASSERT_EQ(backend_kind(), BackendKind::X11);
        ASSERT_TRUE(interactive());
        ASSERT_EQ(clock_kind(), ClockKind::Wall);
        ASSERT_NO_FATAL_FAILURE(register_recorder());
        // A thread timer keeps waits short while the tests poll for what they expect.
        ticker_ = set_timer(0, 0, 10);
        ASSERT_NE(ticker_, 0u);
    }

    // Ends the X11 session and starts a headless one with the same window class.
    void switch_to_headless() {
        shutdown();
        ASSERT_TRUE(korvel_test::start_headless_session());
        ASSERT_NO_FATAL_FAILURE(register_recorder());
    }

    // An empty log and the window class that fills it, in the session just started.
    static void register_recorder() {
        seen().clear();
        WindowClassInfo c;
        c.name = "X11Recorder";
        c.proc = register_window_proc(&recording_proc);
        c.style = class_style::dblclks;
        ASSERT_NE(register_class(c), 0u);
    }

    // Dispatches what the headless session has queued.
    static void drain() {
        Message m;
        while (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
            translate_message(m);
            dispatch_message(m);
        }
    }

    Handle make_window(Rect r, std::uint32_t style = style::overlapped_window | style::visible,
                       std::string_view title = "X11 test",
                       std::uint32_t ex_style = ex_style::client_edge,
                       std::string_view class_name = "X11Recorder") {
        return korvel_test::make_window(class_name, style, 0, r, title, ex_style);
    }

    // Runs the message loop until `done` holds; false after a few seconds without it.
    bool pump_until(const std::function<bool()>& done, int timeout_ms = 3000) {
        XSync(x_, False);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            Message m;
            while (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
                if (m.message == msg::quit) continue;
                translate_message(m);
                dispatch_message(m);
            }
            if (each_round_) each_round_();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            wait_message();
        }
    }

    unsigned long xid(Handle h) { return x11::native_window(h); }

    // Where the X window is on the screen (no window manager reparents it here).
    Rect x_geometry(Handle h) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, hh = 0, border = 0, depth = 0;
        if (!XGetGeometry(x_, xid(h), &root, &x, &y, &w, &hh, &border, &depth)) return {};
        return Rect{x, y, x + static_cast<int>(w), y + static_cast<int>(hh)};
    }

    // The client area as the X server shows it.
    gfx::Surface shown_client(Handle h) {
        const Rect x = x_geometry(h);
        const Point o = client_to_screen(h, {0, 0});
        const Rect c = client_rect(h);
        return crop(capture(x_, xid(h)), c.translated(o.x - x.left, o.y - x.top));
    }

    bool viewable(Handle h) {
        XWindowAttributes a{};
        return XGetWindowAttributes(x_, xid(h), &a) && a.map_state == IsViewable;
    }

    // Waits until the window is on the screen, has the keyboard and has painted.
    void show_and_settle(Handle h) {
        ASSERT_NE(xid(h), 0u);
        ASSERT_TRUE(pump_until(
            [&] { return viewable(h) && get_focus() == h && last_of(h, msg::paint) != nullptr; }));
        flush_display();
    }

    void move_pointer(Point screen) {
        XTestFakeMotionEvent(x_, -1, screen.x, screen.y, CurrentTime);
        XSync(x_, False);
    }
    void button(unsigned b, bool down) {
        XTestFakeButtonEvent(x_, b, down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    void key(KeySym sym, bool down) {
        const ::KeyCode code = XKeysymToKeycode(x_, sym);
        ASSERT_NE(code, 0) << "no key for keysym " << sym;
        XTestFakeKeyEvent(x_, code, down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    void tap(KeySym sym) {
        key(sym, true);
        key(sym, false);
    }

    void map_spare_keys(const std::vector<KeySym>& syms) {
        korvel_test::map_spare_keys(x_, syms);
    }

    Display* x_ = nullptr;
    std::uint64_t ticker_ = 0;
    std::function<void()> each_round_; // what the test does between rounds of the loop
    XvfbServer other_server_;          // outlives the session a test starts on it
};

// ---- tests ----------------------------------------------------------------------------------

TEST_F(X11Session, BackendNeedsADisplayAndSaysWhy) {
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    std::string why;
    EXPECT_EQ(x11::make_x11_backend(&why), nullptr);
    EXPECT_EQ(why, "DISPLAY is not set");
    setenv("DISPLAY", ":4711", 1);
    EXPECT_EQ(x11::make_x11_backend(&why), nullptr);
    EXPECT_NE(why.find("cannot open the X display \":4711\""), std::string::npos) << why;
    setenv("DISPLAY", display.c_str(), 1);
    auto b = x11::make_x11_backend(&why);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "x11");
    EXPECT_FALSE(b->draws_frames());
    EXPECT_EQ(b->screen_size(), (Size{1024, 768}));
}

TEST_F(X11Session, PointerReachesTheWindowInClientCoordinates) {
    const Handle h = make_window({100, 80, 420, 300});
    show_and_settle(h);
    // The frame and caption keep their place in the window (4 pixels of sizing frame, 18 of
    // caption) though the X window leaves them to a window manager; the client area starts
    // inside the client edge.
    const Point o = client_to_screen(h, {0, 0});
    EXPECT_EQ(o, (Point{106, 104}));
    EXPECT_EQ(window_rect(h), (Rect{100, 80, 420, 300}));
    EXPECT_EQ(x_geometry(h), (Rect{104, 102, 416, 296}));

    move_pointer({o.x + 10, o.y + 20});
    ASSERT_TRUE(pump_until([&] {
        const Seen* s = last_of(h, msg::mouse_move);
        return s && s->lparam == make_long(10, 20);
    }));

    struct ButtonCase {
        unsigned x_button;
        Msg down;
        Msg up;
        WParam held;
    };
    const ButtonCase buttons[] = {{Button1, msg::lbutton_down, msg::lbutton_up, mk::lbutton},
                                  {Button2, msg::mbutton_down, msg::mbutton_up, mk::mbutton},
                                  {Button3, msg::rbutton_down, msg::rbutton_up, mk::rbutton}};
    int x = 30;
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.x_button);
        x += 20;
        move_pointer({o.x + x, o.y + 40});
        button(c.x_button, true);
        button(c.x_button, false);
        ASSERT_TRUE(pump_until([&] { return last_of(h, c.up) != nullptr; }));
        const Seen* down = last_of(h, c.down);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->lparam, make_long(x, 40));
        EXPECT_EQ(down->wparam & c.held, c.held);
        EXPECT_EQ(last_of(h, c.up)->lparam, make_long(x, 40));
        EXPECT_EQ(last_of(h, c.up)->wparam & c.held, 0u);
    }

    // Two quick presses at one spot: the window system makes the second a double click.
    move_pointer({o.x + 200, o.y + 100});
    for (int i = 0; i < 2; ++i) {
        button(Button1, true);
        button(Button1, false);
    }
    ASSERT_TRUE(pump_until([&] { return last_of(h, msg::lbutton_dblclk) != nullptr; }));
    EXPECT_EQ(last_of(h, msg::lbutton_dblclk)->lparam, make_long(200, 100));

    // Wheel buttons: one notch away from the user is +120, towards the user -120, with the
    // screen position.
    for (auto [b, delta] : {std::pair{Button4, 120}, std::pair{Button5, -120}}) {
        seen().clear();
        button(b, true);
        button(b, false);
        ASSERT_TRUE(pump_until([&] { return last_of(h, msg::mouse_wheel) != nullptr; }));
        const Seen* s = last_of(h, msg::mouse_wheel);
        EXPECT_EQ(static_cast<std::int16_t>(hi_word(s->wparam)), delta);
        EXPECT_EQ(s->lparam, make_long(o.x + 200, o.y + 100));
    }

    // Leaving the window ends the hover.
    ASSERT_TRUE(track_mouse_event(h, tme::leave));
    move_pointer({700, 600});
    EXPECT_TRUE(pump_until([&] { return last_of(h, msg::mouse_leave) != nullptr; }));
}

TEST_F(X11Session, KeysBecomeVirtualKeysAndCharacters) {
    map_spare_keys({XK_eacute, XK_EuroSign});
    const Handle h = make_window({60, 60, 360, 260});
    show_and_settle(h);

    struct KeyCase {
        KeySym sym;
        KeySym modifier; // held around the key, or NoSymbol
        int vk;
        bool extended;
        std::string chars;
    };
    const KeyCase cases[] = {
        {XK_a, NoSymbol, 'A', false, "a"},
        {XK_a, XK_Shift_L, 'A', false, "A"},
        {XK_c, XK_Control_L, 'C', false, "\x03"},
        {XK_5, NoSymbol, '5', false, "5"},
        {XK_F1, NoSymbol, vk::f1, false, ""},
        {XK_F12, NoSymbol, vk::f12, false, ""},
        {XK_Left, NoSymbol, vk::left, true, ""},
        {XK_Down, NoSymbol, vk::down, true, ""},
        {XK_Home, NoSymbol, vk::home, true, ""},
        {XK_End, NoSymbol, vk::end, true, ""},
        {XK_Prior, NoSymbol, vk::prior, true, ""},
        {XK_Next, NoSymbol, vk::next, true, ""},
        {XK_Insert, NoSymbol, vk::insert, true, ""},
        {XK_Delete, NoSymbol, vk::delete_, true, ""},
        {XK_Tab, NoSymbol, vk::tab, false, "\t"},
        {XK_Return, NoSymbol, vk::return_, false, "\r"},
        {XK_Escape, NoSymbol, vk::escape, false, "\x1B"},
        {XK_BackSpace, NoSymbol, vk::back, false, "\b"},
        // Characters beyond ASCII: one character message each, its code point.
        {XK_eacute, NoSymbol, 0xE7, false, "\xC3\xA9"},
        {XK_EuroSign, NoSymbol, 0xE7, false, "\xE2\x82\xAC"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.sym));
        seen().clear();
        if (c.modifier != NoSymbol) key(c.modifier, true);
        tap(c.sym);
        if (c.modifier != NoSymbol) key(c.modifier, false);
        ASSERT_TRUE(pump_until([&] {
            for (const Seen& s : seen())
                if (s.window == h && s.message == msg::key_up && s.wparam == WParam(c.vk))
                    return true;
            return false;
        }));
        const Seen* down = last_of(h, msg::key_down);
        ASSERT_NE(down, nullptr);
        bool found = false;
        for (const Seen& s : seen())
            if (s.window == h && s.message == msg::key_down && s.wparam == WParam(c.vk)) {
                found = true;
                EXPECT_EQ((s.lparam >> 24) & 1, c.extended ? 1 : 0);
            }
        EXPECT_TRUE(found);
        EXPECT_EQ(chars_of(h), c.chars);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                      seen().begin(), seen().end(),
                      [&](const Seen& s) { return s.window == h && s.message == msg::char_; })),
                  gfx::count_chars(c.chars));
        if (c.modifier == XK_Shift_L) {
            auto first = std::find_if(seen().begin(), seen().end(), [&](const Seen& s) {
                return s.window == h && s.message == msg::key_down;
            });
            ASSERT_NE(first, seen().end());
            EXPECT_EQ(first->wparam, WParam(vk::shift));
        }
    }

    // Caps Lock toggles the key state and the case of letters; Num Lock turns the keypad
    // from navigation keys into digits.
    tap(XK_Caps_Lock);
    seen().clear();
    tap(XK_a);
    ASSERT_TRUE(pump_until([&] { return chars_of(h) == "A"; }));
    EXPECT_EQ(get_key_state(vk::capital) & 1, 1);
    tap(XK_Caps_Lock);
    ASSERT_TRUE(pump_until([&] { return (get_key_state(vk::capital) & 1) == 0; }));

    const ::KeyCode keypad_7 = XKeysymToKeycode(x_, XK_KP_Home);
    ASSERT_NE(keypad_7, 0);
    for (bool num_lock : {true, false}) {
        SCOPED_TRACE(num_lock);
        tap(XK_Num_Lock);
        seen().clear();
        XTestFakeKeyEvent(x_, keypad_7, True, CurrentTime);
        XTestFakeKeyEvent(x_, keypad_7, False, CurrentTime);
        ASSERT_TRUE(pump_until([&] { return last_of(h, msg::key_up) != nullptr; }));
        EXPECT_EQ(last_of(h, msg::key_down)->wparam, WParam(num_lock ? 0x67 : vk::home));
        EXPECT_EQ(chars_of(h), num_lock ? "7" : "");
        EXPECT_EQ(get_key_state(vk::numlock) & 1, num_lock ? 1 : 0);
    }
}

// A dead key and the letter after it go through the input method and arrive as one composed
// character; a key of another script types its own character. Each is one character message
// carrying the code point.
TEST_F(X11Session, DeadKeysComposeAndEveryScriptTypesItsCodePoint) {
    map_spare_keys({XK_dead_acute, XK_dead_diaeresis, XK_Cyrillic_zhe, XK_Greek_sigma});
    // The program starts with these keys on the keyboard, as a user's layout would be.
    start_on(g_xvfb->server.display());
    const Handle h = make_window({60, 60, 360, 260});
    show_and_settle(h);
    const struct {
        std::vector<KeySym> keys;
        std::vector<WParam> chars;
    } cases[] = {
        {{XK_dead_acute, XK_e}, {0xE9}},
        {{XK_dead_diaeresis, XK_a}, {0xE4}},
        {{XK_Cyrillic_zhe}, {0x436}},
        {{XK_Greek_sigma}, {0x3C3}},
        {{XK_dead_acute, XK_e, XK_x}, {0xE9, 'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.keys.front()));
        seen().clear();
        for (KeySym k : c.keys)
            tap(k);
        std::vector<WParam> got;
        ASSERT_TRUE(pump_until([&] {
            got.clear();
            for (const Seen& s : seen())
                if (s.window == h && s.message == msg::char_) got.push_back(s.wparam);
            return got.size() >= c.chars.size() && last_of(h, msg::key_up) != nullptr;
        })) << got.size();
        // Nothing more comes after a moment.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        pump_until([&] { return std::chrono::steady_clock::now() > until; });
        got.clear();
        for (const Seen& s : seen())
            if (s.window == h && s.message == msg::char_) got.push_back(s.wparam);
        EXPECT_EQ(got, c.chars);
    }
}

// Keys the keyboard gets while the program runs (another layout chosen) type their characters,
// dead keys composing, without a restart.
TEST_F(X11Session, KeysMappedWhileTheProgramRunsTypeTheirCharacters) {
    start_on(g_xvfb->server.display());
    const Handle h = make_window({60, 60, 360, 260});
    show_and_settle(h);
    map_spare_keys({XK_dead_grave, XK_Cyrillic_ya});
    // The server tells its clients of the new mapping; give the program a moment to read it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    pump_until([&] { return std::chrono::steady_clock::now() > until; });
    seen().clear();
    tap(XK_Cyrillic_ya);
    tap(XK_dead_grave);
    tap(XK_a);
    ASSERT_TRUE(pump_until([&] { return chars_of(h).size() >= 4; })) << chars_of(h);
    EXPECT_EQ(chars_of(h), "\u044F\u00E0");
}

// The input method's spot goes where the caret is: a point in a child window's client area,
// in the X window's coordinates. A window that does not exist places nothing.
TEST_F(X11Session, TheInputMethodSpotFollowsTheCallInTheXWindowsCoordinates) {
    map_spare_keys({XK_dead_acute});
    start_on(g_xvfb->server.display());
    const Handle h = make_window({60, 60, 360, 260});
    show_and_settle(h);
    CreateWindowArgs a;
    a.class_name = "X11Recorder";
    a.style = style::child | style::visible;
    a.x = 30;
    a.y = 20;
    a.width = 100;
    a.height = 40;
    a.parent = h;
    const Handle child = create_window(a);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(x11::input_method_spot(h), std::nullopt);
    ASSERT_TRUE(set_input_method_spot(child, {5, 7}));
    const Rect x = x_geometry(h);
    const Point screen = client_to_screen(child, {5, 7});
    EXPECT_EQ(x11::input_method_spot(h), (Point{screen.x - x.left, screen.y - x.top}));
    ASSERT_TRUE(set_input_method_spot(h, {0, 0}));
    const Point origin = client_to_screen(h, {0, 0});
    EXPECT_EQ(x11::input_method_spot(h), (Point{origin.x - x.left, origin.y - x.top}));
    EXPECT_FALSE(set_input_method_spot(0x7FFFFFF0, {1, 1}));
    // A caret moved in the child takes the spot along, under its top.
    ASSERT_TRUE(create_caret(child, 2, 16));
    ASSERT_TRUE(set_caret_pos({12, 3}));
    const Point under_caret = client_to_screen(child, {12, 19});
    EXPECT_EQ(x11::input_method_spot(h), (Point{under_caret.x - x.left, under_caret.y - x.top}));
    destroy_caret(child);
    // Typing still composes with the spot placed.
    set_focus(h);
    seen().clear();
    tap(XK_dead_acute);
    tap(XK_e);
    ASSERT_TRUE(pump_until([&] { return chars_of(h) == "\u00E9"; }));
}

TEST_F(X11Session, TheKeyboardsLocksAreReadAndSetOnTheServer) {
    const auto server_locks = [&] {
        XSync(x_, False);
        XkbStateRec state{};
        EXPECT_EQ(XkbGetState(x_, XkbUseCoreKbd, &state), Success);
        return static_cast<unsigned>(state.locked_mods);
    };
    // Set through the window system: the server's Caps Lock follows.
    ASSERT_TRUE(set_key_toggled(vk::capital, true));
    EXPECT_TRUE(server_locks() & LockMask);
    EXPECT_TRUE(key_toggled(vk::capital));
    // Changed by someone else: read back as the server has it, without any key event.
    XkbLockModifiers(x_, XkbUseCoreKbd, LockMask, 0);
    XSync(x_, False);
    EXPECT_FALSE(key_toggled(vk::capital));
    EXPECT_EQ(get_key_state(vk::capital) & 1, 0);
    // Num Lock both ways; Insert has no lock on the server and stays in the table.
    for (bool on : {true, false}) {
        ASSERT_TRUE(set_key_toggled(vk::numlock, on));
        EXPECT_EQ(key_toggled(vk::numlock), on);
        EXPECT_EQ(server_locks() != 0, on);
    }
    ASSERT_TRUE(set_key_toggled(vk::insert, true));
    EXPECT_TRUE(key_toggled(vk::insert));
    EXPECT_FALSE(set_key_toggled(0x1FF, true));
}

TEST_F(X11Session, CloseButtonOfTheWindowManagerClosesTheWindow) {
    const Handle h = make_window({30, 30, 230, 180});
    show_and_settle(h);
    // What a window manager sends when its close button is pressed.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid(h);
    ev.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, xid(h), False, NoEventMask, &ev);
    ASSERT_TRUE(pump_until([&] { return !is_window(h); }));
    const Seen* command = nullptr;
    for (const Seen& s : seen())
        if (s.window == h && s.message == msg::sys_command) command = &s;
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->wparam & 0xFFF0, sys_command::close);
    EXPECT_NE(last_of(h, msg::close), nullptr);
}

TEST_F(X11Session, TheScreenShowsTheWindowsOwnPixelsAndGetsThemBackAfterAnExpose) {
    const Handle h =
        make_window({40, 50, 400, 290}, style::overlapped_window | style::visible, "Pixels");
    show_and_settle(h);
    // The X window shows the window less its frame and caption: the client edge and the
    // client area.
    const Rect content{4, 22, 356, 236};
    ASSERT_EQ(x_geometry(h), content.translated(40, 50));
    gfx::Surface ours = crop(snapshot_window(h), content);
    gfx::Surface shown = capture(x_, xid(h));
    EXPECT_EQ(differing_pixels(shown, ours), 0);
    EXPECT_TRUE(gfx::write_png(shown, KORVEL_BINARY_DIR "/x11_window_on_screen.png"));

    // Somebody else's window covers part of ours and goes away again. Nothing keeps the pixels
    // under it: the screen shows the intruder's colour until our backing surface is presented
    // again.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0xFF00FF;
    const ::Window intruder =
        XCreateWindow(x_, DefaultRootWindow(x_), 100, 100, 150, 100, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(x_, intruder);
    XSync(x_, False);
    XDestroyWindow(x_, intruder);
    XSync(x_, False);
    shown = capture(x_, xid(h));
    EXPECT_EQ(shown.pixel(100 - 44 + 10, 100 - 72 + 10) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_GT(differing_pixels(shown, ours), 100 * 50);
    ASSERT_TRUE(pump_until([&] {
        flush_display();
        return differing_pixels(capture(x_, xid(h)), ours) == 0;
    }));
}

TEST_F(X11Session, TheScreenShowsWhatTheHeadlessScreenShows) {
    // Both come from the same renderer: the same window must look the same, pixel for pixel.
    const Rect where{70, 90, 390, 330};
    const std::uint32_t style = style::popup | style::visible; // no frame on either side
    const Handle h = make_window(where, style, "Same");
    show_and_settle(h);
    const gfx::Surface on_screen = capture(x_, xid(h));
    EXPECT_EQ(on_screen.pixel(2 + 80, 2 + 75) & 0xFFFFFF, 0xDC1E28u); // inside the red ellipse
    switch_to_headless();
    const Handle headless = make_window(where, style, "Same");
    drain();
    const gfx::Surface drawn = snapshot_window(headless);
    ASSERT_EQ(drawn.width(), where.width());
    EXPECT_EQ(differing_pixels(on_screen, drawn), 0);
}

// A menu bar with a "File" menu of two entries and a plain "Help" entry.
Handle make_menu_bar() {
    const Handle file = create_popup_menu();
    append_menu(file, menu_flag::string, 101, "&Open");
    append_menu(file, menu_flag::string, 102, "E&xit");
    const Handle bar = create_menu();
    append_menu(bar, menu_flag::popup, file, "&File");
    append_menu(bar, menu_flag::string, 200, "&Help");
    return bar;
}

TEST_F(X11Session, FramedWindowsHaveTheHeadlessGeometryPixelsAndPointer) {
    // The same window on both backends: the same rectangles, the same pixels in everything we
    // draw (client area, client edge, menu bar, scroll-bar area), and a press at a client
    // point arrives at that point. Only the frame and caption are left to a window manager:
    // the X window covers the rest.
    struct Case {
        const char* name;
        std::uint32_t style;
        std::uint32_t ex_style;
        bool menu_bar;
        int frame;   // frame width on every side
        int caption; // caption height
    };
    const Case cases[] = {
        {"sizing frame", style::overlapped_window | style::visible, ex_style::client_edge, false, 4,
         18},
        {"dialog frame", style::caption | style::sys_menu | style::visible, 0, false, 3, 18},
        {"thin border", style::popup | style::border | style::visible, 0, false, 1, 0},
        {"menu bar", style::overlapped_window | style::vscroll | style::visible,
         ex_style::client_edge, true, 4, 18},
    };
    const Rect where{120, 90, 460, 330};
    const Point press{17, 23};
    struct Observed {
        Rect window, client;
        Point client_origin;
        gfx::Surface shown; // the window less its frame and caption, as the screen has it
        LParam pressed_at = -1;
    };
    auto create = [&](const Case& c) {
        CreateWindowArgs a;
        a.class_name = "X11Recorder";
        a.title = c.name;
        a.style = c.style;
        a.ex_style = c.ex_style;
        a.x = where.left;
        a.y = where.top;
        a.width = where.width();
        a.height = where.height();
        a.menu_or_id = c.menu_bar ? make_menu_bar() : 0;
        return create_window(a);
    };
    auto observe = [&](Handle h, Observed& o) {
        o.window = window_rect(h);
        o.client = client_rect(h);
        o.client_origin = client_to_screen(h, {0, 0});
    };
    auto pressed_at = [&](Handle h) -> LParam {
        const Seen* s = last_of(h, msg::lbutton_down);
        return s ? s->lparam : -1;
    };

    std::vector<Observed> on_x11(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Handle h = create(c);
        show_and_settle(h);
        Observed& o = on_x11[i];
        observe(h, o);
        const Rect content{where.left + c.frame, where.top + c.frame + c.caption,
                           where.right - c.frame, where.bottom - c.frame};
        EXPECT_EQ(x_geometry(h), content);
        o.shown = capture(x_, xid(h));
        if (c.menu_bar) {
            // The bar is ours, inside the X window, right under where the caption would be.
            EXPECT_EQ(o.client_origin, (Point{content.left + 2, content.top + 19 + 2}));
            EXPECT_TRUE(gfx::write_png(o.shown, KORVEL_BINARY_DIR "/x11_menu_bar_window.png"));
        }
        move_pointer({o.client_origin.x + press.x, o.client_origin.y + press.y});
        button(Button1, true);
        button(Button1, false);
        EXPECT_TRUE(pump_until([&] { return last_of(h, msg::lbutton_up) != nullptr; }));
        o.pressed_at = pressed_at(h);
        destroy_window(h);
    }

    switch_to_headless();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Handle h = create(c);
        drain();
        Observed o;
        observe(h, o);
        const Observed& x = on_x11[i];
        EXPECT_EQ(o.window, where);
        EXPECT_EQ(x.window, o.window);
        EXPECT_EQ(x.client, o.client);
        EXPECT_EQ(x.client_origin, o.client_origin);
        // What the X server showed is what headless draws there.
        const Rect content{c.frame, c.frame + c.caption, where.width() - c.frame,
                           where.height() - c.frame};
        EXPECT_EQ(differing_pixels(x.shown, crop(snapshot_window(h), content)), 0);
        const Point p{o.client_origin.x + press.x, o.client_origin.y + press.y};
        inject_pointer_move(p);
        inject_button(MouseButton::Left, ButtonAction::Press, p);
        inject_button(MouseButton::Left, ButtonAction::Release, p);
        drain();
        EXPECT_EQ(pressed_at(h), make_long(press.x, press.y));
        EXPECT_EQ(x.pressed_at, pressed_at(h));
        destroy_window(h);
    }
}

// What the timer procedure below found while a menu was open.
struct MenuShot {
    int ticks = 0;
    bool taken = false;
    Rect popup;
    gfx::Surface screen;
    gfx::Surface popup_drawn;
};

MenuShot& menu_shot() {
    static MenuShot s;
    return s;
}

int colours_in(const gfx::Surface& s) {
    std::vector<std::uint32_t> seen_colours;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (std::find(seen_colours.begin(), seen_colours.end(), s.row(y)[x]) ==
                seen_colours.end())
                seen_colours.push_back(s.row(y)[x]);
    return static_cast<int>(seen_colours.size());
}

// Runs inside the menu's own loop: once the open menu is on the screen, takes the screen
// snapshot and closes the menu.
void snapshot_open_menu(Handle, Msg, std::uint64_t, std::uint64_t) {
    MenuShot& shot = menu_shot();
    if (shot.taken) return;
    if (++shot.ticks > 300) {
        end_menu(); // the menu never showed; the test reports it
        return;
    }
    Handle popup = 0;
    for (Handle t : top_level_windows())
        if (class_name_of(t) == system_class::menu_popup && is_visible(t)) popup = t;
    if (!popup) return;
    gfx::Surface drawn = snapshot_window(popup);
    if (colours_in(drawn) < 2) return; // not painted yet
    gfx::Surface screen = snapshot_screen();
    const Rect r = window_rect(popup);
    if (differing_pixels(crop(screen, r), drawn) != 0) return; // not on the screen yet
    shot.taken = true;
    shot.popup = r;
    shot.screen = std::move(screen);
    shot.popup_drawn = std::move(drawn);
    end_menu();
}

TEST_F(X11Session, TheMenuBarTakesClicksAndTheScreenSnapshotShowsTheOpenMenu) {
    CreateWindowArgs a;
    a.class_name = "X11Recorder";
    a.title = "Menus";
    a.style = style::overlapped_window | style::visible;
    a.x = 80;
    a.y = 60;
    a.width = 360;
    a.height = 240;
    a.menu_or_id = make_menu_bar();
    const Handle h = create_window(a);
    show_and_settle(h);
    menu_shot() = {};
    ASSERT_NE(set_timer(0, 0, 10, &snapshot_open_menu), 0u);
    // "File" is the first entry of the bar, at the left end of the X window's top band.
    const Rect x = x_geometry(h);
    move_pointer({x.left + 12, x.top + 9});
    button(Button1, true);
    button(Button1, false);
    ASSERT_TRUE(pump_until([&] { return menu_shot().taken; }, 5000))
        << "the menu did not open (or never reached the screen)";
    const MenuShot& shot = menu_shot();
    EXPECT_TRUE(gfx::write_png(shot.screen, KORVEL_BINARY_DIR "/x11_screen_with_menu.png"));
    // The menu hangs under its bar entry, which sits just under the window manager's caption.
    EXPECT_EQ(shot.popup.top, x.top + 19);
    EXPECT_GE(shot.popup.left, x.left);
    EXPECT_LT(shot.popup.left, x.left + 8);
    // Around the menu the screen shows the window's client area as it is drawn.
    const Rect client =
        client_rect(h).translated(client_to_screen(h, {0, 0}).x, client_to_screen(h, {0, 0}).y);
    const Rect right_of_menu{shot.popup.right, client.top, client.right, client.bottom};
    const Rect where = window_rect(h);
    EXPECT_EQ(differing_pixels(
                  crop(shot.screen, right_of_menu),
                  crop(snapshot_window(h), right_of_menu.translated(-where.left, -where.top))),
              0);
}

TEST_F(X11Session, ScreenSnapshotsAreWhatTheServerShows) {
    const Handle under = make_window({60, 50, 420, 330});
    const Handle over = make_window({300, 200, 520, 380}, style::popup | style::visible, "", 0);
    ASSERT_TRUE(pump_until([&] {
        return viewable(under) && viewable(over) && last_of(under, msg::paint) &&
               last_of(over, msg::paint);
    }));
    flush_display();
    const gfx::Surface shot = snapshot_screen();
    ASSERT_EQ(shot.width(), 1024);
    ASSERT_EQ(shot.height(), 768);
    EXPECT_EQ(differing_pixels(shot, capture(x_, DefaultRootWindow(x_))), 0);
    bool opaque = true;
    for (int y = 0; y < shot.height() && opaque; ++y)
        for (int x = 0; x < shot.width() && opaque; ++x)
            opaque = (shot.row(y)[x] >> 24) == 0xFF;
    EXPECT_TRUE(opaque);
    // Each window's pixels where the window is: the upper one whole, the lower one's client
    // area where the upper one leaves it visible.
    EXPECT_EQ(differing_pixels(crop(shot, window_rect(over)), snapshot_window(over)), 0);
    const Point o = client_to_screen(under, {0, 0});
    const Rect visible{o.x, o.y, 300, o.y + client_rect(under).height()};
    const Rect outer = window_rect(under);
    EXPECT_EQ(
        differing_pixels(crop(shot, visible),
                         crop(snapshot_window(under), visible.translated(-outer.left, -outer.top))),
        0);
    EXPECT_TRUE(gfx::write_png(shot, KORVEL_BINARY_DIR "/x11_screen_snapshot.png"));

    // A backend without a screen of its own has nothing to show.
    auto headless = make_backend(BackendKind::Headless);
    ASSERT_NE(headless, nullptr);
    EXPECT_FALSE(headless->capture_screen().has_value());
    // Its clock is the virtual one, and only it moves when asked.
    EXPECT_EQ(headless->clock_kind(), ClockKind::Virtual);
    const std::uint64_t before = headless->now();
    headless->advance_clock(250);
    EXPECT_EQ(headless->now(), before + 250);
}

TEST_F(X11Session, EveryDepthGetsTheRightColours) {
    // Screens of other depths take the pixels through a conversion instead of as they are,
    // both ways: to the window, and back in a screen snapshot.
    struct Case {
        const char* screen;
        int bits;   // bits per channel that must survive
        bool lossy; // the low bits of 8 are gone
    };
    const Case cases[] = {{"320x240x16", 5, true}, {"320x240x30", 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The session and our connection end before their server does.
        shutdown();
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        if (!other_server_.start(c.screen)) {
            ADD_FAILURE() << "an Xvfb of " << c.screen << " did not start";
            continue;
        }
        start_on(other_server_.display());
        const Handle h = make_window({10, 10, 250, 170}, style::popup | style::visible);
        show_and_settle(h);
        const gfx::Surface ours = snapshot_window(h);
        const gfx::Surface shown = capture(x_, xid(h));
        EXPECT_EQ(differing_pixels(shown, ours, c.bits), 0);
        if (c.lossy) {
            EXPECT_GT(differing_pixels(shown, ours, 8), 0);
        }
        const gfx::Surface shot = snapshot_screen();
        ASSERT_EQ(shot.width(), 320);
        const gfx::Surface shot_window = crop(shot, window_rect(h));
        EXPECT_EQ(differing_pixels(shot_window, ours, c.bits), 0);
        EXPECT_EQ(shot.pixel(5, 5) >> 24, 0xFFu);
        EXPECT_EQ(shot.pixel(100, 100) >> 24, 0xFFu);
    }
}

TEST_F(X11Session, TitlesGoToTheNamePropertiesInBothEncodings) {
    const Handle h = make_window({30, 30, 230, 180}, style::overlapped_window | style::visible,
                                 "Caf\xC3\xA9 \xE2\x82\xAC 1 \xD0\x96 \xE6\x97\xA5");
    ASSERT_NE(xid(h), 0u);
    Atom utf8 = XInternAtom(x_, "UTF8_STRING", False);
    ASSERT_TRUE(
        pump_until([&] { return !text_property(x_, xid(h), "WM_NAME", XA_STRING).empty(); }));
    EXPECT_EQ(text_property(x_, xid(h), "_NET_WM_NAME", utf8),
              "Caf\xC3\xA9 \xE2\x82\xAC 1 \xD0\x96 \xE6\x97\xA5");
    // The old property is Latin-1: what it lacks becomes '?', one per character.
    EXPECT_EQ(text_property(x_, xid(h), "WM_NAME", XA_STRING), "Caf\xE9 ? 1 ? ?");
    ASSERT_TRUE(set_window_text(h, "Second"));
    ASSERT_TRUE(
        pump_until([&] { return text_property(x_, xid(h), "_NET_WM_NAME", utf8) == "Second"; }));
    EXPECT_EQ(text_property(x_, xid(h), "WM_NAME", XA_STRING), "Second");
}

TEST_F(X11Session, AWindowsIconBecomesItsIconProperty) {
    const Handle h = make_window({30, 30, 230, 180}, style::overlapped_window | style::visible);
    ASSERT_NE(xid(h), 0u);
    gfx::Surface picture = gfx::Surface::create(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            picture.set_pixel(x, y, 0x80FF0000u + static_cast<std::uint32_t>(y * 2 + x));
    const Handle icon = create_icon(picture);
    send_message(h, msg::set_icon, icon_kind::small, icon);
    const auto read = [&] {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(x_, xid(h), XInternAtom(x_, "_NET_WM_ICON", False), 0, 1024, False,
                               XA_CARDINAL, &actual, &format, &count, &after, &data) == Success &&
            data) {
            // Format-32 items arrive as longs, sign-extended by Xlib: the low 32 bits count.
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(longs[i] & 0xFFFFFFFFul);
            XFree(data);
        }
        return out;
    };
    ASSERT_TRUE(pump_until([&] { return !read().empty(); }));
    // Width, height, then ARGB rows.
    EXPECT_EQ(read(), (std::vector<unsigned long>{2, 3, 0x80FF0000, 0x80FF0001, 0x80FF0002,
                                                  0x80FF0003, 0x80FF0004, 0x80FF0005}));
    destroy_icon(icon);
}

TEST_F(X11Session, GeometryFollowsTheServerBothWays) {
    const Handle h = make_window({50, 40, 350, 240});
    show_and_settle(h);
    seen().clear();
    // The window manager (here: the test) moves and resizes the X window; the window's frame
    // and caption (4 and 18 pixels) stay around it.
    XMoveResizeWindow(x_, xid(h), 200, 150, 400, 300);
    ASSERT_TRUE(pump_until([&] { return window_rect(h) == Rect{196, 128, 604, 454}; }));
    EXPECT_EQ(client_rect(h), (Rect{0, 0, 396, 296}));
    ASSERT_NE(last_of(h, msg::size), nullptr);
    EXPECT_EQ(last_of(h, msg::size)->lparam, make_long(396, 296));
    ASSERT_NE(last_of(h, msg::move), nullptr);
    EXPECT_EQ(last_of(h, msg::move)->lparam, make_long(202, 152));
    // And the program moves it.
    ASSERT_TRUE(move_window(h, 10, 20, 300, 200, true));
    EXPECT_TRUE(pump_until([&] { return x_geometry(h) == Rect{14, 42, 306, 216}; }));
    EXPECT_EQ(window_rect(h), (Rect{10, 20, 310, 220}));
}

TEST_F(X11Session, SizeLimitsBecomeWindowManagerHints) {
    MinMaxInfo limits;
    limits.min_track = {200, 150};
    limits.max_track = {640, 480};
    size_limits() = limits;
    const Handle sizable = make_window({20, 20, 320, 220});
    const Handle fixed = make_window({40, 40, 190, 140}, style::popup | style::visible);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(pump_until([&] { return viewable(fixed); }));
    ASSERT_TRUE(XGetWMNormalHints(x_, xid(sizable), &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_TRUE(hints.flags & PMaxSize);
    // The window manager sizes the X window, which lacks the frame (4 pixels on each side)
    // and the caption (18).
    EXPECT_EQ(hints.min_width, 200 - 8);
    EXPECT_EQ(hints.min_height, 150 - 26);
    EXPECT_EQ(hints.max_width, 640 - 8);
    EXPECT_EQ(hints.max_height, 480 - 26);
    EXPECT_EQ(hints.x, 24);
    EXPECT_EQ(hints.y, 42);
    EXPECT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, StaticGravity);
    // A window without a sizing border keeps its size.
    ASSERT_TRUE(XGetWMNormalHints(x_, xid(fixed), &hints, &supplied));
    EXPECT_EQ(hints.min_width, 150);
    EXPECT_EQ(hints.max_width, 150);
    EXPECT_EQ(hints.min_height, 100);
    EXPECT_EQ(hints.max_height, 100);
}

TEST_F(X11Session, MenusAreOverrideRedirectAndGrabInputWhileTheyTrack) {
    if (!class_info(system_class::menu_popup)) {
        WindowClassInfo c;
        c.name = std::string(system_class::menu_popup);
        c.proc = register_window_proc(&recording_proc);
        ASSERT_NE(register_class(c), 0u);
    }
    const Handle owner = make_window({20, 20, 320, 220});
    show_and_settle(owner);
    const Handle menu = make_window({60, 60, 180, 160}, style::popup | style::visible, "", 0,
                                    system_class::menu_popup);
    ASSERT_NE(xid(menu), 0u);
    ASSERT_TRUE(pump_until([&] { return viewable(menu); }));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x_, xid(menu), &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_FALSE(XGetWindowAttributes(x_, xid(owner), &a) && a.override_redirect);

    set_capture(menu);
    XSync(x_, False);
    const ::Window root = DefaultRootWindow(x_);
    EXPECT_EQ(XGrabPointer(x_, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(XGrabKeyboard(x_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    // A click outside every window of ours still reaches the tracking menu.
    move_pointer({700, 500});
    button(Button1, true);
    button(Button1, false);
    ASSERT_TRUE(pump_until([&] { return last_of(menu, msg::lbutton_up) != nullptr; }));
    EXPECT_EQ(last_of(menu, msg::lbutton_up)->lparam, make_long(700 - 60, 500 - 60));

    release_capture();
    EXPECT_EQ(XGrabPointer(x_, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(x_, CurrentTime);
    EXPECT_EQ(XGrabKeyboard(x_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(x_, CurrentTime);
}

// A popup that takes no activation (a combo box's dropped list) is no window for a window
// manager either: override-redirect, and the window that has the keyboard keeps it. Nobody
// else draws its border: the X window shows the whole window, border included.
TEST_F(X11Session, PopupsThatTakeNoActivationAreOverrideRedirectAndLeaveTheFocus) {
    const Handle owner = make_window({20, 20, 320, 220});
    show_and_settle(owner);
    const Handle list =
        make_window({60, 60, 180, 160}, style::popup | style::border | style::visible, "",
                    ex_style::topmost | ex_style::no_activate);
    ASSERT_NE(xid(list), 0u);
    ASSERT_TRUE(pump_until([&] { return viewable(list); }));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x_, xid(list), &a));
    EXPECT_TRUE(a.override_redirect);
    // Time for a focus change to arrive, were one made.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    pump_until([&] { return std::chrono::steady_clock::now() > until; });
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    EXPECT_EQ(focus, xid(owner));
    EXPECT_EQ(get_focus(), owner);
    EXPECT_EQ(x_geometry(list), Rect(60, 60, 180, 160));
    ASSERT_TRUE(pump_until([&] {
        flush_display();
        return differing_pixels(capture(x_, xid(list)), snapshot_window(list)) == 0;
    }));
}

TEST_F(X11Session, WindowRegionsShapeTheXWindow) {
    // The region is in window coordinates; a framed window's X window starts inside the frame
    // and caption.
    struct Case {
        std::uint32_t style;
        Point x_origin; // of the X window in the window
    };
    const Case cases[] = {{style::popup | style::visible, {0, 0}},
                          {style::overlapped_window | style::visible, {4, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x_origin.y);
        const Handle h = make_window({20, 20, 220, 170}, c.style, "", 0);
        show_and_settle(h);
        Handle a = create_rect_rgn(0, 30, 50, 70);
        Handle b = create_rect_rgn(60, 80, 120, 120);
        ASSERT_NE(combine_rgn(a, a, b, rgn::or_), 0);
        delete_object(b);
        ASSERT_TRUE(set_window_region(h, a, true));
        XSync(x_, False);
        auto shape_of = [&] {
            int count = 0, ordering = 0;
            std::vector<Rect> out;
            XRectangle* r = XShapeGetRectangles(x_, xid(h), ShapeBounding, &count, &ordering);
            for (int i = 0; i < count; ++i)
                out.push_back({r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
            if (r) XFree(r);
            return out;
        };
        const Point o = c.x_origin;
        ASSERT_TRUE(pump_until([&] { return shape_of().size() == 2; }));
        EXPECT_EQ(shape_of()[0], (Rect{0, 30, 50, 70}).translated(-o.x, -o.y));
        EXPECT_EQ(shape_of()[1], (Rect{60, 80, 120, 120}).translated(-o.x, -o.y));
        ASSERT_TRUE(set_window_region(h, 0, true));
        ASSERT_TRUE(pump_until([&] { return shape_of().size() == 1; }));
        EXPECT_EQ(shape_of()[0], (Rect{0, 0, 200 - 2 * o.x, 150 - o.y - o.x}));
        destroy_window(h);
    }
}

TEST_F(X11Session, WindowManagerStatesAndOurOwnReachEachOther) {
    const Handle h = make_window({50, 50, 350, 250});
    show_and_settle(h);
    const Atom state = XInternAtom(x_, "_NET_WM_STATE", False);
    const Atom wm_state = XInternAtom(x_, "WM_STATE", False);
    Atom maximized[2] = {XInternAtom(x_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                         XInternAtom(x_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    // What a window manager writes when the user maximises, minimises and restores.
    XChangeProperty(x_, xid(h), state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(maximized), 2);
    ASSERT_TRUE(pump_until([&] { return is_zoomed(h); }));
    long iconic[2] = {IconicState, 0};
    XChangeProperty(x_, xid(h), wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(iconic), 2);
    ASSERT_TRUE(pump_until([&] { return is_iconic(h); }));
    XDeleteProperty(x_, xid(h), state);
    XDeleteProperty(x_, xid(h), wm_state);
    ASSERT_TRUE(pump_until([&] { return !is_iconic(h) && !is_zoomed(h); }));
    EXPECT_TRUE(pump_until([&] { return viewable(h); }));

    // Without a window manager a minimised window just leaves the screen, and comes back.
    show_window(h, show::minimize);
    EXPECT_TRUE(pump_until([&] { return !viewable(h); }));
    show_window(h, show::restore);
    EXPECT_TRUE(pump_until([&] { return viewable(h); }));
}

TEST_F(X11Session, UnderAWindowManagerStatesAreRequestsAndItsGeometryWins) {
    // The test plays the window manager: it announces itself, carries out map and configure
    // requests, and collects the state requests sent to it.
    const ::Window root = DefaultRootWindow(x_);
    ::Window check = XCreateSimpleWindow(x_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(x_, check, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    XSelectInput(x_, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XChangeProperty(x_, root, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    struct Request {
        Atom type;
        long data[3];
    };
    std::vector<Request> requests;
    each_round_ = [&] {
        while (XPending(x_)) {
            XEvent ev;
            XNextEvent(x_, &ev);
            if (ev.type == MapRequest) {
                XMapWindow(x_, ev.xmaprequest.window);
            } else if (ev.type == ConfigureRequest) {
                const XConfigureRequestEvent& c = ev.xconfigurerequest;
                XWindowChanges changes{c.x, c.y, c.width, c.height, 0, 0, 0};
                XConfigureWindow(x_, c.window,
                                 static_cast<unsigned>(c.value_mask) &
                                     (CWX | CWY | CWWidth | CWHeight),
                                 &changes);
            } else if (ev.type == ClientMessage) {
                requests.push_back(
                    {ev.xclient.message_type,
                     {ev.xclient.data.l[0], ev.xclient.data.l[1], ev.xclient.data.l[2]}});
            }
        }
        XSync(x_, False);
    };
    auto count_of = [&](const char* type) {
        const Atom a = XInternAtom(x_, type, False);
        return std::count_if(requests.begin(), requests.end(),
                             [&](const Request& r) { return r.type == a; });
    };
    const Atom net_state = XInternAtom(x_, "_NET_WM_STATE", False);
    const Atom wm_state = XInternAtom(x_, "WM_STATE", False);
    Atom maximized[2] = {XInternAtom(x_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                         XInternAtom(x_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};

    ASSERT_TRUE(pump_until([] { return true; })); // the backend notices the window manager
    const Handle h = make_window({50, 50, 350, 250});
    ASSERT_TRUE(pump_until([&] { return viewable(h) && last_of(h, msg::paint); }));
    // The X window lacks the window's frame and caption; the window manager puts its own
    // around it.
    auto outer_of = [](const Rect& x) {
        return Rect{x.left - 4, x.top - 22, x.right + 4, x.bottom + 4};
    };

    // Minimising is a request; the window manager unmaps the window itself.
    show_window(h, show::minimize);
    ASSERT_TRUE(pump_until([&] { return count_of("WM_CHANGE_STATE") == 1; }));
    EXPECT_EQ(requests.back().data[0], IconicState);
    EXPECT_TRUE(viewable(h));
    long iconic[2] = {IconicState, 0};
    XChangeProperty(x_, xid(h), wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(iconic), 2);
    XUnmapWindow(x_, xid(h));
    ASSERT_TRUE(pump_until([&] { return !viewable(h); }));
    EXPECT_TRUE(is_iconic(h));
    show_window(h, show::restore);
    // The window manager marks the window normal as it maps it again; the notice is handled
    // while the restore request is recent, as with a real window manager, before anything else
    // is asked.
    long normal[2] = {NormalState, 0};
    XChangeProperty(x_, xid(h), wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(normal), 2);
    XSync(x_, False);
    ASSERT_TRUE(pump_until([&] { return viewable(h); }));
    pump_until([] { return false; }, 100);

    // Maximising is a request too, and the window manager's geometry is the one that counts.
    const auto state_requests = count_of("_NET_WM_STATE");
    show_window(h, show::maximized);
    ASSERT_TRUE(pump_until([&] { return count_of("_NET_WM_STATE") == state_requests + 1; }));
    EXPECT_EQ(requests.back().data[0], 1);
    EXPECT_EQ(static_cast<Atom>(requests.back().data[1]), maximized[0]);
    EXPECT_EQ(static_cast<Atom>(requests.back().data[2]), maximized[1]);
    EXPECT_EQ(x_geometry(h), (Rect{54, 72, 346, 246}));
    XMoveResizeWindow(x_, xid(h), 0, 20, 1024, 748);
    XChangeProperty(x_, xid(h), net_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(maximized), 2);
    ASSERT_TRUE(pump_until([&] { return window_rect(h) == outer_of({0, 20, 1024, 768}); }));
    EXPECT_TRUE(is_zoomed(h));

    // The user restores and maximises through the window manager, which reports the geometry
    // and the state in either order. The window follows without asking for anything back.
    struct Step {
        bool maximize;
        bool state_first;
        Rect geometry; // of the X window
    };
    const Step steps[] = {{false, false, {50, 50, 350, 250}},
                          {true, true, {0, 20, 1024, 768}},
                          {false, true, {60, 70, 360, 270}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state_first);
        auto geometry = [&] {
            XMoveResizeWindow(x_, xid(h), step.geometry.left, step.geometry.top,
                              static_cast<unsigned>(step.geometry.width()),
                              static_cast<unsigned>(step.geometry.height()));
        };
        auto state = [&] {
            if (step.maximize)
                XChangeProperty(x_, xid(h), net_state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(maximized), 2);
            else
                XDeleteProperty(x_, xid(h), net_state);
        };
        if (step.state_first) {
            state();
            geometry();
        } else {
            geometry();
            state();
        }
        ASSERT_TRUE(pump_until([&] {
            return is_zoomed(h) == step.maximize && window_rect(h) == outer_of(step.geometry);
        })) << "zoomed "
            << is_zoomed(h) << " rect " << window_rect(h).left << "," << window_rect(h).top << ","
            << window_rect(h).right << "," << window_rect(h).bottom << " x " << x_geometry(h).left
            << "," << x_geometry(h).top << "," << x_geometry(h).right << ","
            << x_geometry(h).bottom;
        // Settled: nothing more changes, and nothing was asked of the window manager.
        pump_until([] { return false; }, 100);
        EXPECT_EQ(window_rect(h), outer_of(step.geometry));
        EXPECT_EQ(x_geometry(h), step.geometry);
        EXPECT_EQ(count_of("_NET_WM_STATE"), state_requests + 1);
    }
    each_round_ = nullptr;
    XDeleteProperty(x_, root, supporting);
    XSelectInput(x_, root, NoEventMask);
    XSync(x_, False);
}

TEST_F(X11Session, TimersWakeTheWaitingLoop) {
    const Handle h = make_window({20, 20, 120, 120}, style::popup | style::visible);
    ASSERT_TRUE(kill_timer(0, ticker_)); // only the window's timer wakes the loop now
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(set_timer(h, 7, 80), 0u);
    ASSERT_TRUE(pump_until([&] { return last_of(h, msg::timer) != nullptr; }));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(70));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST_F(X11Session, ShutdownFreesEveryXWindow) {
    const Handle a = make_window({20, 20, 220, 170});
    const Handle b = make_window({40, 40, 240, 190}, style::popup | style::visible);
    ASSERT_TRUE(pump_until([&] { return viewable(a) && viewable(b); }));
    const unsigned long ids[] = {xid(a), xid(b)};
    shutdown();
    XSync(x_, False);
    auto* previous = XSetErrorHandler(&ignore_x_errors);
    for (unsigned long id : ids) {
        XWindowAttributes attributes{};
        EXPECT_FALSE(XGetWindowAttributes(x_, id, &attributes)) << std::hex << id;
    }
    XSetErrorHandler(previous);
}

TEST(X11LostConnection, EndsTheProgramWithAMessage) {
    if (!g_xvfb->server.running())
        KORVEL_WITHOUT_X_SERVER("Xvfb could not start (" << g_xvfb->server.error() << ")");
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            XvfbServer doomed;
            if (!doomed.start()) std::_Exit(4);
            setenv("DISPLAY", doomed.display().c_str(), 1);
            std::string why;
            auto backend = x11::make_x11_backend(&why);
            if (!backend) std::_Exit(2);
            doomed.kill_now();
            struct : EventSink {
                void pointer_moved(Point) override {}
                void pointer_button(MouseButton, ButtonAction, Point) override {}
                void pointer_wheel(int, Point) override {}
                void key(int, KeyAction, int, bool, std::string_view) override {}
                void pointer_left() override {}
                void window_exposed(Handle, Rect) override {}
                void window_configured(Handle, Rect) override {}
                void window_frame_extents(Handle, std::optional<FrameExtents>) override {}
                void window_close_requested(Handle) override {}
                void lock_keys(bool, bool) override {}
                void window_focus(Handle, bool) override {}
                void window_state(Handle, int) override {}
            } sink;
            backend->wait(sink, backend->now() + 10000);
            std::_Exit(3); // the wait came back: the loss went unnoticed
        },
        ::testing::ExitedWithCode(1), "lost the connection to the X display");
}

} // namespace
#endif
