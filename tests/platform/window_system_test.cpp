// The windowing system on its own: classes, windows, messages, paints, timers, input routing.
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/handles.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvel::platform;

namespace {

using korvel_test::message_log;
using Seen = korvel_test::SeenMessage;

// The one log that `logging_proc` fills for every window of the Recorder class; tests clear it
// right before the step they check, so counts see only what that step caused.
std::vector<Seen>& log() {
    return message_log();
}

// Refuses creation in the create message.
LResult refusing_proc(Handle w, Msg m, WParam wp, LParam lp) {
    // Returning -1 from the create message makes `create_window` return 0 and set
    // `window_creation_refused`, as `RefusedCreationFailsWithAnError` checks.
    if (m == msg::create) return -1;
    return def_window_proc(w, m, wp, lp);
}

// The messages logged for one window, in the order they arrived.
std::vector<Msg> messages_for(Handle w) {
    std::vector<Msg> out;
    for (const Seen& s : log())
        if (s.window == w) out.push_back(s.message);
    return out;
}

long count_of(Handle w, Msg m) {
    std::vector<Msg> seen = messages_for(w);
    return std::count(seen.begin(), seen.end(), m);
}

// Checks that `wanted` appears in `seq` in order, allowing other messages between; each entry is
// matched greedily at its first chance. For seq {a, x, b, c}: {a, b} gives true, {b, a} gives
// false.
bool contains_in_order(const std::vector<Msg>& seq, const std::vector<Msg>& wanted) {
    std::size_t i = 0;
    for (Msg m : seq)
        if (i < wanted.size() && m == wanted[i]) ++i;
    return i == wanted.size();
}

class WindowSystem : public korvel_test::HeadlessTest {
protected:
    // Registers the Recorder class with double-click reporting turned on, which the double-click
    // test needs; `make` then names it "recorder" in lower case, which works because class names
    // are matched regardless of case.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        log().clear();
        WindowClassInfo c;
        c.name = "Recorder";
        c.proc = register_window_proc(&korvel_test::logging_proc);
        c.style = class_style::dblclks;
        ASSERT_NE(register_class(c), 0u);
    }

    Handle make(std::uint32_t style, Handle parent, Rect r, std::string_view title = "") {
        return korvel_test::make_window("recorder", style, parent, r, title);
    }

    void pump() { korvel_test::pump_messages(); }
};

// Checks that a destroyed handle is not handed out again, and that each call with it reports
// failure or an empty result.
TEST_F(WindowSystem, HandlesStartHighAreNeverReusedAndStaleOnesFail) {
    Handle a = make(style::overlapped_window, 0, {10, 10, 110, 110});
    // Handles start at 0x10000 or above, so small integers such as 0 or 12345 are never windows.
    ASSERT_GE(a, 0x10000u);
    EXPECT_TRUE(destroy_window(a));
    Handle b = make(style::overlapped_window, 0, {10, 10, 110, 110});
    EXPECT_NE(a, b);
    // Every call with the dead handle fails cleanly.
    EXPECT_FALSE(is_window(a));
    EXPECT_FALSE(destroy_window(a));
    EXPECT_FALSE(show_window(a, show::show));
    EXPECT_FALSE(post_message(a, msg::user, 0, 0));
    EXPECT_EQ(send_message(a, msg::user, 0, 0), 0);
    EXPECT_EQ(window_text(a), "");
    EXPECT_EQ(get_window_long(a, window_long::style), 0);
    EXPECT_EQ(set_timer(a, 1, 100), 0u);
    EXPECT_EQ(window_rect(a), Rect{});
    EXPECT_FALSE(set_window_pos(a, 0, 0, 0, 10, 10, 0));
    EXPECT_EQ(set_focus(a), 0u);
    EXPECT_FALSE(is_window(0));
    EXPECT_FALSE(is_window(12345));
}

TEST_F(WindowSystem, ClassRegistrationRefusesDuplicatesAndIgnoresCase) {
    WindowClassInfo c;
    c.name = "recorder";
    EXPECT_EQ(register_class(c), 0u);
    EXPECT_EQ(last_error(), error::class_already_exists);
    ASSERT_TRUE(class_info("RECORDER"));
    // Whatever case it is looked up in, the class reports its name in upper case.
    EXPECT_EQ(class_info("Recorder")->name, "RECORDER");
    EXPECT_FALSE(class_info("nothing"));
    CreateWindowArgs a;
    a.class_name = "nothing";
    EXPECT_EQ(create_window(a), 0u);
    EXPECT_EQ(last_error(), error::cannot_find_class);
    // Every error code has a non-empty text.
    EXPECT_FALSE(error_text(last_error()).empty());
}

// The whole creation sequence, from the size-limit query to the show message, is delivered inside
// `make`, before any pump.
TEST_F(WindowSystem, CreationMessagesArriveBeforeCreateReturns) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 200, 100}, "Title");
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(contains_in_order(messages_for(w),
                                  {msg::get_min_max_info, msg::nc_create, msg::nc_calc_size,
                                   msg::create, msg::size, msg::move, msg::show_window}));
    EXPECT_EQ(window_text(w), "Title");
    EXPECT_TRUE(is_visible(w));
    EXPECT_EQ(get_active_window(), w);
}

TEST_F(WindowSystem, RefusedCreationFailsWithAnError) {
    WindowClassInfo c;
    c.name = "Refuser";
    c.proc = register_window_proc(&refusing_proc);
    ASSERT_NE(register_class(c), 0u);
    CreateWindowArgs a;
    a.class_name = "Refuser";
    a.width = 10;
    a.height = 10;
    EXPECT_EQ(create_window(a), 0u);
    EXPECT_EQ(last_error(), error::window_creation_refused);
    // The refused window left nothing behind: the desktop is the only window alive.
    EXPECT_EQ(live_handle_count(ObjectKind::Window), 1u); // only the desktop
}

TEST_F(WindowSystem, ChildWithoutParentIsRefused) {
    EXPECT_EQ(make(style::child, 0, {0, 0, 10, 10}), 0u);
    // A parent handle that names no window is refused the same way as none at all.
    EXPECT_EQ(make(style::child, 0xDEAD, {0, 0, 10, 10}), 0u);
}

// Destroy messages go top-down from the window through its descendants, and the final messages go
// bottom-up, so a parent gets its last message after all its children.
TEST_F(WindowSystem, DestroyReachesWindowThenDescendantsThenFinalMessages) {
    Handle top = make(style::overlapped_window, 0, {0, 0, 200, 200});
    Handle child = make(style::child | style::visible, top, {0, 0, 50, 50});
    Handle grandchild = make(style::child | style::visible, child, {0, 0, 10, 10});
    log().clear();
    ASSERT_TRUE(destroy_window(top));
    std::vector<std::pair<Handle, Msg>> order;
    for (const Seen& s : log())
        if (s.message == msg::destroy || s.message == msg::nc_destroy)
            order.push_back({s.window, s.message});
    std::vector<std::pair<Handle, Msg>> expected = {
        {top, msg::destroy},           {child, msg::destroy},    {grandchild, msg::destroy},
        {grandchild, msg::nc_destroy}, {child, msg::nc_destroy}, {top, msg::nc_destroy}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(is_window(child));
    EXPECT_FALSE(is_window(grandchild));
    // All three windows are gone, leaving only the desktop.
    EXPECT_EQ(live_handle_count(ObjectKind::Window), 1u);
}

TEST_F(WindowSystem, CloseRequestDestroysByDefault) {
    Handle w = make(style::overlapped_window, 0, {0, 0, 100, 100});
    // Without a handler of its own, the close request destroys the window before `send_message`
    // returns.
    send_message(w, msg::close, 0, 0);
    EXPECT_FALSE(is_window(w));
}

TEST_F(WindowSystem, PaintsAreSynthesisedWhenIdleAndCoalesced) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 200, 200});
    pump();
    log().clear();
    // Five invalidations interleaved with five posted messages: the invalid areas merge into one
    // pending paint, and each posted message is delivered on its own.
    for (int i = 0; i < 5; ++i) {
        Rect r{i, i, i + 10, i + 10};
        invalidate_rect(w, &r, true);
        post_message(w, msg::user, static_cast<WParam>(i), 0);
    }
    pump();
    std::vector<Msg> seen = messages_for(w);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), msg::paint), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), msg::user), 5);
    // Posted messages come before the paint.
    auto paint = std::find(seen.begin(), seen.end(), msg::paint);
    // No posted message comes after the paint, so the paint waits until the queue is empty.
    EXPECT_EQ(std::count(paint, seen.end(), msg::user), 0);
    Rect r;
    // After the paint the window has no update rectangle left.
    EXPECT_FALSE(get_update_rect(w, &r));
}

TEST_F(WindowSystem, TheUpdateRegionIsHandedOutAsACopyOfItsOwnShape) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 200, 200});
    pump();
    EXPECT_EQ(update_region(w), 0u) << "nothing to paint";
    // Two separate rectangles, far apart, invalidated without erasing.
    const Rect a{10, 10, 30, 20}, b{100, 50, 120, 60};
    invalidate_rect(w, &a, false);
    invalidate_rect(w, &b, false);
    const Handle region = update_region(w);
    ASSERT_NE(region, 0u);
    // Two pieces, not the box around them.
    EXPECT_TRUE(rect_in_region(region, {25, 15, 26, 16}));
    EXPECT_TRUE(rect_in_region(region, {119, 59, 140, 80}));
    // {30, 10, 100, 60} lies inside the box around both rectangles but touches neither, since `a`
    // ends at x 30 and `b` starts at x 100.
    EXPECT_FALSE(rect_in_region(region, {30, 10, 100, 60}));
    EXPECT_FALSE(rect_in_region(region, {20, 15, 20, 16})) << "an empty rectangle";
    // The copy is the caller's: painting empties the window's region, not the copy.
    pump();
    // The pump painted the window, so its own update region is now empty while the copy still
    // holds `a`.
    EXPECT_EQ(update_region(w), 0u);
    EXPECT_TRUE(rect_in_region(region, {10, 10, 11, 11}));
    // The copy is a separate object that the caller must delete.
    EXPECT_TRUE(delete_object(region));
    // A handle that is not a window gives no region.
    EXPECT_EQ(update_region(0x12345), 0u);
}

TEST_F(WindowSystem, HeadlessHasAVirtualClockAndNobodyToAnswer) {
    EXPECT_EQ(backend_kind(), BackendKind::Headless);
    EXPECT_FALSE(interactive());
    EXPECT_EQ(clock_kind(), ClockKind::Virtual);
    const std::uint64_t before = tick_count();
    // The virtual clock moves only when told to, and by exactly the amount given.
    advance_clock(1234);
    EXPECT_EQ(tick_count() - before, 1234u);
}

TEST_F(WindowSystem, TimersFireOnTheVirtualClockAndDieWithTheirWindow) {
    Handle w = make(style::overlapped_window, 0, {0, 0, 100, 100});
    // `set_timer` returns the id it was given.
    EXPECT_EQ(set_timer(w, 7, 100), 7u);
    pump();
    EXPECT_EQ(count_of(w, msg::timer), 0);
    log().clear();
    // 99 of 100 milliseconds do not fire the timer; the last millisecond does.
    advance_clock(99);
    pump();
    EXPECT_EQ(count_of(w, msg::timer), 0);
    advance_clock(1);
    pump();
    ASSERT_EQ(count_of(w, msg::timer), 1);
    // A late program sees one expiry, not a backlog.
    log().clear();
    // 1000 milliseconds are ten periods of 100, yet only one timer message arrives.
    advance_clock(1000);
    pump();
    EXPECT_EQ(count_of(w, msg::timer), 1);
    // Replacing with the same id keeps one timer.
    set_timer(w, 7, 50);
    log().clear();
    advance_clock(50);
    pump();
    EXPECT_EQ(count_of(w, msg::timer), 1);
    EXPECT_TRUE(kill_timer(w, 7));
    // A timer can be killed only once.
    EXPECT_FALSE(kill_timer(w, 7));
    set_timer(w, 8, 10);
    destroy_window(w);
    // Destroying the window took its timer with it, so there is nothing to kill.
    EXPECT_FALSE(kill_timer(w, 8));
}

TEST_F(WindowSystem, MouseMessagesCarryClientCoordinatesAndKeyFlags) {
    Handle top = make(style::popup | style::visible, 0, {100, 100, 300, 300});
    Handle child = make(style::child | style::visible, top, {10, 20, 60, 70});
    pump();
    log().clear();
    // The child's top-left is at screen (110, 120), so this press at (115, 127) is client point
    // (5, 7).
    inject_button(MouseButton::Left, ButtonAction::Press, {100 + 10 + 5, 100 + 20 + 7});
    inject_pointer_move({100 + 10 + 6, 100 + 20 + 8});
    pump();
    const Seen* down = nullptr;
    const Seen* move = nullptr;
    for (const Seen& s : log()) {
        if (s.window == child && s.message == msg::lbutton_down) down = &s;
        if (s.window == child && s.message == msg::mouse_move) move = &s;
    }
    ASSERT_TRUE(down);
    EXPECT_EQ(lo_word(static_cast<std::uint64_t>(down->lparam)), 5);
    EXPECT_EQ(hi_word(static_cast<std::uint64_t>(down->lparam)), 7);
    EXPECT_EQ(down->wparam & mk::lbutton, mk::lbutton);
    ASSERT_TRUE(move);
    // During the move the button is still down, so the key flags are exactly the left button.
    EXPECT_EQ(move->wparam, mk::lbutton);
    // With the mouse captured, a point left of the window arrives as column 65535.
    set_capture(child);
    log().clear();
    // Screen x 109 is one pixel left of the child's left edge at 110, so its client x is -1, which
    // arrives in the 16-bit low word as 65535.
    inject_pointer_move({100 + 10 - 1, 100 + 20 + 8});
    pump();
    bool found = false;
    for (const Seen& s : log())
        if (s.window == child && s.message == msg::mouse_move) {
            found = true;
            EXPECT_EQ(lo_word(static_cast<std::uint64_t>(s.lparam)), 65535);
        }
    EXPECT_TRUE(found);
    release_capture();
    // Releases the button pressed at the start so that no button stays held.
    inject_button(MouseButton::Left, ButtonAction::Release, {0, 0});
}

TEST_F(WindowSystem, ConsecutiveMovesCollapse) {
    Handle top = make(style::popup | style::visible, 0, {0, 0, 300, 300});
    pump();
    log().clear();
    // A hundred moves with no pump between them are merged in the queue into at most one message.
    for (int i = 0; i < 100; ++i)
        inject_pointer_move({10 + i, 10});
    EXPECT_LE(queued_message_count(), 1u);
    pump();
    std::vector<Msg> seen = messages_for(top);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), msg::mouse_move), 1);
}

TEST_F(WindowSystem, DoubleClicksOnlyForClassesThatAskAndWithinThresholds) {
    Handle top = make(style::popup | style::visible, 0, {0, 0, 300, 300});
    pump();
    log().clear();
    auto click = [](Point p) {
        inject_button(MouseButton::Left, ButtonAction::Press, p);
        inject_button(MouseButton::Left, ButtonAction::Release, p);
    };
    // 100 ms and two pixels after the first, the second click makes the double click; after 1000
    // ms the third is a plain press again, and the fourth, 100 ms later but at (90, 90), is too
    // far away. That gives one double click and three plain presses.
    click({50, 50});
    advance_clock(100);
    click({52, 51});
    advance_clock(1000);
    click({52, 51});
    advance_clock(100);
    click({90, 90});
    pump();
    std::vector<Msg> seen = messages_for(top);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), msg::lbutton_dblclk), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), msg::lbutton_down), 3);
}

TEST_F(WindowSystem, WheelPacksDeltaAndScreenPoint) {
    Handle top = make(style::popup | style::visible, 0, {0, 0, 300, 300});
    pump();
    log().clear();
    inject_wheel(-120, {40, 30});
    pump();
    bool found = false;
    for (const Seen& s : log())
        if (s.window == top && s.message == msg::mouse_wheel) {
            found = true;
            // The wheel delta is the signed 16-bit high word of `wparam`, so -120 must be read
            // back through `int16_t`.
            EXPECT_EQ(static_cast<std::int16_t>(hi_word(s.wparam)), -120);
            EXPECT_EQ(lo_word(static_cast<std::uint64_t>(s.lparam)), 40);
            // The point is packed into `lparam` as x in the low word and y in the high word.
            EXPECT_EQ(hi_word(static_cast<std::uint64_t>(s.lparam)), 30);
        }
    EXPECT_TRUE(found);
}

TEST_F(WindowSystem, KeysBecomeCharactersAndAltF4ClosesTheWindow) {
    Handle top = make(style::overlapped_window | style::visible, 0, {0, 0, 300, 300});
    pump();
    EXPECT_EQ(get_focus(), top);
    log().clear();
    // The 'A' key without text and without Shift is translated into the character 'a'.
    inject_key('A', KeyAction::Press);
    inject_key('A', KeyAction::Release);
    pump();
    bool got_char = false;
    for (const Seen& s : log())
        if (s.window == top && s.message == msg::char_) got_char = s.wparam == 'a';
    EXPECT_TRUE(got_char);
    // Bit 0x8000 of the key state is clear, so Shift is not held.
    EXPECT_EQ(get_key_state(vk::shift) & 0x8000, 0);
    // Alt held around F4 closes the focused top-level window during the pump.
    inject_key(vk::menu, KeyAction::Press);
    inject_key(vk::f4, KeyAction::Press);
    inject_key(vk::f4, KeyAction::Release);
    inject_key(vk::menu, KeyAction::Release);
    pump();
    EXPECT_FALSE(is_window(top));
}

TEST_F(WindowSystem, CloseBoxOfTheFrameSendsTheCloseCommand) {
    Handle top = make(style::overlapped_window | style::visible, 0, {100, 100, 400, 300});
    pump();
    Rect r = window_rect(top);
    // The close box sits at the right end of the caption bar.
    Point p{r.right - 4 - 2 - 8, r.top + 4 + 9};
    inject_button(MouseButton::Left, ButtonAction::Press, p);
    inject_button(MouseButton::Left, ButtonAction::Release, p);
    pump();
    EXPECT_FALSE(is_window(top));
}

TEST_F(WindowSystem, MouseLeaveIsReportedWhenThePointerMovesOntoAChild) {
    Handle top = make(style::popup | style::visible, 0, {0, 0, 300, 300});
    Handle child = make(style::child | style::visible, top, {100, 100, 200, 200});
    inject_pointer_move({10, 10});
    pump();
    // The pointer is over `top` at (10, 10), so leave tracking starts and waits.
    ASSERT_TRUE(track_mouse_event(top, tme::leave));
    log().clear();
    // Moving onto the child counts as leaving `top`, even though the point is still inside `top`'s
    // rectangle.
    inject_pointer_move({150, 150});
    pump();
    EXPECT_EQ(count_of(top, msg::mouse_leave), 1);
    // Tracking a window the pointer is not over reports the leave at once.
    log().clear();
    // The pointer is over the child now, not over `top`, so this second request is answered at
    // once.
    track_mouse_event(top, tme::leave);
    pump();
    EXPECT_EQ(count_of(top, msg::mouse_leave), 1);
    (void)child;
}

TEST_F(WindowSystem, HoverIsReportedAfterThePointerRests) {
    Handle top = make(style::popup | style::visible, 0, {0, 0, 300, 300});
    inject_pointer_move({10, 10});
    pump();
    // Hover tracking with a 400 ms rest time; the clock moves only through `advance_clock`, so the
    // pointer stays at rest.
    ASSERT_TRUE(track_mouse_event(top, tme::hover, 400));
    log().clear();
    advance_clock(399);
    pump();
    EXPECT_EQ(count_of(top, msg::mouse_hover), 0);
    advance_clock(1);
    pump();
    EXPECT_EQ(count_of(top, msg::mouse_hover), 1);
}

TEST_F(WindowSystem, FocusMovesWithKillThenSetFocus) {
    Handle top = make(style::overlapped_window | style::visible, 0, {0, 0, 300, 300});
    Handle a = make(style::child | style::visible, top, {0, 0, 50, 50});
    Handle b = make(style::child | style::visible, top, {60, 0, 110, 50});
    set_focus(a);
    log().clear();
    // `set_focus` returns the window that had the focus before.
    EXPECT_EQ(set_focus(b), a);
    ASSERT_GE(log().size(), 2u);
    // The losing window is told first and is given the window taking the focus; then the gaining
    // window is given the one that lost it.
    EXPECT_EQ(log()[0].window, a);
    EXPECT_EQ(log()[0].message, msg::kill_focus);
    EXPECT_EQ(log()[0].wparam, b);
    EXPECT_EQ(log()[1].window, b);
    EXPECT_EQ(log()[1].message, msg::set_focus);
    EXPECT_EQ(log()[1].wparam, a);
    // Hiding the focused child gives the focus to its parent.
    show_window(b, show::hide);
    EXPECT_EQ(get_focus(), top);
}

TEST_F(WindowSystem, FramesAreMovedAndSizedWithTheMouseWithinTheirLimits) {
    // Input goes where the pointer is when it is given, so the drag's loop is fed one event at a
    // time once it waits, as a user's hand would.
    auto drag = [this](Point from, Point to) {
        int step = 0;
        // The press starts the drag loop inside the pump, and the loop runs this handler while it
        // waits: the first call moves the pointer to the midpoint, the second releases the button
        // at `to`, and the third returns false.
        set_idle_handler([&] {
            if (step == 0) inject_pointer_move({(from.x + to.x) / 2, (from.y + to.y) / 2});
            if (step == 1) inject_button(MouseButton::Left, ButtonAction::Release, to);
            return step++ < 2;
        });
        inject_button(MouseButton::Left, ButtonAction::Press, from);
        pump();
        // The handler is removed so that later pumps are not fed input.
        set_idle_handler(nullptr);
    };
    Handle top = make(style::overlapped_window | style::visible, 0, {100, 100, 400, 300});
    pump();
    const Rect r = window_rect(top);
    drag({r.left + 60, r.top + 10}, {r.left + 90, r.top + 30}); // the caption
    // Dragging the caption by (30, 20) moves the window by exactly that amount and keeps its size.
    EXPECT_EQ(window_rect(top), r.translated(30, 20));
    // The lower right corner, then the left border far past the right one: the window keeps its
    // least width (112) and its right edge.
    const Rect m = window_rect(top);
    // From the pixel inside the lower right corner to 40 right and 10 down: the window grows by 40
    // x 10.
    drag({m.right - 1, m.bottom - 1}, {m.right + 39, m.bottom + 9});
    EXPECT_EQ(window_rect(top), (Rect{m.left, m.top, m.right + 40, m.bottom + 10}));
    // Dragging the left border 300 past the right edge shrinks the window to its least width of
    // 112, anchored at its right edge (`m.right` + 40).
    drag({m.left + 1, m.top + 100}, {m.right + 300, m.top + 100});
    EXPECT_EQ(window_rect(top), (Rect{m.right + 40 - 112, m.top, m.right + 40, m.bottom + 10}));
    // A captioned child moves inside its parent's client area.
    Handle child = make(style::child | style::caption | style::thick_frame | style::visible, top,
                        {10, 10, 110, 90});
    pump();
    const Rect c = window_rect(child);
    drag({c.left + 30, c.top + 10}, {c.left + 35, c.top + 17});
    // A drag of (5, 7) moves the child from (10, 10) to (15, 17) in its parent's client area,
    // keeping its 100 x 80 size.
    EXPECT_EQ(window_rect_in_parent(child), (Rect{15, 17, 115, 97}));
    // The drag's capture is released when the drag ends.
    EXPECT_EQ(get_capture(), 0u);
}

TEST_F(WindowSystem, SizeLimitsAnswerTheSizeLimitMessage) {
    // Asked for 50 x 20, the captioned window is created at its least size instead.
    Handle w = make(style::overlapped_window, 0, {0, 0, 50, 20});
    // The default limits keep a captioned window at least 112 x 27.
    EXPECT_EQ(window_rect(w).width(), 112);
    EXPECT_EQ(window_rect(w).height(), 27);
    // Sizes above the least size are taken as asked.
    set_window_pos(w, 0, 0, 0, 500, 400, swp::no_zorder);
    EXPECT_EQ(window_rect(w).width(), 500);
}

TEST_F(WindowSystem, AcceleratorsTranslateKeysIntoCommands) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 100, 100});
    // Each entry is {flags, key, command id}.
    Handle table = create_accelerator_table({{0x01 | 0x08, 'S', 101}, {0x01, vk::f5, 102}});
    ASSERT_NE(table, 0u);
    Message m;
    m.window = w;
    m.message = msg::key_down;
    m.wparam = 'S';
    log().clear();
    // The table checks the live key state, so the modifier has to be pressed through injected
    // input and pumped before translating.
    EXPECT_FALSE(translate_accelerator(w, table, m)); // Ctrl not held
    inject_key(vk::control, KeyAction::Press);
    pump();
    EXPECT_TRUE(translate_accelerator(w, table, m));
    inject_key(vk::control, KeyAction::Release);
    pump();
    m.wparam = vk::f5;
    EXPECT_TRUE(translate_accelerator(w, table, m));
    std::vector<WParam> commands;
    for (const Seen& s : log())
        if (s.message == msg::command) commands.push_back(s.wparam);
    // A command from an accelerator carries 1 in its high word and the entry's id in its low word.
    EXPECT_EQ(commands, (std::vector<WParam>{(1u << 16) | 101, (1u << 16) | 102}));
    EXPECT_TRUE(destroy_accelerator_table(table));
    // A destroyed table translates nothing.
    EXPECT_FALSE(translate_accelerator(w, table, m));
}

// Ctrl+F taken by an accelerator (so never translated), then F alone at the same moment, as a
// script types them: the second press gives its own character, not the first one's.
TEST_F(WindowSystem, AKeyPressAnAcceleratorTookLeavesNoCharactersBehind) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 100, 100});
    set_focus(w);
    Handle table = create_accelerator_table({{0x01 | 0x08, 'F', 101}});
    inject_key(vk::control, KeyAction::Press);
    inject_key('F', KeyAction::Press, "\x06");
    inject_key('F', KeyAction::Release);
    inject_key(vk::control, KeyAction::Release);
    inject_key('F', KeyAction::Press, "f");
    inject_key('F', KeyAction::Release);
    log().clear();
    Message m;
    // The usual loop: a message the accelerator took skips `translate_message`, so the Ctrl+F
    // press never becomes a character.
    while (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
        if (translate_accelerator(w, table, m)) continue;
        translate_message(m);
        dispatch_message(m);
    }
    std::vector<WParam> chars, commands;
    for (const Seen& s : log()) {
        if (s.message == msg::char_) chars.push_back(s.wparam);
        if (s.message == msg::command) commands.push_back(s.wparam & 0xFFFF);
    }
    EXPECT_EQ(commands, (std::vector<WParam>{101}));
    EXPECT_EQ(chars, (std::vector<WParam>{'f'}));
    destroy_accelerator_table(table);
}

// A key press's characters come one message each, as code points: ASCII, two-, three- and
// four-byte UTF-8 alike, and a bad byte as U+FFFD. A character accelerator matches the whole
// code point, not its low sixteen bits.
TEST_F(WindowSystem, CharacterMessagesCarryOneCodePointEach) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 100, 100});
    set_focus(w);
    // 0xF600 is the low sixteen bits of U+1F600, so this entry must not fire for that character.
    Handle table = create_accelerator_table({{0, 0xF600, 101}});
    // One press whose text is ASCII, two-, three- and four-byte UTF-8, then the single byte 0xFF,
    // which is not valid UTF-8.
    inject_key(0xE7, KeyAction::Press, "a\u00E9\u20AC\U0001F600\xFF");
    inject_key(0xE7, KeyAction::Release);
    // With Alt held, the key's character arrives as a system character instead of a plain one.
    inject_key(vk::menu, KeyAction::Press);
    inject_key('Z', KeyAction::Press, "\u0436");
    inject_key('Z', KeyAction::Release);
    inject_key(vk::menu, KeyAction::Release);
    log().clear();
    Message m;
    while (peek_message(&m, 0, 0, 0, PeekMode::Remove)) {
        if (translate_accelerator(w, table, m)) continue;
        translate_message(m);
        dispatch_message(m);
    }
    std::vector<WParam> chars, sys_chars;
    bool command = false;
    for (const Seen& s : log()) {
        if (s.message == msg::char_) chars.push_back(s.wparam);
        if (s.message == msg::sys_char) sys_chars.push_back(s.wparam);
        command = command || s.message == msg::command;
    }
    EXPECT_EQ(chars, (std::vector<WParam>{'a', 0xE9, 0x20AC, 0x1F600, 0xFFFD}));
    EXPECT_EQ(sys_chars, (std::vector<WParam>{0x436}));
    EXPECT_FALSE(command);
    destroy_accelerator_table(table);
}

TEST_F(WindowSystem, TheAcceleratorOfADisabledMenuEntryGivesNoCommand) {
    Handle w = make(style::overlapped_window | style::visible, 0, {0, 0, 200, 100});
    Handle bar = create_menu();
    Handle file = create_popup_menu();
    append_menu(file, 0, 101, "&Save");
    append_menu(file, menu_flag::grayed, 102, "&Print");
    append_menu(bar, menu_flag::popup, file, "&File");
    append_menu(bar, menu_flag::disabled, 103, "&Run");
    ASSERT_TRUE(set_menu(w, bar));
    Handle table = create_accelerator_table(
        {{0x01, vk::f5, 101}, {0x01, vk::f6, 102}, {0x01, vk::f7, 103}, {0x01, vk::f8, 104}});
    Message m;
    m.window = w;
    m.message = msg::key_down;
    log().clear();
    // Every key is the table's; only the enabled entry and the command of no entry arrive.
    for (int key : {vk::f5, vk::f6, vk::f7, vk::f8}) {
        m.wparam = static_cast<WParam>(key);
        EXPECT_TRUE(translate_accelerator(w, table, m)) << key;
    }
    std::vector<WParam> commands;
    for (const Seen& s : log())
        if (s.message == msg::command) commands.push_back(s.wparam);
    EXPECT_EQ(commands, (std::vector<WParam>{(1u << 16) | 101, (1u << 16) | 104}));
    // Enabled again, the entry's accelerator works again.
    enable_menu_item(file, 102, 0);
    log().clear();
    m.wparam = vk::f6;
    EXPECT_TRUE(translate_accelerator(w, table, m));
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().back().message, msg::command);
    EXPECT_TRUE(destroy_accelerator_table(table));
}

TEST_F(WindowSystem, WindowsCanDestroyThemselvesInsideTheirOwnProcedure) {
    Handle w = make(style::overlapped_window, 0, {0, 0, 100, 100});
    post_message(w, msg::close, 0, 0);
    // The close destroys the window while the pump handles it; the user message still queued
    // behind it is then dropped rather than delivered.
    post_message(w, msg::user, 0, 0); // dropped with the window
    pump();
    EXPECT_FALSE(is_window(w));
    // Nothing for the dead window stays in the queue.
    EXPECT_EQ(queued_message_count(), 0u);
}

TEST_F(WindowSystem, HeadlessLoopWithNothingToWaitForEndsInsteadOfHanging) {
    Message m;
    // With no window and nothing queued in the headless session, `get_message` returns false with
    // the quit message instead of blocking.
    EXPECT_FALSE(get_message(&m)); // takes the quit message the starved loop posted
    EXPECT_EQ(m.message, msg::quit);
}

} // namespace

// ---- icons
// ---------------------------------------------------------------------------------------

namespace {

// Little-endian: the low byte first, so 0x1234 is stored as 0x34, 0x12.
void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low 16 bits first, then the high 16 bits, each little-endian.
void put32(std::vector<std::uint8_t>& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// An icon file of one image per entry: {width, bits per pixel, PNG or not}. DIB images are
// 32-bit, colour 0xAARRGGBB = `argb` everywhere, and masked out in their top row.
std::vector<std::uint8_t> ico(const std::vector<std::pair<int, bool>>& images, std::uint32_t argb) {
    std::vector<std::uint8_t> b;
    // The icon file header: reserved 0, type 1, then the number of images.
    put16(b, 0), put16(b, 1), put16(b, static_cast<unsigned>(images.size()));
    std::vector<std::vector<std::uint8_t>> data;
    for (const auto& [size, png] : images) {
        std::vector<std::uint8_t> d;
        if (png) {
            // A PNG image is only the eight-byte PNG signature, enough for the reader to pass over
            // it.
            d = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
        } else {
            const unsigned n = static_cast<unsigned>(size * size),
                           mask_stride = (size + 31) / 32 * 4;
            // A 40-byte bitmap header with the height doubled to cover colour plus mask, one
            // plane, 32 bits, and six zero fields.
            put32(d, 40), put32(d, size), put32(d, size * 2), put16(d, 1), put16(d, 32);
            for (int i = 0; i < 6; ++i)
                put32(d, 0);
            for (unsigned i = 0; i < n; ++i)
                put32(d, argb);
            for (int row = 0; row < size; ++row) // bottom row first: the last row is the top
                for (unsigned k = 0; k < mask_stride; ++k)
                    d.push_back(row == size - 1 ? 0xFF : 0);
        }
        data.push_back(std::move(d));
    }
    // Image data starts after the 6-byte header and one 16-byte directory entry per image; with
    // four images the first offset is 70.
    unsigned offset = static_cast<unsigned>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The entry stores width and height as one byte each, so sides of 256 or more would be cut
        // to their low byte.
        const auto side = static_cast<std::uint8_t>(images[i].first & 0xFF);
        b.push_back(side), b.push_back(side), b.push_back(0), b.push_back(0);
        // Planes 1 and 32 bits per pixel are written for every entry, PNG ones included, followed
        // by the data size and its offset.
        put16(b, 1), put16(b, 32), put32(b, static_cast<unsigned>(data[i].size())),
            put32(b, offset);
        offset += static_cast<unsigned>(data[i].size());
    }
    for (const auto& d : data)
        b.insert(b.end(), d.begin(), d.end());
    return b;
}

} // namespace

TEST_F(WindowSystem, IconFilesGiveTheImageNearest32AndItsTransparency) {
    // Opaque colour bits: the mask decides (top row clear); 32 x 32 is preferred to 16 and 48,
    // and PNG images are passed over.
    const std::vector<std::uint8_t> file =
        ico({{16, false}, {32, true}, {48, false}, {32, false}}, 0x00FF0000);
    const Handle icon = create_icon_from_file_bytes(file);
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(icon_size(icon)->width, 32);
    const gfx::Surface* p = icon_picture(icon);
    // Pixel (5, 0) is in the top row, which the mask clears, so it is fully transparent.
    EXPECT_EQ(p->pixel(5, 0), 0u);
    // The colour 0x00FF0000 carries alpha 0, so with the mask in charge the unmasked pixel comes
    // out opaque red.
    EXPECT_EQ(p->pixel(5, 1), 0xFFFF0000u);
    EXPECT_TRUE(destroy_icon(icon));
    EXPECT_FALSE(is_icon(icon));
    // Colour bits with alpha of their own keep it; the mask is not applied.
    const Handle alpha = create_icon_from_file_bytes(ico({{16, false}}, 0x8000FF00));
    ASSERT_NE(alpha, 0u);
    // Alpha 0x80 of its own is kept, and the masked top row is not cleared.
    EXPECT_EQ(icon_picture(alpha)->pixel(3, 0), 0x8000FF00u);
    EXPECT_TRUE(destroy_icon(alpha));
    // Nothing readable: only PNG images, a cut file, no icon at all.
    std::vector<std::uint8_t> cut = ico({{32, false}}, 0x00FF0000);
    // Half of a valid file: the header is there, but the image data runs short.
    cut.resize(cut.size() / 2);
    for (const auto& bad : {ico({{32, true}}, 0), cut, std::vector<std::uint8_t>{1, 2, 3}})
        EXPECT_EQ(create_icon_from_file_bytes(bad), 0u);
    // None of the failed loads left an icon alive.
    EXPECT_EQ(live_icons(), 0u);
    // The system's icon cannot be destroyed.
    EXPECT_FALSE(destroy_icon(application_icon()));
    EXPECT_TRUE(is_icon(application_icon()));
}

TEST_F(WindowSystem, WindowsKeepTheIconTheyAreGivenAndIconsBlendWhenDrawn) {
    gfx::Surface half = gfx::Surface::create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            half.set_pixel(x, y, x < 2 ? 0xFF0000FFu : 0x800000FFu); // opaque, then half blue
    const Handle icon = create_icon(half);
    const Handle other = create_icon(half);
    // A class icon is what a window answers until it has its own.
    WindowClassInfo c;
    c.name = "WithIcon";
    c.icon = other;
    ASSERT_NE(register_class(c), 0u);
    CreateWindowArgs a;
    a.class_name = "withicon";
    a.style = style::popup;
    a.width = a.height = 10;
    const Handle w = create_window(a);
    // The window has no icon of its own, so it answers the class icon.
    EXPECT_EQ(send_message(w, msg::get_icon, icon_kind::big, 0), static_cast<LResult>(other));
    // Setting the small icon returns the previous small icon, of which there was none.
    EXPECT_EQ(send_message(w, msg::set_icon, icon_kind::small, icon), static_cast<LResult>(0));
    EXPECT_EQ(send_message(w, msg::get_icon, icon_kind::small, 0), static_cast<LResult>(icon));
    // With only a small icon of its own, the window answers that icon for big too.
    EXPECT_EQ(send_message(w, msg::get_icon, icon_kind::big, 0), static_cast<LResult>(icon));
    // Drawn: opaque pixels replace, half-transparent ones mix with what is there.
    const Handle dc = create_compatible_dc(0);
    const Handle bmp = create_bitmap(8, 8, 1, 32, nullptr);
    const Handle old = select_object(dc, bmp);
    fill_rect(dc, {0, 0, 8, 8}, stock_object(stock::white_brush));
    // The icon covers x 2 to 5 and y 3 to 6 on a white bitmap.
    EXPECT_TRUE(draw_icon(dc, 2, 3, icon));
    // Pixel (2, 3) is the icon's column 0, opaque blue, which replaces the white.
    EXPECT_EQ(get_pixel(dc, 2, 3), rgb(0, 0, 255));
    // Pixel (4, 3) is the icon's column 2, half blue over white: red about 127, blue 255.
    const ColorRef mixed = get_pixel(dc, 4, 3);
    EXPECT_NEAR(red_of(mixed), 127, 2);
    EXPECT_EQ(blue_of(mixed), 255);
    // (1, 3) and (6, 3) lie outside the icon and stay white.
    EXPECT_EQ(get_pixel(dc, 1, 3), rgb(255, 255, 255));
    EXPECT_EQ(get_pixel(dc, 6, 3), rgb(255, 255, 255));
    const std::size_t objects = live_gdi_objects();
    // Drawing with a handle that is no icon fails without leaving any drawing object behind.
    EXPECT_FALSE(draw_icon(dc, 0, 0, 12345));
    EXPECT_EQ(live_gdi_objects(), objects);
    // The original bitmap is selected back before the bitmap and the DC are deleted.
    select_object(dc, old);
    delete_object(bmp);
    delete_dc(dc);
    destroy_window(w);
    destroy_icon(icon);
    destroy_icon(other);
}

TEST_F(WindowSystem, AMaximisedWindowPutsOnlyItsFrameOutsideTheScreen) {
    // The client edge and the scroll bar belong to the window's inside: they stay on the screen.
    const Size screen = screen_size();
    struct Case {
        std::uint32_t style;
        std::uint32_t ex_style;
        int edge;
        int bar;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{0, ex_style::client_edge, 2, 0},
                          Case{style::vscroll, ex_style::client_edge, 2, 16}}) {
        // The sum of the style flags differs between the three cases, so it tells them apart in
        // failure output.
        SCOPED_TRACE(c.ex_style + c.style);
        CreateWindowArgs a;
        a.class_name = "Recorder";
        a.style = style::overlapped_window | style::visible | c.style;
        a.ex_style = c.ex_style;
        a.x = a.y = 50;
        a.width = 300;
        a.height = 200;
        const Handle h = create_window(a);
        ASSERT_NE(h, 0u);
        show_window(h, show::maximized);
        pump();
        // Maximised, the window reaches 4 pixels past every screen edge.
        EXPECT_EQ(window_rect(h), (Rect{-4, -4, screen.width + 4, screen.height + 4}));
        const Point origin = client_to_screen(h, {0, 0});
        const Rect client = client_rect(h);
        // The client origin moves right and down by the client edge.
        EXPECT_EQ(origin, (Point{c.edge, 18 + c.edge}));
        // Client width plus scroll bar plus edge ends at the screen's right: with the scroll bar
        // and the client edge the client is the screen width less 2 + 16 + 2.
        EXPECT_EQ(origin.x + client.width() + c.bar + c.edge, screen.width);
        EXPECT_EQ(origin.y + client.height() + c.edge, screen.height);
        destroy_window(h);
    }
}
