// Scroll bars (scroll_bar.h): their values, their layout and drawing, the loop that follows the
// pointer while a bar is held, and the "ScrollBar" control.
#include "platform/scroll_bar.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/system_colors.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace korvel::platform {

using namespace detail;

namespace {

// Thickness of a window's own bars. bar_rect places them this many pixels beyond the client
// rectangle, and paint_window_scroll_bars fills a square of this size where the two bars meet.
constexpr int window_bar_size = 16; // as the non-client layout reserves it
// The shortest thumb layout_of gives when a page size is set, so a very large range still leaves a
// thumb that can be grabbed.
constexpr int min_thumb = 8;
// The auto-repeat timer's identifier on the window that holds the bar; high enough to stay
// clear of the identifiers programs choose.
constexpr std::uint64_t repeat_timer = 0xFFFF5C01;

// The parts of a bar, from its start to its end (ScrollData::pressed holds them as numbers).
enum class Part { None = 0, LineUp, PageUp, Thumb, PageDown, LineDown };
enum class Orientation { Horizontal, Vertical };

// A bar of kind control exists only on windows of the scroll-bar class; data_of uses this to
// refuse that slot on any other window.
bool is_control(const Window& w) {
    return w.cls && w.cls->info.name == system_class::scroll_bar;
}

// Every public getter and setter goes through here. A null answer (unknown handle, bar kind
// outside horizontal..control, or a control bar asked of a window of another class) makes them
// return 0, false or nothing.
ScrollData* data_of(Handle h, int bar) {
    Window* w = window(h);
    if (!w || bar < scroll_bar_kind::horizontal || bar > scroll_bar_kind::control) return nullptr;
    if (bar == scroll_bar_kind::control && !is_control(*w)) return nullptr;
    return &w->scroll[static_cast<std::size_t>(bar)];
}

// The last position the thumb can take.
int last_pos(const ScrollData& d) {
    // With a page of two or more, the thumb stops where the last page begins: min 0, max 99, page
    // 10 gives 90. A page of 0 or 1 lets it reach max. The subtraction is done in 64 bits so that
    // max minus page cannot overflow.
    return d.page > 1 ? static_cast<int>(static_cast<std::int64_t>(d.max) - d.page + 1) : d.max;
}

// False when the whole range fits in one page (min 0, max 9, page 10 gives last_pos 0). Such a bar
// is inactive in layout_of: it draws no thumb and ignores the pointer.
bool scrollable(const ScrollData& d) {
    return last_pos(d) > d.min;
}

// Restores min <= max, page <= number of positions, and min <= pos <= last_pos after any setter
// changes a field. For example, min 0, max 9, page 20 becomes page 10, and a pos of 50 is then
// clamped to 0.
void keep_in_limits(ScrollData& d) {
    if (d.max < d.min) d.max = d.min;
    // The positions are counted in 64 bits, so a range spanning all of int cannot overflow.
    const std::int64_t count = static_cast<std::int64_t>(d.max) - d.min + 1;
    if (static_cast<std::int64_t>(d.page) > count) d.page = static_cast<std::uint32_t>(count);
    d.pos = std::clamp(d.pos, d.min, last_pos(d));
}

// A control takes its direction from its style bit; a window bar takes it from which slot it is.
Orientation orientation_of(const Window& w, int bar) {
    if (bar == scroll_bar_kind::control)
        return (w.style & scroll_bar_style::vertical) ? Orientation::Vertical
                                                      : Orientation::Horizontal;
    return bar == scroll_bar_kind::vertical ? Orientation::Vertical : Orientation::Horizontal;
}

// Where the bar lies: a control's client area; a window's bars beside its client rectangle, in
// window coordinates.
Rect bar_rect(const Window& w, int bar) {
    const Rect& c = w.client;
    switch (bar) {
    case scroll_bar_kind::vertical:
        return {c.right, c.top, c.right + window_bar_size, c.bottom};
    case scroll_bar_kind::horizontal:
        return {c.left, c.bottom, c.right, c.bottom + window_bar_size};
    default:
        // A control fills its own client area, whose origin is 0,0.
        return {0, 0, c.width(), c.height()};
    }
}

// A screen point in the coordinates bar_rect uses.
Point bar_point(Handle h, int bar, Point screen) {
    // A window's bars lie in window coordinates, so the screen point is offset by the window
    // rectangle's corner instead of being converted to client coordinates.
    if (bar == scroll_bar_kind::control) return screen_to_client(h, screen);
    const Rect r = window_rect(h);
    return {screen.x - r.left, screen.y - r.top};
}

// The geometry of one bar, computed afresh from its values for every paint and hit test. Offsets
// run along the bar from its top or left edge.
struct Layout {
    Rect bar;
    Orientation o = Orientation::Vertical;
    int length = 0; // along the bar
    int arrow = 0;  // length of each arrow box
    int track_len = 0;
    bool active = false;         // there is something to scroll and the bar is enabled
    // Empty when the bar is inactive or the thumb would not fit in the track; the track then has
    // no page parts either.
    std::optional<int> thumb_at; // offset of the thumb from the track's start
    int thumb_len = 0;

    int along(Point p) const { return o == Orientation::Vertical ? p.y - bar.top : p.x - bar.left; }
    // The part of the bar between two offsets along it.
    Rect span(int from, int to) const {
        return o == Orientation::Vertical
                   ? Rect{bar.left, bar.top + from, bar.right, bar.top + to}
                   : Rect{bar.left + from, bar.top, bar.left + to, bar.bottom};
    }
};

// Arrow boxes are as long as the bar is thick, but shrink to half the length on a short bar so
// they never overlap. Example: a vertical bar 16 wide and 200 high gets arrows of 16 and a track
// of 168. With min 0, max 99 and page 10, the thumb is max(8, 168*10/100) = 16 long, and at pos 45
// it sits (168-16)*45/90 = 76 pixels into the track.
Layout layout_of(Rect bar, Orientation o, const ScrollData& d, bool enabled) {
    Layout l;
    l.bar = bar;
    l.o = o;
    if (bar.empty()) return l;
    l.length = o == Orientation::Vertical ? bar.height() : bar.width();
    const int thick = o == Orientation::Vertical ? bar.width() : bar.height();
    l.arrow = std::min(thick, l.length / 2);
    l.track_len = std::max(0, l.length - 2 * l.arrow);
    l.active = enabled && scrollable(d);
    if (!l.active) return l;
    const std::int64_t count = static_cast<std::int64_t>(d.max) - d.min + 1;
    const int size =
        d.page == 0
            ? thick
            : std::max(min_thumb,
                       static_cast<int>(l.track_len * static_cast<std::int64_t>(d.page) / count));
    // A thumb longer than the track leaves thumb_at empty, so there is nothing to drag.
    if (size > l.track_len) return l;
    const std::int64_t span = static_cast<std::int64_t>(last_pos(d)) - d.min;
    // While the thumb is held it is drawn at track_pos, not pos; pos changes only when the owner
    // sets it.
    const int pos = std::clamp(d.tracking ? d.track_pos : d.pos, d.min, last_pos(d));
    l.thumb_len = size;
    l.thumb_at =
        static_cast<int>((l.track_len - size) * (static_cast<std::int64_t>(pos) - d.min) / span);
    return l;
}

// The arrows are tested first at both ends, so on a bar with no thumb the track between them
// answers None.
Part part_at(const Layout& l, Point p) {
    if (!l.active || !l.bar.contains(p)) return Part::None;
    const int at = l.along(p);
    if (at < l.arrow) return Part::LineUp;
    if (at >= l.length - l.arrow) return Part::LineDown;
    if (!l.thumb_at) return Part::None;
    const int in = at - l.arrow;
    if (in < *l.thumb_at) return Part::PageUp;
    if (in >= *l.thumb_at + l.thumb_len) return Part::PageDown;
    return Part::Thumb;
}

// The position whose thumb starts `grab` pixels before the pointer.
int dragged_pos(const Layout& l, const ScrollData& d, Point p, int grab) {
    // This inverts the thumb placement in layout_of, rounded to the nearest position. Using the
    // example there (track 168, thumb 16, span 90), an offset of 76 gives (76*90+76)/152 = 45.
    // Offsets are clamped to the track, so dragging past either end yields min or last_pos.
    const int room = l.track_len - l.thumb_len;
    // No room to move means the thumb fills the track.
    if (room <= 0) return d.min;
    const std::int64_t offset = std::clamp(l.along(p) - l.arrow - grab, 0, room);
    const std::int64_t span = static_cast<std::int64_t>(last_pos(d)) - d.min;
    return static_cast<int>(d.min + (offset * span + room / 2) / room);
}

// ---- drawing ---------------------------------------------------------------------------------

void draw_arrow(Handle dc, Rect box, Orientation o, bool first, bool pressed, bool enabled) {
    // A pressed box gets a flat shadow frame and its glyph shifted one pixel right and down; an
    // unpressed box gets a raised edge. When first is set, the triangle points toward the bar's
    // start.
    if (box.empty()) return;
    fill_rect(dc, box, sys_color_brush(gfx::SystemColor::ButtonFace));
    if (pressed) {
        frame_rect(dc, box, sys_color_brush(gfx::SystemColor::ButtonShadow));
    } else {
        Rect face = box;
        draw_edge(dc, &face, edge::raised, edge_side::rect);
    }
    const int shift = pressed ? 1 : 0;
    const int cx = (box.left + box.right) / 2 + shift, cy = (box.top + box.bottom) / 2 + shift;
    std::array<Point, 3> p{};
    if (o == Orientation::Vertical)
        p = first ? std::array{Point{cx - 4, cy + 2}, Point{cx + 4, cy + 2}, Point{cx, cy - 2}}
                  : std::array{Point{cx - 4, cy - 2}, Point{cx + 4, cy - 2}, Point{cx, cy + 2}};
    else
        p = first ? std::array{Point{cx + 2, cy - 4}, Point{cx + 2, cy + 4}, Point{cx - 2, cy}}
                  : std::array{Point{cx - 2, cy - 4}, Point{cx - 2, cy + 4}, Point{cx + 2, cy}};
    const gfx::SystemColor glyph =
        enabled ? gfx::SystemColor::ButtonText : gfx::SystemColor::GrayText;
    // The pen is created here and deleted only after the old pen and brush are selected back, so
    // no deleted object is left selected in dc.
    const Handle old_brush = select_object(dc, sys_color_brush(glyph));
    const Handle pen = create_pen(0, 1, gfx::system_color(glyph));
    const Handle old_pen = select_object(dc, pen);
    polygon(dc, p);
    select_object(dc, old_pen);
    select_object(dc, old_brush);
    delete_object(pen);
}

// Paints the track, any held page area, both arrows and then the thumb, so later parts cover the
// track fill.
void paint_bar(Handle dc, const Layout& l, const ScrollData& d, Handle track_brush, bool focused) {
    if (l.bar.empty()) return;
    const Rect track = l.span(l.arrow, l.length - l.arrow);
    fill_rect(dc, track, track_brush);
    const auto pressed = static_cast<Part>(d.pressed);
    // A held page part darkens the track between the thumb and the arrow on that side.
    if (l.thumb_at && (pressed == Part::PageUp || pressed == Part::PageDown)) {
        const int thumb_start = l.arrow + *l.thumb_at;
        const Rect held = pressed == Part::PageUp
                              ? l.span(l.arrow, thumb_start)
                              : l.span(thumb_start + l.thumb_len, l.length - l.arrow);
        fill_rect(dc, held, sys_color_brush(gfx::SystemColor::DarkShadow3D));
    }
    // The arrow glyphs turn grey when the bar is inactive, and that includes a bar with nothing to
    // scroll.
    draw_arrow(dc, l.span(0, l.arrow), l.o, true, pressed == Part::LineUp, l.active);
    draw_arrow(dc, l.span(l.length - l.arrow, l.length), l.o, false, pressed == Part::LineDown,
               l.active);
    if (l.thumb_at) {
        Rect thumb = l.span(l.arrow + *l.thumb_at, l.arrow + *l.thumb_at + l.thumb_len);
        fill_rect(dc, thumb, sys_color_brush(gfx::SystemColor::ButtonFace));
        Rect edge_rect = thumb;
        draw_edge(dc, &edge_rect, edge::raised, edge_side::rect);
        // The focus rectangle is inset three pixels into the thumb and is skipped when the thumb
        // is too small to hold it.
        if (focused) {
            const Rect f{thumb.left + 3, thumb.top + 3, thumb.right - 3, thumb.bottom - 3};
            if (!f.empty()) draw_focus_rect(dc, f);
        }
    }
}

void paint_window_bar(Handle dc, const Window& w, int bar, bool enabled) {
    // The values are copied, so the layout and the paint both work from one snapshot.
    const ScrollData d = w.scroll[static_cast<std::size_t>(bar)];
    paint_bar(dc, layout_of(bar_rect(w, bar), orientation_of(w, bar), d, enabled), d,
              sys_color_brush(gfx::SystemColor::ScrollBar), false);
}

void paint_control(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    // The parent may answer the brush of the track.
    Handle brush = 0;
    if (const Handle parent = get_parent(h))
        brush = static_cast<Handle>(send_message(parent, msg::ctl_color_scrollbar, dc, h));
    // A zero answer, or a handle that is not a brush, falls back to the system scroll-bar colour.
    if (!brush || object_type(brush) != GdiType::Brush)
        brush = sys_color_brush(gfx::SystemColor::ScrollBar);
    // The window is looked up after the message to the parent, so a window that is gone by then is
    // not painted.
    if (const Window* w = window(h)) {
        const ScrollData d = w->scroll[scroll_bar_kind::control];
        const Layout l = layout_of(bar_rect(*w, scroll_bar_kind::control),
                                   orientation_of(*w, scroll_bar_kind::control), d, is_enabled(h));
        paint_bar(dc, l, d, brush, get_focus() == h);
    }
    end_paint(h, pi);
}

// Shows a bar anew: a control paints with the next paint; a window's own bar at once.
void redraw(Handle h, int bar) {
    if (bar == scroll_bar_kind::control) {
        invalidate_rect(h, nullptr, false);
        return;
    }
    const Window* w = window(h);
    // A window bar is drawn only while its style bit shows it.
    const std::uint32_t needed = bar == scroll_bar_kind::vertical ? style::vscroll : style::hscroll;
    if (!w || !(w->style & needed)) return;
    // Window bars lie outside the client area, so they are drawn through the whole-window dc
    // rather than through a paint cycle.
    const Handle dc = get_window_dc(h);
    if (!dc) return;
    if ((w = window(h))) paint_window_bar(dc, *w, bar, is_enabled(h));
    release_dc(h, dc);
}

// ---- requests and the held pointer ----------------------------------------------------------

void notify(Handle h, int bar, int request, int pos) {
    // A control reports to its parent, with its own handle as lparam. A window bar sends the
    // message to its own window, with lparam 0. The bar's direction picks vscroll or hscroll.
    const Window* w = window(h);
    if (!w) return;
    const Msg m = orientation_of(*w, bar) == Orientation::Vertical ? msg::vscroll : msg::hscroll;
    const WParam wp = scroll_wparam(request, pos);
    if (bar == scroll_bar_kind::control) {
        if (const Handle parent = get_parent(h)) send_message(parent, m, wp, h);
    } else {
        send_message(h, m, wp, 0);
    }
}

// Every part not listed, Thumb and None included, maps to line_down. hold_bar and repeat pass only
// arrow and page parts here.
int request_of(Part p) {
    switch (p) {
    case Part::LineUp:
        return scroll_request::line_up;
    case Part::PageUp:
        return scroll_request::page_up;
    case Part::PageDown:
        return scroll_request::page_down;
    default:
        return scroll_request::line_down;
    }
}

Layout current_layout(Handle h, int bar) {
    const Window* w = window(h);
    if (!w) return {};
    return layout_of(bar_rect(*w, bar), orientation_of(*w, bar),
                     w->scroll[static_cast<std::size_t>(bar)], is_enabled(h));
}

// Covers the client mouse messages and the non-client range starting at nc_mouse_move; hold_bar
// swallows the ones it does not handle while the bar holds the pointer.
bool is_mouse_message(Msg m) {
    return (m >= msg::mouse_first && m <= msg::mouse_last) ||
           (m >= msg::nc_mouse_move && m <= 0x00A9);
}

// The state hold_bar's loop follows: the window and bar, the part first pressed, and for the thumb
// where inside it the pointer took hold, so the thumb does not jump under the pointer.
struct Hold {
    Handle h = 0;
    int bar = 0;
    Part part = Part::None;
    int grab = 0; // pointer offset into the thumb when it was taken
};

// For the thumb, this moves track_pos and reports thumb_track only when the position actually
// changes; pos stays for the owner to set. For any other part, it toggles the pressed look as the
// pointer leaves the part or returns to it.
void pointer_moved(const Hold& t, Point screen) {
    ScrollData* d = data_of(t.h, t.bar);
    if (!d) return;
    const Point p = bar_point(t.h, t.bar, screen);
    if (t.part == Part::Thumb) {
        const int pos = dragged_pos(current_layout(t.h, t.bar), *d, p, t.grab);
        if (pos == d->track_pos) return;
        d->track_pos = pos;
        redraw(t.h, t.bar);
        notify(t.h, t.bar, scroll_request::thumb_track, pos);
        return;
    }
    // The part looks pressed while the pointer is on it.
    const int pressed =
        part_at(current_layout(t.h, t.bar), p) == t.part ? static_cast<int>(t.part) : 0;
    if (pressed == d->pressed) return;
    d->pressed = pressed;
    redraw(t.h, t.bar);
}

// After the first, longer delay, the timer is re-armed at the repeat interval. The request is
// repeated only while the pointer is over the part first pressed, so sliding off pauses the repeat
// without ending the hold.
void repeat(const Hold& t) {
    set_timer(t.h, repeat_timer, repeat_interval_ms);
    if (!data_of(t.h, t.bar)) return;
    const Point p = bar_point(t.h, t.bar, cursor_pos());
    if (part_at(current_layout(t.h, t.bar), p) == t.part) notify(t.h, t.bar, request_of(t.part), 0);
}

// The left button went down on a bar: acts on the part under the pointer and follows the
// pointer until the button comes up (or the capture is taken away).
void hold_bar(Handle h, int bar, Point screen) {
    ScrollData* d = data_of(h, bar);
    if (!d) return;
    const Layout l = current_layout(h, bar);
    const Point p = bar_point(h, bar, screen);
    Hold t{h, bar, part_at(l, p), 0};
    if (t.part == Part::None) return;
    if (t.part == Part::Thumb) {
        // part_at answers Thumb only when thumb_at has a value, so this dereference is backed by
        // the hit test. grab is the pointer's offset inside the thumb.
        t.grab = l.along(p) - l.arrow - *l.thumb_at;
        d->tracking = true;
        // Tracking starts from pos, so a click on the thumb without a move leaves track_pos equal
        // to pos.
        d->track_pos = d->pos;
    }
    d->pressed = static_cast<int>(t.part);
    redraw(h, bar);
    set_capture(h);
    // Arrows and page parts act once at the press and repeat after repeat_delay_ms; the thumb
    // reports only as it moves.
    if (t.part != Part::Thumb) {
        set_timer(h, repeat_timer, repeat_delay_ms);
        notify(h, bar, request_of(t.part), 0);
    }
    Message m;
    for (bool done = false; !done;) {
        // The hold also ends when the window is destroyed or another window takes the capture, not
        // only when the button comes up.
        if (!is_window(h) || get_capture() != h) break;
        if (!get_message(&m)) {
            // A quit request ends the hold; the caller's loop must still see it.
            post_quit_message(static_cast<int>(m.wparam));
            break;
        }
        switch (m.message) {
        case msg::mouse_move:
        case msg::nc_mouse_move:
            pointer_moved(t, m.pt);
            break;
        case msg::lbutton_up:
        case msg::nc_lbutton_up:
            // The last pointer position is applied before leaving, so the final track_pos matches
            // where the button came up.
            pointer_moved(t, m.pt);
            done = true;
            break;
        case msg::timer:
            // Only this window's repeat timer drives the repeat; every other timer is dispatched
            // as usual.
            if (m.window == h && m.wparam == repeat_timer)
                repeat(t);
            else
                dispatch_message(m);
            break;
        default:
            // Other buttons wait until the bar lets the pointer go.
            if (is_mouse_message(m.message)) break;
            // Keyboard input is still translated and dispatched during the hold.
            if (m.message == msg::key_down || m.message == msg::sys_key_down) translate_message(m);
            dispatch_message(m);
            break;
        }
    }
    kill_timer(h, repeat_timer);
    if (get_capture() == h) release_capture();
    // The data is fetched again because handlers dispatched during the hold may have destroyed the
    // window.
    d = data_of(h, bar);
    if (!d) return;
    const bool dragged = d->tracking;
    const int pos = d->track_pos;
    d->tracking = false;
    d->pressed = 0;
    redraw(h, bar);
    // thumb_position carries the final track_pos and is sent only after a thumb hold. end_scroll
    // follows every hold whose window still exists.
    if (t.part == Part::Thumb && dragged) notify(h, bar, scroll_request::thumb_position, pos);
    if (is_window(h)) notify(h, bar, scroll_request::end_scroll, 0);
}

void wheel(Handle h, int bar, int delta) {
    if (delta == 0) return;
    // Each 120 units of delta count as one notch, and any smaller non-zero delta still counts as
    // one. Each notch sends wheel_lines line requests: a delta of -240 sends 2*wheel_lines
    // line_down requests and then one end_scroll. Positive deltas scroll up.
    const int notches = std::max(1, std::abs(delta) / 120);
    const int request = delta > 0 ? scroll_request::line_up : scroll_request::line_down;
    for (int i = 0; i < notches * wheel_lines; ++i) {
        notify(h, bar, request, 0);
        // Stops at once if a handler destroyed the window.
        if (!is_window(h)) return;
    }
    notify(h, bar, scroll_request::end_scroll, 0);
}

// ---- the control -----------------------------------------------------------------------------

Point point_of(LParam lp) {
    const auto v = static_cast<std::uint64_t>(lp);
    // The coordinates are the signed 16-bit halves of lparam, so points left of or above the
    // client area come out negative.
    return {static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
}

int int_of(WParam v) {
    // The value goes through 64 bits so that a negative int passed in wparam keeps its sign.
    return static_cast<int>(static_cast<std::int64_t>(v));
}

// Both arrow-key pairs map to line steps, so the keys work the same on either orientation; Home
// and End jump to top and bottom.
std::optional<int> key_request(int key) {
    switch (key) {
    case vk::up:
    case vk::left:
        return scroll_request::line_up;
    case vk::down:
    case vk::right:
        return scroll_request::line_down;
    case vk::prior:
        return scroll_request::page_up;
    case vk::next:
        return scroll_request::page_down;
    case vk::home:
        return scroll_request::top;
    case vk::end:
        return scroll_request::bottom;
    default:
        return std::nullopt;
    }
}

LResult scroll_bar_proc(Handle h, Msg m, WParam wp, LParam lp) {
    constexpr int ctl = scroll_bar_kind::control;
    switch (m) {
    case msg::get_dlg_code:
        // Tells a dialog to pass the arrow keys to the control instead of using them to move the
        // focus.
        return dialog_code::want_arrows;
    case msg::erase_background:
        return 1; // the paint covers the bar
    case msg::paint:
        paint_control(h);
        return 0;
    // Each of these changes the control's look (its size, the grey arrows, the focus rectangle),
    // so the whole control is repainted.
    case msg::size:
    case msg::enable:
    case msg::set_focus:
    case msg::kill_focus:
        invalidate_rect(h, nullptr, false);
        return 0;
    case msg::lbutton_down:
    case msg::lbutton_dblclk: {
        const auto st = static_cast<std::uint32_t>(get_window_long(h, window_long::style));
        // A click gives the focus to a control with tab_stop before holding the bar; setting the
        // focus can destroy the window, so the hold checks for it first.
        if ((st & style::tab_stop) && get_focus() != h) set_focus(h);
        if (is_window(h)) hold_bar(h, ctl, client_to_screen(h, point_of(lp)));
        return 0;
    }
    case msg::key_down:
        // A key with a request sends that request and then end_scroll; any other key goes to the
        // default procedure.
        if (const auto request = key_request(static_cast<int>(wp))) {
            notify(h, ctl, *request, 0);
            if (is_window(h)) notify(h, ctl, scroll_request::end_scroll, 0);
            return 0;
        }
        break;
    case msg::mouse_wheel:
        // Only a vertical control takes the wheel; a horizontal one passes it to the default
        // procedure.
        if (get_window_long(h, window_long::style) & scroll_bar_style::vertical) {
            wheel(h, ctl, static_cast<std::int16_t>(hi_word(wp)));
            return 0;
        }
        break;
    case scroll_bar_msg::set_pos:
        // A non-zero lparam asks for a redraw; the position before the change is returned.
        return set_scroll_pos(h, ctl, int_of(wp), lp != 0);
    case scroll_bar_msg::get_pos:
        return get_scroll_pos(h, ctl);
    case scroll_bar_msg::set_range:
    case scroll_bar_msg::set_range_redraw:
        set_scroll_range(h, ctl, int_of(wp), static_cast<int>(lp),
                         m == scroll_bar_msg::set_range_redraw);
        // Both range messages answer the position after keep_in_limits has clamped it into the new
        // range.
        return get_scroll_pos(h, ctl);
    case scroll_bar_msg::get_range: {
        const auto r = get_scroll_range(h, ctl);
        if (!r) return 0;
        // Either out pointer may be null, and is then skipped.
        if (auto* lo = reinterpret_cast<int*>(wp)) *lo = r->min;
        if (auto* hi = reinterpret_cast<int*>(lp)) *hi = r->max;
        return 1;
    }
    case scroll_bar_msg::set_scroll_info: {
        const auto* info = reinterpret_cast<const ScrollInfo*>(lp);
        // wparam says whether to redraw; a null info returns 0.
        return info ? set_scroll_info(h, ctl, *info, wp != 0) : 0;
    }
    case scroll_bar_msg::get_scroll_info:
        return get_scroll_info(h, ctl, reinterpret_cast<ScrollInfo*>(lp)) ? 1 : 0;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

// ---- the values ------------------------------------------------------------------------------

int set_scroll_info(Handle window, int bar, const ScrollInfo& info, bool redraw_now) {
    // Only the fields chosen by mask change, and the limits are then restored, so a pos outside
    // the new range comes back clamped. Returns the resulting position, or 0 for a bar that
    // data_of refuses.
    ScrollData* d = data_of(window, bar);
    if (!d) return 0;
    if (info.mask & scroll_info_mask::range) {
        d->min = info.min;
        d->max = info.max;
    }
    if (info.mask & scroll_info_mask::page) d->page = info.page;
    if (info.mask & scroll_info_mask::pos) d->pos = info.pos;
    keep_in_limits(*d);
    const int pos = d->pos;
    if (redraw_now) redraw(window, bar);
    return pos;
}

bool get_scroll_info(Handle window, int bar, ScrollInfo* info) {
    // track_pos answers the held thumb's position during a drag and pos at any other time.
    const ScrollData* d = data_of(window, bar);
    if (!d || !info) return false;
    if (info->mask & scroll_info_mask::range) {
        info->min = d->min;
        info->max = d->max;
    }
    if (info->mask & scroll_info_mask::page) info->page = d->page;
    if (info->mask & scroll_info_mask::pos) info->pos = d->pos;
    if (info->mask & scroll_info_mask::track_pos)
        info->track_pos = d->tracking ? d->track_pos : d->pos;
    return true;
}

int set_scroll_pos(Handle window, int bar, int pos, bool redraw_now) {
    // The new value is clamped like any other change, and the position before the call is
    // returned.
    ScrollData* d = data_of(window, bar);
    if (!d) return 0;
    const int previous = d->pos;
    d->pos = pos;
    keep_in_limits(*d);
    if (redraw_now) redraw(window, bar);
    return previous;
}

int get_scroll_pos(Handle window, int bar) {
    const ScrollData* d = data_of(window, bar);
    return d ? d->pos : 0;
}

bool set_scroll_range(Handle window, int bar, int min, int max, bool redraw_now) {
    // A max below min is lifted to min; the page then shrinks to fit and pos is clamped.
    ScrollData* d = data_of(window, bar);
    if (!d) return false;
    d->min = min;
    d->max = max;
    keep_in_limits(*d);
    if (redraw_now) redraw(window, bar);
    return true;
}

std::optional<ScrollRange> get_scroll_range(Handle window, int bar) {
    const ScrollData* d = data_of(window, bar);
    if (!d) return std::nullopt;
    return ScrollRange{d->min, d->max};
}

void register_scroll_bar_class() {
    // A second registration is skipped when the class is already known.
    if (class_info(system_class::scroll_bar)) return;
    WindowClassInfo c;
    c.name = std::string(system_class::scroll_bar);
    c.proc = register_window_proc(&scroll_bar_proc);
    c.style = class_style::dblclks | class_style::global_class;
    register_class(c);
}

namespace detail {

void paint_window_scroll_bars(Handle h, Handle dc) {
    const Window* w = window(h);
    if (!w || !(w->style & (style::vscroll | style::hscroll))) return;
    const bool enabled = is_enabled(h);
    if (w->style & style::vscroll) paint_window_bar(dc, *w, scroll_bar_kind::vertical, enabled);
    if (w->style & style::hscroll) paint_window_bar(dc, *w, scroll_bar_kind::horizontal, enabled);
    // When both bars show, the square at their corner, outside both bars, is filled with the
    // button face colour.
    if ((w->style & style::vscroll) && (w->style & style::hscroll)) {
        const Rect& c = w->client;
        fill_rect(dc, {c.right, c.bottom, c.right + window_bar_size, c.bottom + window_bar_size},
                  sys_color_brush(gfx::SystemColor::ButtonFace));
    }
}

void track_window_scroll_bar(Handle h, int hit_code, Point screen) {
    // Any hit code other than vscroll is taken as the horizontal bar.
    hold_bar(h, hit_code == hit::vscroll ? scroll_bar_kind::vertical : scroll_bar_kind::horizontal,
             screen);
}

bool wheel_window_scroll_bar(Handle h, int delta) {
    const Window* w = window(h);
    // Only a window with a vertical bar takes the wheel; false tells the caller it went unused.
    if (!w || !(w->style & style::vscroll)) return false;
    wheel(h, scroll_bar_kind::vertical, delta);
    return true;
}

} // namespace detail

} // namespace korvel::platform
