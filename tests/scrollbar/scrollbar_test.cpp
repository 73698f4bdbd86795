// Scroll bars: the platform's values and their limits, the scroll-bar control and a window's own
// bars driven by the mouse (arrows, page areas, the thumb, auto-repeat), the keyboard and the
// wheel, their pixels, and TScrollBar with its callbacks per scroll request.
#include "classes/dialog.h"
#include "classes/scrollbar.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/system_colors.h"
#include "platform/scroll_bar.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "support/pixel_compare.h"
#include "winapi/app.h"
#include "winapi/native.h"
#include "winapi/scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

constexpr int kBar = 16; // thickness of a window's own bars and of arrow boxes

class ScrollBars : public korvel_test::ErrorRecordingTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
    }
    void TearDown() override {
        pf::set_idle_handler(nullptr);
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        restore_error_handler();
        EXPECT_TRUE(errors.empty());
    }

    // A popup window at (100, 100), 300 x 200 pixels, with the scroll bars asked for.
    static std::shared_ptr<TWindow> make_window(bool lVScroll, bool lHScroll) {
        auto w = std::make_shared<TWindow>();
        std::uint32_t style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        if (lVScroll) style |= WS_VSCROLL;
        if (lHScroll) style |= WS_HSCROLL;
        w->New(100, 100, 299, 399, "Scroll", style, nullptr, nullptr, nullptr, nullptr, lVScroll,
               lHScroll, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt, std::nullopt,
               std::nullopt, std::nullopt, true);
        return w;
    }

    static std::shared_ptr<TScrollBar> vbar(const std::shared_ptr<TWindow>& w) {
        return std::dynamic_pointer_cast<TScrollBar>(w->oVScroll);
    }

    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            if (pf::is_dialog_message(m.window, m)) continue;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    static void click(pf::Point screen) {
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
        pump();
    }

    static void key(int vk) {
        pf::inject_key(vk, pf::KeyAction::Press);
        pf::inject_key(vk, pf::KeyAction::Release);
        pump();
    }

    // The window's vertical bar strip on the screen: right of the client area, as tall as it.
    static pf::Rect vertical_strip(Handle h) {
        const pf::Point c = pf::client_to_screen(h, {0, 0});
        const pf::Rect cr = pf::client_rect(h);
        return {c.x + cr.width(), c.y, c.x + cr.width() + kBar, c.y + cr.height()};
    }
};

// Counts the calls of each callback of a bar.
struct Calls {
    int up = 0, down = 0, top = 0, bottom = 0, page_up = 0, page_down = 0;
    std::vector<int> pos, track;
    void attach(TScrollBar& b) {
        b.bGoUp = [this] { ++up; };
        b.bGoDown = [this] { ++down; };
        b.bGoTop = [this] { ++top; };
        b.bGoBottom = [this] { ++bottom; };
        b.bPageUp = [this] { ++page_up; };
        b.bPageDown = [this] { ++page_down; };
        b.bPos = [this](int n) { pos.push_back(n); };
        b.bTrack = [this](int n) { track.push_back(n); };
    }
    std::vector<int> counts() const { return {up, down, top, bottom, page_up, page_down}; }
};

// ---- the platform's values ----------------------------------------------------------------

TEST_F(ScrollBars, ValuesStayWithinTheirLimits) {
    auto w = make_window(true, false);
    struct Case {
        int min, max;
        std::uint32_t page;
        int pos;
        int want_max;
        std::uint32_t want_page;
        int want_pos;
    };
    const Case cases[] = {
        {0, 10, 0, 15, 10, 0, 10}, // beyond the end: the maximum
        {0, 10, 0, -3, 10, 0, 0},  // before the start: the minimum
        {0, 10, 4, 10, 10, 4, 7},  // a page ends the positions a page before the maximum
        {0, 10, 1, 10, 10, 1, 10}, // a page of 1 reaches the maximum
        {0, 10, 20, 5, 10, 11, 0}, // a page larger than the range is the range
        {5, 3, 0, 9, 5, 0, 5},     // a maximum below the minimum becomes the minimum
        {-20, -10, 3, -1, -10, 3, -12},
    };
    for (const int bar : {pf::scroll_bar_kind::vertical, pf::scroll_bar_kind::horizontal}) {
        for (const Case& c : cases) {
            pf::ScrollInfo in;
            in.mask = pf::scroll_info_mask::range | pf::scroll_info_mask::page |
                      pf::scroll_info_mask::pos;
            in.min = c.min;
            in.max = c.max;
            in.page = c.page;
            in.pos = c.pos;
            EXPECT_EQ(pf::set_scroll_info(w->hWnd, bar, in, true), c.want_pos);
            pf::ScrollInfo out;
            out.mask = pf::scroll_info_mask::all;
            ASSERT_TRUE(pf::get_scroll_info(w->hWnd, bar, &out));
            EXPECT_EQ(out.min, c.min);
            EXPECT_EQ(out.max, c.want_max);
            EXPECT_EQ(out.page, c.want_page);
            EXPECT_EQ(out.pos, c.want_pos);
            EXPECT_EQ(out.track_pos, c.want_pos);
        }
    }
    // Setting the position answers the previous one and clamps the new one.
    pf::ScrollInfo no_page;
    no_page.mask = pf::scroll_info_mask::page;
    pf::set_scroll_info(w->hWnd, 1, no_page, false);
    pf::set_scroll_range(w->hWnd, 1, 0, 50, false);
    pf::set_scroll_pos(w->hWnd, 1, 20, false);
    EXPECT_EQ(pf::set_scroll_pos(w->hWnd, 1, 70, false), 20);
    EXPECT_EQ(pf::get_scroll_pos(w->hWnd, 1), 50);
    // A narrower range pulls the position in.
    pf::set_scroll_range(w->hWnd, 1, 0, 30, false);
    EXPECT_EQ(pf::get_scroll_pos(w->hWnd, 1), 30);
}

TEST_F(ScrollBars, BadWindowsAndBarsFail) {
    auto w = make_window(true, false);
    pf::ScrollInfo info;
    info.mask = pf::scroll_info_mask::all;
    EXPECT_FALSE(pf::get_scroll_info(0, 1, &info));
    EXPECT_FALSE(pf::get_scroll_info(w->hWnd, 3, &info));
    EXPECT_FALSE(pf::get_scroll_info(w->hWnd, -1, &info));
    // The control's bar belongs to scroll-bar controls only.
    EXPECT_FALSE(pf::get_scroll_info(w->hWnd, pf::scroll_bar_kind::control, &info));
    EXPECT_FALSE(pf::set_scroll_range(w->hWnd, pf::scroll_bar_kind::control, 0, 9, true));
    EXPECT_EQ(pf::get_scroll_range(w->hWnd, pf::scroll_bar_kind::control), std::nullopt);
    EXPECT_EQ(pf::set_scroll_pos(0x12345, 1, 3, true), 0);
    EXPECT_EQ(GETSCROLLRANGE(0, 1), (std::array<int, 2>{0, 0}));
    EXPECT_FALSE(SETSCROLLINFO(0, 1, 5));
}

TEST_F(ScrollBars, SetScrollInfoAnswersTrueForABarAtItsStart) {
    // The platform call answers the position; 0 is a success like any other.
    auto w = make_window(true, false);
    SETSCROLLRANGE(w->hWnd, 1, 0, 100);
    SETSCROLLPOS(w->hWnd, 1, 0);
    ASSERT_EQ(GETSCROLLPOS(w->hWnd, 1), 0);
    EXPECT_TRUE(SETSCROLLINFO(w->hWnd, 1, 10));
    pf::ScrollInfo out;
    out.mask = pf::scroll_info_mask::page;
    ASSERT_TRUE(pf::get_scroll_info(w->hWnd, 1, &out));
    EXPECT_EQ(out.page, 10u);
}

TEST_F(ScrollBars, ControlMessagesReachTheSameValues) {
    auto w = make_window(false, false);
    pf::CreateWindowArgs a;
    a.class_name = pf::system_class::scroll_bar;
    a.style = WS_CHILD | WS_VISIBLE | pf::scroll_bar_style::vertical;
    a.width = 16;
    a.height = 100;
    a.parent = w->hWnd;
    const Handle sb = pf::create_window(a);
    ASSERT_NE(sb, 0u);
    pf::send_message(sb, pf::scroll_bar_msg::set_range, 10, 20);
    EXPECT_EQ(pf::send_message(sb, pf::scroll_bar_msg::set_pos, 25, 1), 10);
    EXPECT_EQ(pf::send_message(sb, pf::scroll_bar_msg::get_pos, 0, 0), 20);
    int lo = 0, hi = 0;
    pf::send_message(sb, pf::scroll_bar_msg::get_range, reinterpret_cast<WParam>(&lo),
                     reinterpret_cast<LParam>(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    EXPECT_EQ(pf::get_scroll_pos(sb, pf::scroll_bar_kind::control), 20);
    EXPECT_EQ(pf::send_message(sb, WM_GETDLGCODE, 0, 0), 1); // the arrows are the bar's
}

// ---- TScrollBar ------------------------------------------------------------------------------

TEST_F(ScrollBars, ControlNewPlacesAVerticalBarInCells) {
    auto w = make_window(false, false);
    auto sb = std::make_shared<TScrollBar>();
    sb->New(1, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, w);
    ASSERT_NE(sb->hWnd, 0u);
    EXPECT_EQ(pf::class_name_of(sb->hWnd), "SCROLLBAR");
    EXPECT_EQ(sb->nTop, 14);
    EXPECT_EQ(sb->nLeft, 16);
    EXPECT_EQ(sb->nBottom, 113);
    EXPECT_EQ(sb->nRight, 31);
    EXPECT_EQ(pf::window_rect_in_parent(sb->hWnd), (pf::Rect{16, 14, 32, 114}));
    EXPECT_EQ(sb->GetRange(), (std::array<int, 2>{0, 0}));
    EXPECT_FALSE(sb->lIsChild);
    EXPECT_EQ(sb->nBarCode(), 2);
    EXPECT_EQ(sb->nOrientation(), 1);
    EXPECT_TRUE(pf::get_window_long(sb->hWnd, GWL_STYLE) & pf::scroll_bar_style::vertical);
    EXPECT_EQ(w->aControls.size(), 1u);
    // Changing the orientation changes the native style only.
    sb->nOrientation(2);
    EXPECT_FALSE(pf::get_window_long(sb->hWnd, GWL_STYLE) & pf::scroll_bar_style::vertical);
    EXPECT_EQ(sb->nOrientation(), 1);
    auto h = std::make_shared<TScrollBar>();
    h->New(0, 0, 0, 9, 1, false, w);
    EXPECT_EQ(pf::window_rect_in_parent(h->hWnd), (pf::Rect{0, 0, 100, 17}));
    EXPECT_EQ(h->nOrientation(), 2);
}

TEST_F(ScrollBars, WindowNewGivesTheWindowItsBarObjects) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    ASSERT_TRUE(v);
    EXPECT_FALSE(w->oHScroll);
    EXPECT_TRUE(v->lIsChild);
    EXPECT_TRUE(v->lVertical);
    EXPECT_EQ(v->hWnd, 0u);
    EXPECT_EQ(v->hBarWnd(), w->hWnd);
    EXPECT_EQ(v->nBarCode(), 1);
    // The built-in bar's range and position are the window's vertical bar's.
    EXPECT_EQ(GETSCROLLRANGE(w->hWnd, 1), (std::array<int, 2>{1, 2}));
    EXPECT_EQ(GETSCROLLPOS(w->hWnd, 1), 1);
    v->SetPos(2);
    EXPECT_EQ(GETSCROLLPOS(w->hWnd, 1), 2);
    EXPECT_EQ(GETSCROLLPOS(w->hWnd, 0), 0);
    auto both = make_window(true, true);
    auto hz = std::dynamic_pointer_cast<TScrollBar>(both->oHScroll);
    ASSERT_TRUE(hz);
    EXPECT_FALSE(hz->lVertical);
    EXPECT_EQ(hz->nBarCode(), 0);
}

TEST_F(ScrollBars, MovesKeepToTheRangeAndAlwaysRunTheirCallback) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    Calls calls;
    calls.attach(*v);
    v->SetRange(0, 10);
    v->nPgStep = 4;
    v->GoUp(); // at the minimum: no move, the callback still runs
    EXPECT_EQ(v->GetPos(), 0);
    EXPECT_EQ(calls.up, 1);
    v->SetPos(8);
    v->PageDown(); // 12 goes to the platform, which keeps 10
    EXPECT_EQ(v->GetPos(), 10);
    EXPECT_EQ(calls.page_down, 1);
    v->GoDown();
    EXPECT_EQ(v->GetPos(), 10);
    EXPECT_EQ(calls.down, 1);
    EXPECT_TRUE(v->SetPage(3));
    EXPECT_EQ(v->nPgStep, 3);
}

// The scroll requests of the window's own bar (hWndScroll 0) and of a control (its handle), and
// what each does to a bar at 5 of 0..10 with a page step of 3.
TEST_F(ScrollBars, EachScrollRequestRunsItsMove) {
    struct Case {
        int code;
        std::vector<int> counts; // up, down, top, bottom, page up, page down
        int pos;
        std::vector<int> thumb_pos, thumb_track;
    };
    const Case cases[] = {
        {0, {1, 0, 0, 0, 0, 0}, 4, {}, {}},  {1, {0, 1, 0, 0, 0, 0}, 6, {}, {}},
        {2, {0, 0, 0, 0, 1, 0}, 2, {}, {}},  {3, {0, 0, 0, 0, 0, 1}, 8, {}, {}},
        {4, {0, 0, 0, 0, 0, 0}, 5, {9}, {}}, {5, {0, 0, 0, 0, 0, 0}, 5, {}, {7}},
        {6, {0, 0, 1, 0, 0, 0}, 0, {}, {}},  {7, {0, 0, 0, 1, 0, 0}, 10, {}, {}},
        {8, {0, 0, 0, 0, 0, 0}, 5, {}, {}},
    };
    auto w = make_window(true, false);
    auto control = std::make_shared<TScrollBar>();
    control->New(0, 0, 0, 10, 3, true, w, std::nullopt, std::nullopt, {}, {}, {}, {}, {}, true);
    for (const bool own : {true, false}) {
        TScrollBar& b = own ? *vbar(w) : *control;
        for (const Case& c : cases) {
            SCOPED_TRACE((own ? "own bar, code " : "control, code ") + std::to_string(c.code));
            b.SetRange(0, 10);
            b.nPgStep = 3;
            b.SetPos(5);
            Calls calls;
            calls.attach(b);
            const int thumb = c.code == 4 ? 9 : c.code == 5 ? 7 : 0;
            const WParam wp = static_cast<WParam>(c.code) | (static_cast<WParam>(thumb) << 16);
            EXPECT_EQ(pf::send_message(w->hWnd, WM_VSCROLL, wp, own ? 0 : control->hWnd), 0);
            EXPECT_EQ(calls.counts(), c.counts);
            EXPECT_EQ(b.GetPos(), c.pos);
            EXPECT_EQ(calls.pos, c.thumb_pos);
            EXPECT_EQ(calls.track, c.thumb_track);
        }
    }
}

// A page away from either end of int, the position holds at that end.
TEST_F(ScrollBars, PagesAtTheEndsOfIntHoldThere) {
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    auto w = make_window(true, false);
    auto control = std::make_shared<TScrollBar>();
    control->New(0, 0, lo, hi, 10, true, w, std::nullopt, std::nullopt, {}, {}, {}, {}, {}, true);
    struct Case {
        int step;
        int from;
        bool down;
        int want;
    };
    const Case cases[] = {
        {10, lo, false, lo}, {10, hi, true, hi},     {10, lo + 3, false, lo},
        {lo, 0, false, hi},  {hi, -5, true, hi - 5}, {hi, 5, true, hi},
    };
    for (const bool own : {true, false}) {
        TScrollBar& b = own ? *vbar(w) : *control;
        b.SetRange(lo, hi);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(own ? "own bar" : "control") + ", step " +
                         std::to_string(c.step) + " from " + std::to_string(c.from));
            b.nPgStep = c.step;
            b.SetPos(c.from);
            ASSERT_EQ(b.GetPos(), c.from);
            if (c.down)
                b.PageDown();
            else
                b.PageUp();
            EXPECT_EQ(b.GetPos(), c.want);
        }
    }
}

// The thumb's position reaches the callbacks whole, sign and all, from a window's own bar and
// from a control: what the bar computes for the pointer 40 pixels down its track.
TEST_F(ScrollBars, TheThumbCarriesItsWhole32BitPosition) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{-100, 100}, {0, 2000000}, {-300000, -100000}};
    for (const bool own : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(own ? "own bar " : "control ") + std::to_string(c.min) + ".." +
                         std::to_string(c.max));
            auto w = make_window(true, false);
            std::shared_ptr<TScrollBar> b = vbar(w);
            pf::Rect strip = vertical_strip(w->hWnd);
            if (!own) {
                b = std::make_shared<TScrollBar>();
                b->New(0, 0, c.min, c.max, 1, true, w, 16, 180, {}, {}, {}, {}, {}, true);
                strip = pf::window_rect(b->hWnd);
            }
            Calls calls;
            calls.attach(*b);
            b->bPos = [&](int n) {
                calls.pos.push_back(n);
                b->SetPos(n);
            };
            b->SetRange(c.min, c.max);
            b->SetPos(c.min);
            // A page of 1: the thumb is 8 pixels, at the start of the track between the arrows.
            const int room = strip.height() - 2 * kBar - 8;
            const std::int64_t span = std::int64_t{c.max} - c.min;
            const int want = static_cast<int>(c.min + (40 * span + room / 2) / room);
            const pf::Point grab{strip.left + 8, strip.top + kBar + 4};
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, grab);
            pf::inject_pointer_move({grab.x, grab.y + 40});
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release,
                              {grab.x, grab.y + 40});
            pump();
            ASSERT_FALSE(calls.track.empty());
            EXPECT_EQ(calls.track.back(), want);
            EXPECT_EQ(calls.pos, std::vector<int>{want});
            EXPECT_EQ(b->GetPos(), want);
            korvel_test::destroy_framework_windows();
            pump();
        }
    }
}

TEST_F(ScrollBars, ActivateHandsTheScrollCallbacksToTheBars) {
    auto w = make_window(true, true);
    int down = 0, right = 0;
    // An arrow click while the window's loop runs: the bar sends the request, the window's
    // VScroll sends it to its bar object, whose GoDown runs the callback given to Activate.
    int step = 0;
    pf::set_idle_handler([&] {
        const pf::Rect s = vertical_strip(w->hWnd);
        const pf::Point down_arrow{s.left + kBar / 2, s.bottom - kBar / 2};
        switch (step++) {
        case 0:
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, down_arrow);
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, down_arrow);
            return true;
        case 1:
            pf::send_message(w->hWnd, WM_HSCROLL, 1, 0);
            pf::post_message(w->hWnd, WM_CLOSE, 0, 0);
            return true;
        default:
            return false;
        }
    });
    w->Activate(
        "NORMAL", {}, {}, {}, {}, {}, {}, {}, {}, [&] { ++down; }, {}, {}, {}, [&] { ++right; });
    EXPECT_EQ(step, 2);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(right, 1);
    // The window is gone; its bar went with it after moving from 1 to 2.
    EXPECT_EQ(w->hWnd, 0u);
}

// ---- the mouse -------------------------------------------------------------------------------

TEST_F(ScrollBars, ArrowClicksOnAWindowsBarReachGoUpAndGoDown) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    Calls calls;
    calls.attach(*v);
    v->SetRange(0, 5);
    v->SetPos(0);
    const pf::Rect s = vertical_strip(w->hWnd);
    click({s.left + 8, s.bottom - 8});
    click({s.left + 8, s.bottom - 8});
    EXPECT_EQ(calls.down, 2);
    EXPECT_EQ(v->GetPos(), 2);
    click({s.left + 8, s.top + 8});
    EXPECT_EQ(calls.up, 1);
    EXPECT_EQ(v->GetPos(), 1);
    // The track below the thumb pages down.
    v->nPgStep = 2;
    click({s.left + 8, s.bottom - kBar - 2});
    EXPECT_EQ(calls.page_down, 1);
    EXPECT_EQ(v->GetPos(), 3);
    click({s.left + 8, s.top + kBar + 2});
    EXPECT_EQ(calls.page_up, 1);
    EXPECT_EQ(v->GetPos(), 1);
}

TEST_F(ScrollBars, ABarWithNothingToScrollTakesNoClicks) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    Calls calls;
    calls.attach(*v);
    v->SetRange(3, 3);
    const pf::Rect s = vertical_strip(w->hWnd);
    click({s.left + 8, s.bottom - 8});
    click({s.left + 8, s.top + 8});
    EXPECT_EQ(calls.counts(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(ScrollBars, DraggingTheThumbTracksAndReleasesAtThePointersPosition) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    Calls calls;
    calls.attach(*v);
    v->bPos = [&](int n) {
        calls.pos.push_back(n);
        v->SetPos(n);
    };
    v->SetRange(0, 100);
    v->SetPage(10);
    v->SetPos(0);
    const pf::Rect s = vertical_strip(w->hWnd);
    // Layout: the track between the arrows, the thumb a page's share of it, at least 8 pixels,
    // moving over the positions 0..91 (a page before the maximum).
    const int track = s.height() - 2 * kBar;
    const int thumb = std::max(8, track * 10 / 101);
    const int room = track - thumb;
    const pf::Point grab{s.left + 8, s.top + kBar + thumb / 2};
    const auto pos_after = [&](int dy) { return (std::min(dy, room) * 91 + room / 2) / room; };
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, grab);
    pf::inject_pointer_move({grab.x, grab.y + 20});
    pf::inject_pointer_move({grab.x, grab.y + 40});
    pf::inject_pointer_move({grab.x + 30, grab.y + 60}); // sideways does not matter
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, {grab.x, grab.y + 60});
    pump();
    const std::vector<int> tracked = calls.track;
    ASSERT_FALSE(tracked.empty());
    EXPECT_TRUE(std::is_sorted(tracked.begin(), tracked.end()));
    EXPECT_EQ(tracked.back(), pos_after(60));
    EXPECT_EQ(calls.pos, std::vector<int>{pos_after(60)});
    EXPECT_EQ(v->GetPos(), pos_after(60));
    // Dragged far beyond the end, outside the window: the bar holds the pointer, the last
    // position.
    calls.pos.clear();
    const pf::Point now{s.left + 8, s.top + kBar + pos_after(60) * room / 91 + thumb / 2};
    bool released = false;
    pf::set_idle_handler([&] {
        if (released) return false;
        released = true;
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, {now.x, now.y + 1000});
        return true;
    });
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, now);
    pump();
    EXPECT_EQ(calls.pos, std::vector<int>{91});
}

TEST_F(ScrollBars, WithoutAThumbCallbackTheThumbReturns) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    Calls calls;
    calls.attach(*v);
    v->bPos = {};
    v->SetRange(0, 100);
    v->SetPos(0);
    const pf::Rect s = vertical_strip(w->hWnd);
    // The thumb is 8 pixels at the top of the track.
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, {s.left + 8, s.top + 20});
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, {s.left + 8, s.top + 90});
    pump();
    EXPECT_FALSE(calls.track.empty());
    EXPECT_EQ(v->GetPos(), 0); // the program did not move it
}

TEST_F(ScrollBars, HoldingAnArrowRepeatsByTimerUntilRelease) {
    auto w = make_window(false, false);
    auto sb = std::make_shared<TScrollBar>();
    sb->New(0, 0, 0, 50, 1, true, w, 16, 120, {}, {}, {}, {}, {}, true);
    Calls calls;
    calls.attach(*sb);
    const pf::Rect r = pf::window_rect(sb->hWnd);
    const pf::Point down_arrow{r.left + 8, r.bottom - 8};
    // Nothing else happens while the button is held: time jumps from one repeat to the next.
    int idle = 0;
    std::vector<int> seen;
    pf::set_idle_handler([&] {
        seen.push_back(calls.down);
        if (++idle == 4)
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, down_arrow);
        return false;
    });
    const std::uint64_t start = pf::tick_count();
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, down_arrow);
    pump();
    pf::set_idle_handler(nullptr);
    // The press, then one request per timer: after the first delay, then at the short interval.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(calls.down, 4);
    EXPECT_EQ(sb->GetPos(), 4);
    EXPECT_EQ(pf::tick_count() - start, pf::repeat_delay_ms + 2 * pf::repeat_interval_ms);
    EXPECT_EQ(pf::get_capture(), 0u);
    // The click gave the control the focus.
    EXPECT_EQ(pf::get_focus(), sb->hWnd);
}

TEST_F(ScrollBars, RepeatStopsWhenThePointerLeavesThePart) {
    auto w = make_window(false, false);
    auto sb = std::make_shared<TScrollBar>();
    sb->New(0, 0, 0, 50, 1, true, w, 16, 120, {}, {}, {}, {}, {}, true);
    Calls calls;
    calls.attach(*sb);
    const pf::Rect r = pf::window_rect(sb->hWnd);
    const pf::Point down_arrow{r.left + 8, r.bottom - 8};
    int idle = 0;
    pf::set_idle_handler([&] {
        ++idle;
        if (idle == 1) pf::inject_pointer_move({r.left + 200, r.top});
        if (idle == 3)
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, {r.left + 200, 0});
        return false;
    });
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, down_arrow);
    pump();
    EXPECT_EQ(calls.down, 1);
}

// ---- the keyboard and the wheel --------------------------------------------------------------

TEST_F(ScrollBars, KeysMoveAFocusedControl) {
    auto w = make_window(false, false);
    auto sb = std::make_shared<TScrollBar>();
    sb->New(0, 0, 0, 20, 5, true, w, 16, 120, {}, {}, {}, {}, {}, true);
    Calls calls;
    calls.attach(*sb);
    sb->SetFocus();
    pump();
    ASSERT_EQ(pf::get_focus(), sb->hWnd);
    struct Case {
        int vk;
        int pos;
    };
    const Case cases[] = {{pf::vk::down, 1}, {pf::vk::right, 2}, {pf::vk::next, 7},
                          {pf::vk::up, 6},   {pf::vk::left, 5},  {pf::vk::prior, 0},
                          {pf::vk::end, 20}, {pf::vk::home, 0}};
    for (const Case& c : cases) {
        key(c.vk);
        EXPECT_EQ(sb->GetPos(), c.pos) << "key " << c.vk;
    }
    EXPECT_EQ(calls.counts(), (std::vector<int>{2, 2, 1, 1, 1, 1}));
}

TEST_F(ScrollBars, TheWheelScrollsAWindowWithAVerticalBar) {
    auto w = make_window(true, false);
    auto v = vbar(w);
    Calls calls;
    calls.attach(*v);
    v->SetRange(0, 20);
    v->SetPos(0);
    pf::set_focus(w->hWnd);
    const pf::Rect cr = pf::window_rect(w->hWnd);
    const pf::Point in{cr.left + 50, cr.top + 50};
    pf::inject_wheel(-120, in);
    pump();
    EXPECT_EQ(calls.down, pf::wheel_lines);
    EXPECT_EQ(v->GetPos(), pf::wheel_lines);
    pf::inject_wheel(-240, in);
    pump();
    EXPECT_EQ(v->GetPos(), 3 * pf::wheel_lines);
    pf::inject_wheel(120, in);
    pump();
    EXPECT_EQ(calls.up, pf::wheel_lines);
    EXPECT_EQ(v->GetPos(), 2 * pf::wheel_lines);
    // A focused child without a bar of its own hands the wheel to its parent.
    auto hz = std::make_shared<TScrollBar>();
    hz->New(0, 0, 0, 9, 1, false, w, 100, 17, {}, {}, {}, {}, {}, true);
    hz->SetFocus();
    pump();
    pf::inject_wheel(-120, in);
    pump();
    EXPECT_EQ(v->GetPos(), 3 * pf::wheel_lines);
    EXPECT_EQ(hz->GetPos(), 0);
}

// ---- pixels ----------------------------------------------------------------------------------

TEST_F(ScrollBars, AWindowsBarIsDrawnInTheSystemColours) {
    auto w = make_window(true, true);
    auto v = vbar(w);
    v->SetRange(0, 100);
    v->SetPage(10);
    v->SetPos(0);
    auto hz = std::dynamic_pointer_cast<TScrollBar>(w->oHScroll);
    hz->SetRange(4, 4); // nothing to scroll: disabled
    pump();
    const pf::gfx::Surface shot = pf::snapshot_window(w->hWnd);
    const pf::Rect wr = pf::window_rect(w->hWnd);
    const pf::Rect s = vertical_strip(w->hWnd).translated(-wr.left, -wr.top);
    const auto colour = [&](int x, int y) { return pf::gfx::color_from_pixel(shot.pixel(x, y)); };
    const auto sys = [](int i) { return pf::gfx::system_color(i); };
    const int track = s.height() - 2 * kBar;
    const int thumb = std::max(8, track * 10 / 101);
    const int cx = s.left + kBar / 2, cy = s.top + kBar / 2;
    // The up arrow: a raised box (light top-left, dark bottom-right) with a glyph in button text.
    EXPECT_EQ(colour(s.left, s.top), sys(22));
    EXPECT_EQ(colour(s.right - 1, s.top + kBar - 1), sys(21));
    EXPECT_EQ(colour(cx, cy), sys(18));
    EXPECT_EQ(colour(s.left + 3, s.top + 3), sys(15));
    // The thumb at the top of the track: its raised edge, its face.
    const int t0 = s.top + kBar;
    EXPECT_EQ(colour(s.left, t0), sys(22));
    EXPECT_EQ(colour(s.left + 1, t0 + 1), sys(20));
    EXPECT_EQ(colour(s.right - 1, t0 + thumb - 1), sys(21));
    EXPECT_EQ(colour(cx, t0 + thumb / 2), sys(15));
    // The track below it: the scroll-bar colour, all of it.
    const pf::Rect rest{s.left, t0 + thumb, s.right, s.bottom - kBar};
    EXPECT_EQ(pf::gfx::count_pixels(shot, rest, sys(0)), rest.width() * rest.height());
    // The down arrow's glyph.
    EXPECT_EQ(colour(cx, s.bottom - kBar / 2), sys(18));
    // The disabled horizontal bar: grey glyphs, no thumb; the corner box in button face.
    const pf::Rect hs{s.left - pf::client_rect(w->hWnd).width(), s.bottom, s.left, s.bottom + kBar};
    EXPECT_EQ(colour(hs.left + kBar / 2, hs.top + kBar / 2), sys(17));
    const pf::Rect htrack{hs.left + kBar, hs.top, hs.right - kBar, hs.bottom};
    EXPECT_EQ(pf::gfx::count_pixels(shot, htrack, sys(0)), htrack.width() * htrack.height());
    const pf::Rect corner{s.left, s.bottom, s.right, s.bottom + kBar};
    EXPECT_EQ(pf::gfx::count_pixels(shot, corner, sys(15)), kBar * kBar);
}

TEST_F(ScrollBars, TheThumbFollowsThePositionOnScreen) {
    auto w = make_window(false, false);
    auto sb = std::make_shared<TScrollBar>();
    sb->New(0, 0, 0, 10, 1, false, w, 136, 17, {}, {}, {}, {}, {}, true);
    const auto thumb_left = [&] {
        pump();
        const pf::gfx::Surface shot = pf::snapshot_window(sb->hWnd);
        // The thumb's light outer edge on the middle row of the track.
        for (int x = 17; x < shot.width() - 17; ++x)
            if (pf::gfx::color_from_pixel(shot.pixel(x, 8)) == pf::gfx::system_color(22)) return x;
        return -1;
    };
    // A horizontal control: arrows as wide as it is high (17), a track of 102 pixels, a thumb of
    // a page (1) of 11 positions' share, 9 pixels, so it moves 93 pixels over 10 positions.
    EXPECT_EQ(thumb_left(), 17);
    sb->SetPos(5);
    EXPECT_EQ(thumb_left(), 17 + 93 * 5 / 10);
    sb->SetPos(10);
    EXPECT_EQ(thumb_left(), 17 + 93);
}

// ---- dialogs ---------------------------------------------------------------------------------

TEST_F(ScrollBars, ADialogWithScrollStylesGetsItsBarObjects) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Bars", Value{}, std::nullopt, false,
             WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 200, 150);
    Calls calls;
    dlg->Activate({}, {}, {}, false, {}, false);
    ASSERT_NE(dlg->hWnd, 0u);
    auto v = std::dynamic_pointer_cast<TScrollBar>(dlg->oVScroll);
    auto h = std::dynamic_pointer_cast<TScrollBar>(dlg->oHScroll);
    ASSERT_TRUE(v);
    ASSERT_TRUE(h);
    EXPECT_EQ(v->hBarWnd(), dlg->hWnd);
    EXPECT_FALSE(h->lVertical);
    calls.attach(*v);
    const pf::Rect s = vertical_strip(dlg->hWnd);
    click({s.left + 8, s.bottom - 8});
    EXPECT_EQ(calls.down, 1);
    EXPECT_EQ(v->GetPos(), 2);
    dlg->End(1);
    pump();
}

TEST_F(ScrollBars, ADialogsBarControlIsBoundWhenTheDialogStarts) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Items", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 200, 150);
    auto sb = std::make_shared<TScrollBar>();
    sb->ReDefine(500, 0, 20, 4, dlg);
    sb->nTop = 10;
    sb->nLeft = 10;
    sb->nBottom = 109;
    sb->nRight = 25;
    EXPECT_EQ(sb->hWnd, 0u);
    Calls calls;
    calls.attach(*sb);
    dlg->Activate({}, {}, {}, false, {}, false);
    ASSERT_NE(sb->hWnd, 0u);
    EXPECT_EQ(pf::class_name_of(sb->hWnd), "SCROLLBAR");
    // Whatever its style, the bound bar counts as horizontal; it is its own window's bar.
    EXPECT_FALSE(sb->lVertical);
    EXPECT_EQ(sb->nOrientation(), 2);
    EXPECT_EQ(sb->nBarCode(), 2);
    EXPECT_EQ(GETSCROLLRANGE(sb->hWnd, 2), (std::array<int, 2>{0, 20}));
    pf::send_message(dlg->hWnd, WM_HSCROLL, 3, sb->hWnd);
    EXPECT_EQ(calls.page_down, 1);
    EXPECT_EQ(GETSCROLLPOS(sb->hWnd, 2), 4);
    dlg->End(1);
    pump();
}

} // namespace
