// Presenting on X11: pixels through shared memory or plain requests show the same picture, only
// what changed is sent, segments go away with their windows, and under a real window manager
// (openbox) the first frame reaches the screen and a maximised window keeps its client edge.
#ifndef KORVEL_NO_X11
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "platform/x11/x11_backend.h"
#include "support/platform_session.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros would break it.
#include "x11/openbox_wm.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace korvel::platform;

namespace {

// What the test window paints: columns of changing colour, and a band whose colour is `band`.
struct Scene {
    ColorRef band = rgb(200, 40, 40);
    Rect band_rect{20, 30, 120, 60};
    long paints = 0;
};

Scene& scene() {
    static Scene s;
    return s;
}

LResult scene_proc(Handle w, Msg m, WParam wp, LParam lp) {
    if (m == msg::paint) {
        PaintInfo info;
        if (Handle dc = begin_paint(w, &info)) {
            const Rect c = client_rect(w);
            for (int x = 0; x < c.width(); x += 3) {
                Handle b = create_solid_brush(rgb(x % 256, (x * 7) % 256, 255 - x % 256));
                fill_rect(dc, {x, 0, x + 3, c.height()}, b);
                delete_object(b);
            }
            Handle b = create_solid_brush(scene().band);
            fill_rect(dc, scene().band_rect, b);
            delete_object(b);
        }
        end_paint(w, info);
        ++scene().paints;
        return 0;
    }
    return def_window_proc(w, m, wp, lp);
}

// The screen (or a window) as the X server shows it.
gfx::Surface grab(Display* x, ::Window from, Rect r) {
    gfx::Surface out = gfx::Surface::create(r.width(), r.height());
    XImage* image = XGetImage(x, from, r.left, r.top, static_cast<unsigned>(r.width()),
                              static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
    if (!image) return {};
    for (int y = 0; y < r.height(); ++y)
        for (int i = 0; i < r.width(); ++i)
            out.row(y)[i] = static_cast<std::uint32_t>(XGetPixel(image, i, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

// Pixels of `shown` that differ from `ours` at (ox, oy) (alpha ignored).
int differing(const gfx::Surface& shown, const gfx::Surface& ours, int ox, int oy) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            n += (shown.row(y)[x] & 0xFFFFFF) != (ours.row(y + oy)[x + ox] & 0xFFFFFF);
    return n;
}

std::uint32_t pixel_of(ColorRef c) {
    return (static_cast<std::uint32_t>(red_of(c)) << 16) |
           (static_cast<std::uint32_t>(green_of(c)) << 8) | blue_of(c);
}

// Shared-memory segments this process made that still exist.
int segments_of_this_process() {
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string key, id, perms, size;
        long cpid = 0;
        f >> key >> id >> perms >> size >> cpid;
        n += cpid == getpid();
    }
    return n;
}

class X11Present : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server().start(); }
    static void TearDownTestSuite() { server().stop(); }
    static korvel_test::XvfbServer& server() {
        static korvel_test::XvfbServer s;
        return s;
    }

    void SetUp() override {
        if (!server().running())
            KORVEL_WITHOUT_X_SERVER("Xvfb could not start (" << server().error() << ")");
        setenv("DISPLAY", server().display().c_str(), 1);
        x_ = XOpenDisplay(server().display().c_str());
        ASSERT_NE(x_, nullptr);
        scene() = Scene{};
    }

    void TearDown() override {
        if (initialized()) shutdown();
        unsetenv("KORVEL_X11_SHM");
        wm_.stop();
        if (x_) XCloseDisplay(x_);
        remote_.stop(); // after every connection to it has gone
    }

    void start_session(const char* shm) {
        if (shm)
            setenv("KORVEL_X11_SHM", shm, 1);
        else
            unsetenv("KORVEL_X11_SHM");
        SessionOptions options;
        options.backend = BackendKind::X11;
        std::string why;
        ASSERT_TRUE(initialize(options, &why)) << why;
        WindowClassInfo c;
        c.name = "PresentScene";
        c.proc = register_window_proc(&scene_proc);
        ASSERT_NE(register_class(c), 0u);
        set_timer(0, 0, 10); // keeps waits short while the test polls
    }

    void start_openbox() {
        if (!wm_.start(server().display())) {
            if (korvel_test::in_ci())
                FAIL() << "openbox: " << wm_.error() << " (CI is set: the test must run)";
            else
                GTEST_SKIP() << "openbox: " << wm_.error();
        }
    }

    Handle make_window(Rect r, std::uint32_t style = style::overlapped_window | style::visible) {
        return korvel_test::make_window("PresentScene", style, 0, r, "Present",
                                        ex_style::client_edge);
    }

    bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            Message m;
            while (peek_message(&m, 0, 0, 0, PeekMode::Remove))
                dispatch_message(m);
            flush_display();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            wait_message();
        }
    }

    // The X window on the screen.
    Rect x_on_screen(Handle h) {
        const ::Window id = x11::native_window(h);
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x_, id, &a)) return {};
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(x_, id, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
        return {x, y, x + a.width, y + a.height};
    }

    bool viewable(Handle h) {
        XWindowAttributes a{};
        return XGetWindowAttributes(x_, x11::native_window(h), &a) && a.map_state == IsViewable;
    }

    // Differing pixels between the X window's contents and the window's own backing surface.
    int shown_versus_ours(Handle h) {
        const Rect x = x_on_screen(h);
        const Rect outer = window_rect(h);
        const gfx::Surface shown = grab(x_, x11::native_window(h), {0, 0, x.width(), x.height()});
        const gfx::Surface ours = snapshot_window(h);
        if (shown.empty() || ours.empty()) return -1;
        return differing(shown, ours, x.left - outer.left, x.top - outer.top);
    }

    Display* x_ = nullptr;
    korvel_test::OpenboxWm wm_;
    korvel_test::XvfbServer remote_; // a second server, for a test that needs its own
};

TEST_F(X11Present, SharedMemoryAndPlainRequestsShowTheSamePictureAndOnlyWhatChanged) {
    struct Case {
        const char* setting;
        bool shm;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0", false}}) {
        SCOPED_TRACE(c.shm ? "shared memory" : "plain requests");
        start_session(c.setting);
        ASSERT_EQ(x11::presents_through_shm(), c.shm);
        const Handle h = make_window({40, 40, 440, 340});
        ASSERT_TRUE(pump_until([&] { return viewable(h) && scene().paints > 0; }));
        EXPECT_EQ(shown_versus_ours(h), 0);

        // Frames in quick succession: the last one is what the screen shows.
        for (int i = 0; i < 20; ++i) {
            scene().band = rgb(10 * i, 255 - 10 * i, 60);
            invalidate_rect(h, &scene().band_rect, false);
            Message m;
            while (peek_message(&m, 0, 0, 0, PeekMode::Remove))
                dispatch_message(m);
            flush_display();
        }
        EXPECT_EQ(shown_versus_ours(h), 0);

        // Only the damaged part goes out: pixels put behind our back elsewhere stay.
        const ::Window id = x11::native_window(h);
        GC gc = XCreateGC(x_, id, 0, nullptr);
        XSetForeground(x_, gc, 0x00FF00);
        XFillRectangle(x_, id, gc, 300, 200, 10, 10);
        XFreeGC(x_, gc);
        XSync(x_, False);
        scene().band = rgb(0, 0, 255);
        invalidate_rect(h, &scene().band_rect, false);
        ASSERT_TRUE(pump_until([&] {
            const Rect x = x_on_screen(h);
            const Point c = client_to_screen(h, {scene().band_rect.left, scene().band_rect.top});
            const gfx::Surface s =
                grab(x_, id, {c.x - x.left, c.y - x.top, c.x - x.left + 1, c.y - x.top + 1});
            return !s.empty() && s.row(0)[0] == 0x0000FF;
        }));
        const gfx::Surface untouched = grab(x_, id, {300, 200, 310, 210});
        ASSERT_FALSE(untouched.empty());
        EXPECT_EQ(untouched.row(5)[5], 0x00FF00u);
        shutdown();
    }
}

TEST_F(X11Present, SegmentsGoAwayWithTheirWindows) {
    const int before = segments_of_this_process();
    start_session(nullptr);
    ASSERT_TRUE(x11::presents_through_shm());
    const Handle a = make_window({10, 10, 210, 160});
    const Handle b = make_window({600, 10, 800, 160});
    ASSERT_TRUE(pump_until([&] { return viewable(a) && viewable(b) && scene().paints >= 2; }));
    EXPECT_EQ(segments_of_this_process(), before + 2);
    // Growing needs a larger segment; the old one goes.
    ASSERT_TRUE(move_window(a, 10, 10, 400, 300, true));
    const long painted = scene().paints;
    ASSERT_TRUE(pump_until([&] { return scene().paints > painted && shown_versus_ours(a) == 0; }));
    EXPECT_EQ(segments_of_this_process(), before + 2);
    ASSERT_TRUE(destroy_window(a));
    XSync(x_, False);
    flush_display();
    EXPECT_EQ(segments_of_this_process(), before + 1);
    shutdown();
    EXPECT_EQ(segments_of_this_process(), before);
}

TEST_F(X11Present, AServerThatCannotReachOurMemoryGetsPlainRequestsAndKeepsNoSegment) {
    // Over TCP the server cannot tell who we are and refuses our private segments, as a remote
    // server would.
    remote_.listen_tcp(true);
    if (!remote_.start())
        KORVEL_WITHOUT_X_SERVER("Xvfb could not start (" << remote_.error() << ")");
    const std::string display = "localhost" + remote_.display();
    XCloseDisplay(x_);
    x_ = XOpenDisplay(display.c_str());
    ASSERT_NE(x_, nullptr) << display;
    setenv("DISPLAY", display.c_str(), 1);
    const int before = segments_of_this_process();
    start_session(nullptr);
    const Handle h = make_window({40, 40, 340, 240});
    ASSERT_TRUE(pump_until([&] { return viewable(h) && scene().paints > 0; }));
    EXPECT_FALSE(x11::presents_through_shm());
    EXPECT_EQ(shown_versus_ours(h), 0);
    EXPECT_EQ(segments_of_this_process(), before);
    shutdown();
}

TEST_F(X11Present, UnderOpenboxTheFirstFrameReachesTheScreenBeforeAnythingElse) {
    start_openbox();
    if (HasFatalFailure() || IsSkipped()) return;
    start_session(nullptr);
    // A program that ends right after it starts: the window is made, painted and presented
    // once, without waiting for any event, and then closed.
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const Handle h = make_window({100 + 10 * run, 100, 400 + 10 * run, 300});
        scene().band = rgb(250, 200, 10 * run);
        Message m;
        while (peek_message(&m, 0, 0, 0, PeekMode::Remove))
            dispatch_message(m);
        flush_display();
        const Point p =
            client_to_screen(h, {scene().band_rect.left + 5, scene().band_rect.top + 5});
        const gfx::Surface s = grab(x_, DefaultRootWindow(x_), {p.x, p.y, p.x + 1, p.y + 1});
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.row(0)[0], pixel_of(scene().band));
        ASSERT_TRUE(destroy_window(h));
        flush_display();
    }
}

TEST_F(X11Present, UnderOpenboxTheOuterRectangleHoldsItsFrameAndAMaximisedWindowItsClientEdge) {
    start_openbox();
    if (HasFatalFailure() || IsSkipped()) return;
    start_session(nullptr);
    const Handle h = make_window({100, 100, 500, 400});
    const Atom extents_atom = XInternAtom(x_, "_NET_FRAME_EXTENTS", False);
    auto frame_of = [&](Handle w) -> std::optional<std::array<long, 4>> {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<std::array<long, 4>> out;
        if (XGetWindowProperty(x_, x11::native_window(w), extents_atom, 0, 4, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            if (count == 4) {
                const auto* v = reinterpret_cast<const long*>(data);
                out = std::array<long, 4>{v[0], v[1], v[2], v[3]};
            }
            XFree(data);
        }
        return out;
    };
    // The outer rectangle is the X window with openbox's frame (left, right, top, bottom).
    auto outer_matches = [&] {
        const auto f = frame_of(h);
        const Rect x = x_on_screen(h);
        return f && window_rect(h) == Rect{x.left - static_cast<int>((*f)[0]),
                                           x.top - static_cast<int>((*f)[2]),
                                           x.right + static_cast<int>((*f)[1]),
                                           x.bottom + static_cast<int>((*f)[3])};
    };
    ASSERT_TRUE(pump_until([&] { return viewable(h) && scene().paints > 0 && outer_matches(); }));
    const auto normal_frame = frame_of(h);
    ASSERT_TRUE(normal_frame);
    EXPECT_GT((*normal_frame)[2], 0); // openbox has a title bar
    // The client area is where the X window shows it, inside our client edge.
    const Rect client_before = client_rect(h);
    EXPECT_EQ(client_to_screen(h, {0, 0}),
              (Point{x_on_screen(h).left + 2, x_on_screen(h).top + 2}));

    show_window(h, show::maximized);
    const Size screen = screen_size();
    ASSERT_TRUE(pump_until([&] {
        const Rect x = x_on_screen(h);
        return is_zoomed(h) && x.width() > screen.width * 9 / 10 && outer_matches() &&
               client_to_screen(h, {0, 0}) == Point{x.left + 2, x.top + 2};
    })) << "x "
        << x_on_screen(h).left << "," << x_on_screen(h).top << "," << x_on_screen(h).right << ","
        << x_on_screen(h).bottom;
    ASSERT_TRUE(pump_until([&] { return shown_versus_ours(h) == 0; }));
    EXPECT_NE(client_rect(h), client_before);

    // The whole client edge is on the screen, and the screen shows it as we drew it.
    const Rect x = x_on_screen(h);
    EXPECT_GE(x.left, 0);
    EXPECT_GE(x.top, 0);
    EXPECT_LE(x.right, screen.width);
    EXPECT_LE(x.bottom, screen.height);
    const gfx::Surface shown = grab(x_, DefaultRootWindow(x_), x);
    const gfx::Surface ours = snapshot_window(h);
    const Rect outer = window_rect(h);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(differing(shown, ours, x.left - outer.left, x.top - outer.top), 0);
    // The sunken edge: its outer line is the shadow grey, its inner line darker, on all sides,
    // and the client area starts inside it.
    const int w = x.width(), hh = x.height();
    const std::uint32_t shadow = shown.row(0)[w / 2];
    const std::uint32_t inner = shown.row(1)[w / 2];
    EXPECT_EQ(shown.row(hh / 2)[0], shadow);
    EXPECT_EQ(shown.row(hh / 2)[1], inner);
    EXPECT_NE(shadow, inner);
    EXPECT_NE(shown.row(hh / 2)[2], inner);
    EXPECT_NE(shown.row(hh - 1)[w / 2], shown.row(hh - 3)[w / 2]);
    EXPECT_NE(shown.row(hh / 2)[w - 1], shown.row(hh / 2)[w - 3]);
}

// A program that puts its window at a saved place before showing it (created, moved and sized,
// then shown): under openbox the client area stays where the program put it, and the window
// system's rectangles follow the X window's real place.
TEST_F(X11Present, UnderOpenboxAWindowPlacedBeforeItIsShownStaysThere) {
    start_openbox();
    if (HasFatalFailure() || IsSkipped()) return;
    start_session(nullptr);
    const Handle h = make_window({100, 100, 500, 400}, style::overlapped_window);
    ASSERT_TRUE(set_window_pos(h, 0, 150, 120, 420, 320, swp::no_zorder | swp::no_activate));
    const Point client = client_to_screen(h, {0, 0});
    show_window(h, show::normal);
    ASSERT_TRUE(pump_until([&] { return viewable(h) && scene().paints > 0; }));
    // Time for the window manager's late events.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    pump_until([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(client_to_screen(h, {0, 0}), client);
    const Rect x = x_on_screen(h);
    EXPECT_EQ(client_to_screen(h, {0, 0}), (Point{x.left + 2, x.top + 2})) // the client edge
        << "x " << x.left << "," << x.top;
    EXPECT_EQ(x.width(), 420 - 8);
}

} // namespace
#endif
