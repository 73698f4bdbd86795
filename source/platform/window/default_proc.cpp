// The default window procedure: what a window does with a message nobody else handled.
#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/icon.h"
#include "platform/menus/menu_internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvel::platform {

using namespace detail;

namespace {

// Classifies a screen point against the window's outer rectangle. The checks run in priority
// order: client, menu bar, scroll-bar areas, caption and its buttons, sizing borders, and finally
// plain border.
int hit_test_frame(const Window& w, Point screen) {
    Point o = screen_origin(w);
    Point p{screen.x - o.x, screen.y - o.y};
    if (!Rect{0, 0, w.width(), w.height()}.contains(p)) return hit::nowhere;
    if (w.client.contains(p)) return hit::client;
    if (menu_bar_rect(w.handle).contains(p)) return hit::menu;
    const Insets in = nc_insets(w);
    const bool caption = (w.style & style::caption) == style::caption;
    const int frame = caption ? in.left : in.left;
    // A scroll-bar area lies beside or below the client area, within the client's span on the
    // other axis. Because of that span check, the corner square where both bars meet matches
    // neither bar.
    if ((w.style & style::vscroll) && p.x >= w.client.right && p.y >= w.client.top &&
        p.y < w.client.bottom)
        return hit::vscroll;
    if ((w.style & style::hscroll) && p.y >= w.client.bottom && p.x >= w.client.left &&
        p.x < w.client.right)
        return hit::hscroll;
    if (caption) {
        const int cap_top = frame;
        const int cap_bottom = frame + 18;
        // The caption is an 18-pixel band starting `frame` pixels from the top and inset by
        // `frame` pixels on both sides.
        if (p.y >= cap_top && p.y < cap_bottom && p.x >= frame && p.x < w.width() - frame) {
            // The buttons sit at the right end of the caption: close, then maximise, minimise.
            const int button = 16;
            // The buttons are laid out from the right edge. For example, take a 300-wide window
            // with a frame inset of 4: close_left is 278, so close covers x ≥ 278, maximise covers
            // x ≥ 260 and minimise covers x ≥ 244. A button whose style bit is absent lets its
            // band fall through to the next test.
            const int close_left = w.width() - frame - 2 - button;
            if ((w.style & style::sys_menu) && p.x >= close_left) return hit::close;
            if ((w.style & style::maximize_box) && p.x >= close_left - 2 - button)
                return hit::max_button;
            if ((w.style & style::minimize_box) && p.x >= close_left - 2 - 2 * button)
                return hit::min_button;
            // The system-menu box is the first 18 pixels of the caption, measured from the frame.
            if ((w.style & style::sys_menu) && p.x < frame + 18) return hit::sys_menu;
            return hit::caption;
        }
        // For a top-level window with a menu, the strip between the caption and the client area
        // counts as menu.
        if (!w.is_child() && w.menu && p.y >= cap_bottom && p.y < w.client.top) return hit::menu;
    }
    // The corners are tested before the single edges, so a point within `frame` of two edges
    // reports the corner grip.
    if (w.style & style::thick_frame) {
        const bool l = p.x < frame, r = p.x >= w.width() - frame;
        const bool t = p.y < frame, b = p.y >= w.height() - frame;
        if (t && l) return hit::top_left;
        if (t && r) return hit::top_right;
        if (b && l) return hit::bottom_left;
        if (b && r) return hit::bottom_right;
        if (l) return hit::left;
        if (r) return hit::right;
        if (t) return hit::top;
        if (b) return hit::bottom;
    }
    return hit::border;
}

Point point_of(LParam lparam) {
    const auto v = static_cast<std::uint64_t>(lparam);
    // Each half is cast to int16 so that coordinates left of or above the screen origin come back
    // negative. For example, a low word of 0xFFFF gives x = -1.
    return {static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
}

void set_text(Window& w, const char* text) {
    w.text = text ? text : "";
    // A child only stores its text. A top-level window also hands the new title to the backend and
    // marks its frame for repainting.
    if (!w.is_child()) {
        if (System* s = sys_if_running(); s && s->backend)
            s->backend->window_title(w.handle, w.text);
        w.frame_dirty = true;
    }
}

// The window's own icon of that kind, else its other one, else its class's.
Handle window_icon(const Window& w, bool big) {
    const Handle small_class = w.cls ? w.cls->info.small_icon : 0;
    const Handle big_class = w.cls ? w.cls->info.icon : 0;
    const std::array<Handle, 4> order =
        big ? std::array{w.icon_big, w.icon_small, big_class, small_class}
            : std::array{w.icon_small, w.icon_big, small_class, big_class};
    // Returns the first handle that is_icon accepts, so unset (0) or invalid slots are skipped.
    for (Handle h : order)
        if (is_icon(h)) return h;
    return 0;
}

// Covers both the client-area range and the non-client range from nc_mouse_move to nc_rbutton_up.
// drag_frame swallows these during a drag.
bool is_pointer_message(Msg m) {
    return (m >= msg::mouse_first && m <= msg::mouse_last) ||
           (m >= msg::nc_mouse_move && m <= msg::nc_rbutton_up);
}

// The new outer rectangle when the pointer has moved by (dx, dy) from where the drag began:
// the whole window for a move, else the edges the grip holds. An edge that would make the
// window smaller or larger than its limits stops there; the opposite edge never moves.
Rect dragged_rect(const Rect& start, int grip, int dx, int dy, Size least, Size most) {
    // A move shifts all four edges. A resize changes only the gripped edges and keeps the opposite
    // edge fixed.
    if (grip == hit::caption) return start.translated(dx, dy);
    const bool l = grip == hit::left || grip == hit::top_left || grip == hit::bottom_left;
    const bool r = grip == hit::right || grip == hit::top_right || grip == hit::bottom_right;
    const bool t = grip == hit::top || grip == hit::top_left || grip == hit::top_right;
    const bool b = grip == hit::bottom || grip == hit::bottom_left || grip == hit::bottom_right;
    // std::clamp requires lo ≤ hi, so the upper bound is raised to the lower one when a window's
    // maximum is smaller than its minimum.
    auto limit = [](int v, int lo, int hi) { return std::clamp(v, lo, std::max(lo, hi)); };
    Rect n = start;
    // A maximum of 0 or less means no limit, which is replaced by 32768.
    const int max_w = most.width > 0 ? most.width : 1 << 15;
    const int max_h = most.height > 0 ? most.height : 1 << 15;
    // For example, start {100,100,300,250} with least.width 1: a left grip dragged dx = +250 asks
    // for width -50. That clamps to 1, so left becomes 299 and right stays 300.
    if (l) n.left = start.right - limit(start.width() - dx, least.width, max_w);
    if (r) n.right = start.left + limit(start.width() + dx, least.width, max_w);
    if (t) n.top = start.bottom - limit(start.height() - dy, least.height, max_h);
    if (b) n.bottom = start.top + limit(start.height() + dy, least.height, max_h);
    return n;
}

// The move and size loop of a frame the platform draws itself: the pointer drags the caption
// or a border until the left button comes up; Escape puts the window back where it was.
void drag_frame(Handle h, int grip, Point pressed) {
    if (!is_window(h)) return;
    const Rect start = window_rect_in_parent(h);
    Size least{1, 1}, most{0, 0};
    // The minimum track size is never below 1×1. The maximum stays {0,0} (unlimited) when the
    // window gives no limits.
    if (const std::optional<MinMaxInfo> limits = window_size_limits(h)) {
        least = {std::max(1, limits->min_track.x), std::max(1, limits->min_track.y)};
        most = {limits->max_track.x, limits->max_track.y};
    }
    auto place = [h](const Rect& r) {
        set_window_pos(h, 0, r.left, r.top, r.width(), r.height(),
                       swp::no_zorder | swp::no_activate);
    };
    // While the capture is held, every pointer message comes here. The loop ends as soon as the
    // window dies or another window takes the capture.
    set_capture(h);
    Message m;
    for (bool done = false; !done;) {
        if (!is_window(h) || get_capture() != h) break;
        if (!get_message(&m)) {
            // A quit request ends the drag; the caller's loop must still see it.
            post_quit_message(static_cast<int>(m.wparam));
            break;
        }
        switch (m.message) {
        case msg::mouse_move:
        case msg::nc_mouse_move:
            // Offsets are always measured from the press point and applied to the original
            // rectangle, so rounding or clamping never accumulates across moves.
            place(dragged_rect(start, grip, m.pt.x - pressed.x, m.pt.y - pressed.y, least, most));
            break;
        case msg::lbutton_up:
        case msg::nc_lbutton_up:
            place(dragged_rect(start, grip, m.pt.x - pressed.x, m.pt.y - pressed.y, least, most));
            done = true;
            break;
        case msg::key_down:
        case msg::sys_key_down:
            if (m.wparam == static_cast<WParam>(vk::escape)) {
                place(start);
                done = true;
                break;
            }
            // Keys other than Escape keep working normally during the drag.
            translate_message(m);
            dispatch_message(m);
            break;
        default:
            // Other buttons wait until the frame lets the pointer go.
            if (is_pointer_message(m.message)) break;
            dispatch_message(m);
            break;
        }
    }
    // The capture is released only if it is still this window's, so a capture taken by another
    // window during the drag is left alone.
    if (get_capture() == h) release_capture();
}

bool is_sizing_grip(int grip) {
    // The eight sizing grips must be contiguous from hit::left to hit::bottom_right; both this
    // test and the sys_command encoding rely on that.
    return grip >= hit::left && grip <= hit::bottom_right;
}

// Tells the display the icon a top-level window is known by now.
void show_icon(const Window& w) {
    System* s = sys_if_running();
    if (!s || !s->backend) return;
    s->backend->window_icon(w.handle, icon_picture(window_icon(w, true)));
}

} // namespace

// The window is looked up once. A handle that no longer names a window answers 0 to every message,
// and any message not listed below also answers 0.
LResult def_window_proc(Handle h, Msg message, WParam wparam, LParam lparam) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) return 0;
    switch (message) {
    case msg::nc_create: {
        const auto* cp = reinterpret_cast<const CreateParams*>(lparam);
        // On creation the window text is taken from the creation parameters' name; returning 1
        // lets creation continue.
        if (cp) w->text = std::string(cp->name);
        return 1;
    }
    case msg::nc_calc_size:
        return 0;
    case msg::nc_hit_test:
        return hit_test_frame(*w, point_of(lparam));
    case msg::nc_paint:
        paint_non_client(h);
        return 0;
    case msg::nc_activate:
        w->frame_dirty = true;
        return 1;
    case msg::activate:
        // A non-zero low word means the window became active. A minimised window does not take the
        // focus.
        if (lo_word(wparam) != 0 && w->show_state != ShowState::Minimized) {
            // An activated window takes the focus unless one of its children already has it.
            Handle f = get_focus();
            if (f != h && !is_child(h, f)) set_focus(h);
        }
        return 0;
    case msg::mouse_activate:
        return 1;
    case msg::change_ui_state: {
        // A child passes the request up; the top-level window decides and tells its tree.
        if (w->is_child() && w->parent) return send_message(w->parent, message, wparam, lparam);
        const std::uint32_t action = lo_word(wparam);
        // Only the focus and accelerator cue bits are kept from the high word. An update is sent
        // only when the top-level window's cues would actually change.
        const std::uint32_t cues = hi_word(wparam) & (ui_state::hide_focus | ui_state::hide_accel);
        std::uint32_t now = w->ui_cues;
        if (action == ui_action::set)
            now |= cues;
        else if (action == ui_action::clear)
            now &= ~cues;
        if (now != w->ui_cues) send_message(h, msg::update_ui_state, wparam, 0);
        return 0;
    }
    case msg::update_ui_state: {
        // Only the top-level window stores the cues, and query_ui_state reads them from the root.
        // Children just pass the update down their own subtrees.
        if (!w->is_child()) {
            const std::uint32_t action = lo_word(wparam);
            const std::uint32_t cues =
                hi_word(wparam) & (ui_state::hide_focus | ui_state::hide_accel);
            if (action == ui_action::set) w->ui_cues |= cues;
            if (action == ui_action::clear) w->ui_cues &= ~cues;
        }
        // The children are copied first because a child's handler may create or destroy windows
        // while the sends run.
        const std::vector<Handle> kids = w->children;
        for (Handle child : kids)
            if (is_window(child)) send_message(child, message, wparam, lparam);
        return 0;
    }
    case msg::query_ui_state: {
        const std::shared_ptr<Window> root = window_ref(get_ancestor_root(h));
        return root ? static_cast<LResult>(root->ui_cues) : 0;
    }
    case msg::close:
        destroy_window(h);
        return 0;
    case msg::query_end_session:
        return 1;
    case msg::erase_background:
        // Answers 1 when the background was erased, 0 otherwise.
        return erase_background(h, static_cast<Handle>(wparam)) ? 1 : 0;
    case msg::paint: {
        PaintInfo info;
        // Calling begin_paint and end_paint with nothing in between validates the update region,
        // so an unhandled paint is not repeated.
        begin_paint(h, &info);
        end_paint(h, info);
        return 0;
    }
    case msg::set_text:
        set_text(*w, reinterpret_cast<const char*>(lparam));
        return 1;
    case msg::get_text: {
        char* buf = reinterpret_cast<char*>(lparam);
        if (!buf || wparam == 0) return 0;
        // The buffer size in wparam includes the terminator. For example, with "hello world" and
        // wparam 5, "hell" is copied, a NUL is written at index 4, and 4 is returned.
        std::size_t n = std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(wparam) - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = '\0';
        return static_cast<LResult>(n);
    }
    case msg::get_text_length:
        return static_cast<LResult>(w->text.size());
    case msg::set_font:
        w->font = static_cast<Handle>(wparam);
        // A non-zero low word of lparam asks for an immediate full redraw with erase.
        if (lo_word(static_cast<std::uint64_t>(lparam))) invalidate_rect(h, nullptr, true);
        return 0;
    case msg::get_font:
        return 0;
    case msg::sys_command: {
        if (menu_system_command(h, wparam, lparam)) return 0;
        // The low four bits carry extra data, such as the grip, so they are masked off before
        // choosing the command.
        switch (wparam & 0xFFF0) {
        case sys_command::close:
            send_message(h, msg::close, 0, 0);
            return 0;
        case sys_command::minimize:
            show_window(h, show::minimize);
            return 0;
        case sys_command::maximize:
            show_window(h, show::maximized);
            return 0;
        case sys_command::restore:
            show_window(h, show::restore);
            return 0;
        case sys_command::move:
        case sys_command::size: {
            // The low bits name the grip: the caption for a move, a border for a size.
            const int grip = (wparam & 0xFFF0) == sys_command::move
                                 ? hit::caption
                                 : hit::left + static_cast<int>(wparam & 0x000F) - 1;
            // Only a window in its normal state can be moved or sized, and sizing also requires a
            // thick frame.
            if (w->show_state != ShowState::Normal) return 0;
            if (grip != hit::caption && (!is_sizing_grip(grip) || !(w->style & style::thick_frame)))
                return 0;
            drag_frame(h, grip, point_of(lparam));
            return 0;
        }
        default:
            return 0;
        }
    }
    case msg::sys_key_up:
    case msg::sys_char:
        menu_system_key(h, message, wparam, lparam);
        return 0;
    case msg::sys_key_down:
        menu_system_key(h, message, wparam, lparam);
        // Alt+F4: the context bit says Alt was held when the key went down.
        if (wparam == static_cast<WParam>(vk::f4) &&
            (static_cast<std::uint64_t>(lparam) & (1u << 29))) {
            if (Window* top = top_level_of(h))
                post_message(top->handle, msg::sys_command, sys_command::close, 0);
        }
        return 0;
    case msg::nc_lbutton_down:
        // A press on a window scroll-bar area is tracked there until release.
        if (static_cast<int>(wparam) == hit::vscroll || static_cast<int>(wparam) == hit::hscroll) {
            track_window_scroll_bar(h, static_cast<int>(wparam), point_of(lparam));
            return 0;
        }
        if (static_cast<int>(wparam) == hit::caption) {
            send_message(h, msg::sys_command, sys_command::move | hit::caption, lparam);
            return 0;
        }
        // A sizing grip becomes a size command carrying the grip offset 1 to 8 in its low bits.
        if (is_sizing_grip(static_cast<int>(wparam)) && (w->style & style::thick_frame)) {
            send_message(h, msg::sys_command,
                         sys_command::size | static_cast<WParam>(wparam - hit::left + 1), lparam);
            return 0;
        }
        menu_nc_button_down(h, static_cast<int>(wparam), lparam);
        // The caption buttons act on release; remember the press by capturing nothing.
        return 0;
    case msg::nc_lbutton_up:
        // Caption buttons act on release. Posting the command runs it after the current message
        // has finished.
        switch (static_cast<int>(wparam)) {
        case hit::close:
            post_message(h, msg::sys_command, sys_command::close, lparam);
            break;
        case hit::min_button:
            post_message(h, msg::sys_command, sys_command::minimize, lparam);
            break;
        case hit::max_button:
            post_message(h, msg::sys_command,
                         w->show_state == ShowState::Maximized ? sys_command::restore
                                                               : sys_command::maximize,
                         lparam);
            break;
        default:
            break;
        }
        return 0;
    case msg::nc_lbutton_dblclk:
        if (static_cast<int>(wparam) == hit::vscroll || static_cast<int>(wparam) == hit::hscroll) {
            track_window_scroll_bar(h, static_cast<int>(wparam), point_of(lparam));
            return 0;
        }
        // Double-clicking the caption toggles between maximised and restored, but only when the
        // window has a maximise box.
        if (static_cast<int>(wparam) == hit::caption && (w->style & style::maximize_box))
            post_message(h, msg::sys_command,
                         w->show_state == ShowState::Maximized ? sys_command::restore
                                                               : sys_command::maximize,
                         lparam);
        return 0;
    case msg::set_cursor:
        if (sys_if_running()) set_cursor_shape(static_cast<int>(CursorShape::Arrow));
        return 0;
    case msg::set_icon: {
        // wparam icon_kind::big selects the big slot; any other value selects the small one. The
        // previous handle is returned, and top-level windows show the new icon on the display at
        // once.
        Handle& slot = wparam == icon_kind::big ? w->icon_big : w->icon_small;
        const Handle previous = slot;
        slot = static_cast<Handle>(lparam);
        if (!w->is_child()) show_icon(*w);
        return static_cast<LResult>(previous);
    }
    case msg::get_icon:
        return static_cast<LResult>(window_icon(*w, wparam == icon_kind::big));
    case msg::get_dlg_code:
        return 0;
    case msg::mouse_wheel:
        // A window with a vertical bar scrolls; otherwise the parent may.
        if (wheel_window_scroll_bar(h, static_cast<std::int16_t>(hi_word(wparam)))) return 0;
        if (w->is_child() && w->parent) return send_message(w->parent, message, wparam, lparam);
        return 0;
    default:
        return 0;
    }
}

} // namespace korvel::platform
