// Input: routing pointer and keyboard events to windows, focus, activation, capture, key state
// and mouse-leave tracking.
#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/session.h"

#include <algorithm>
#include <cstdlib>

namespace korvel::platform {

namespace detail {
// Defined elsewhere in the core; key() passes each queued key message, and the text typed with it,
// to these.
void remember_chars(Handle window, std::uint64_t time, WParam key, std::string_view text);
void remember_typed_key(const Message& queued);
}

using namespace detail;

namespace {

// Two presses of the same button on the same window count as a double click when they are at most
// 500 ms apart.
constexpr std::uint32_t double_click_ms = 500;
// The two presses must also be at most 4 pixels apart on each axis.
constexpr int double_click_distance = 4;

// Reads the device state (key_down), not the state handlers see through get_key_state; only the
// low byte of vk is used as the index.
bool key_is_down(int vk) {
    return sys().key_down[static_cast<std::size_t>(vk & 0xFF)] != 0;
}

// Button and modifier flags for mouse messages, taken from the device state when the event is
// routed.
WParam mouse_key_flags() {
    WParam f = 0;
    if (key_is_down(vk::lbutton)) f |= mk::lbutton;
    if (key_is_down(vk::rbutton)) f |= mk::rbutton;
    if (key_is_down(vk::mbutton)) f |= mk::mbutton;
    if (key_is_down(vk::shift)) f |= mk::shift;
    if (key_is_down(vk::control)) f |= mk::control;
    return f;
}

LParam pack_point(Point p) {
    return make_long(p.x, p.y);
}

// Tests the outer rectangle in window coordinates, then the shape region if one is set, so points
// on the frame count as inside.
bool point_in_window(const Window& w, Point screen) {
    Point o = screen_origin(w);
    Point local{screen.x - o.x, screen.y - o.y};
    if (!Rect{0, 0, w.width(), w.height()}.contains(local)) return false;
    return !w.shape || w.shape->contains(local);
}

// Searches the children of `w` (top first) for the deepest window holding the point that does
// not declare itself transparent.
Handle hit_children(Window& w, Point screen, int* hit_code) {
    // The client rectangle, relative to the outer corner, is moved to the screen. Example: client
    // at (4,24) and its screen origin at (104,124) give a screen client rectangle starting at
    // (104,124). A point outside it reaches no child.
    Point co = client_screen_origin(w);
    if (!w.client.translated(co.x - w.client.left, co.y - w.client.top).contains(screen)) return 0;
    // A copy, because the hit-test calls below run window procedures that could change the child
    // list.
    std::vector<Handle> kids = w.children;
    // Children are ordered top of the z-order first, so the first window that takes the point
    // wins.
    for (Handle k : kids) {
        std::shared_ptr<Window> c = window_ref(k);
        if (!c || !c->is_visible_flag() || !point_in_window(*c, screen)) continue;
        // A disabled child takes the point with hit nowhere, so its own children are not searched
        // and nothing under it gets the event.
        if (c->is_disabled_flag()) {
            *hit_code = hit::nowhere;
            return k;
        }
        // Descendants are asked first; a child answers nc_hit_test only when none of them takes
        // the point.
        if (Handle deeper = hit_children(*c, screen, hit_code)) return deeper;
        LResult code = call_proc(c, msg::nc_hit_test, 0, pack_point(screen));
        // A transparent child lets the search go on to the siblings below it.
        if (code == hit::transparent) continue;
        *hit_code = static_cast<int>(code);
        return k;
    }
    return 0;
}

// Sends the client message, with client coordinates, when the hit is the client area or the target
// holds capture. Otherwise it sends the non-client message with the hit code and the screen point.
// An nc_msg of 0 drops the event.
void post_mouse(Handle target, Msg client_msg, Msg nc_msg, int hit_code, Point screen,
                WParam extra_flags = 0) {
    Message m;
    m.window = target;
    if (hit_code == hit::client || sys().capture == target) {
        m.message = client_msg;
        m.wparam = mouse_key_flags() | extra_flags;
        m.lparam = pack_point(screen_to_client(target, screen));
    } else {
        if (nc_msg == 0) return;
        m.message = nc_msg;
        m.wparam = static_cast<WParam>(hit_code);
        m.lparam = pack_point(screen);
    }
    post_input(m);
}

// A capture window that still exists gets every pointer event as a client hit.
Handle route_pointer(Point screen, int* hit_code) {
    System& s = sys();
    if (s.capture && window(s.capture)) {
        *hit_code = hit::client;
        return s.capture;
    }
    return hit_test(screen, hit_code);
}

// Records the window under the pointer and posts mouse_leave once to a tracked window the pointer
// has left. It also drops hover tracking for that window, and tracking ends when no flags remain.
void update_pointer_window(Handle under) {
    System& s = sys();
    s.pointer_window = under;
    MouseTracking& t = s.tracking;
    if (t.window && (t.flags & tme::leave) && t.window != under) {
        Message m;
        m.window = t.window;
        m.message = msg::mouse_leave;
        post_input(m);
        t.flags &= ~tme::leave;
    }
    if (t.window && t.window != under) t.flags &= ~tme::hover;
    if (t.flags == 0) t.window = 0;
}

// The toggle flips only on a press of a key that was up, so repeats while held do not flip it.
// Example: caps lock pressed, released and pressed again toggles on, then off.
void set_key(int vk, bool down) {
    System& s = sys();
    auto i = static_cast<std::size_t>(vk & 0xFF);
    if (down && !s.key_down[i]) s.key_toggled[i] ^= 1;
    s.key_down[i] = down ? 1 : 0;
}

// Tells the old window it lost activation, then tells the new one it gained it. After each call it
// checks again, because handlers may destroy windows or activate another one. If the new window
// lost activation before being told, it gets no messages. The return value is always old.
Handle send_activation(Handle h, Handle old) {
    System& s = sys();
    s.active = h;
    if (auto o = window_ref(old)) {
        call_proc(o, msg::nc_activate, 0, 0);
        if (window(old)) call_proc(o, msg::activate, 0, h);
    }
    if (auto n = window_ref(h)) {
        if (s.active != h) return old;
        n->frame_dirty = true;
        call_proc(n, msg::nc_activate, 1, 0);
        if (window(h) && s.active == h) call_proc(n, msg::activate, 1, old);
    }
    return old;
}

// Menu popups and tooltips never take activation: presses, set_focus and activate_after_loss all
// skip them.
bool is_popup_class(const Window& w) {
    return w.cls && (w.cls->info.name == system_class::menu_popup ||
                     w.cls->info.name == system_class::tooltip);
}

} // namespace

namespace detail {

void post_input(Message m) {
    System& s = sys();
    // Each posted input carries the tick and the pointer position at the time it is queued.
    m.time = tick_count();
    m.pt = s.cursor;
    // Consecutive moves to the same window with the same buttons collapse into the last one.
    if (m.message == msg::mouse_move && !s.posted.empty()) {
        Message& last = s.posted.back();
        // Example: three moves over one window with the same buttons leave one queued move with
        // the latest point and time. A move queued after a click stays separate, so moves never
        // jump over other messages.
        if (last.message == msg::mouse_move && last.window == m.window && last.wparam == m.wparam) {
            last = m;
            return;
        }
    }
    s.posted.push_back(m);
}

Handle hit_test(Point screen, int* hit_code) {
    System& s = sys();
    // Lets callers pass a null hit_code when they want only the window.
    int dummy = 0;
    if (!hit_code) hit_code = &dummy;
    // Walks the top-level windows top first and skips hidden and minimised ones. It returns 0 with
    // hit nowhere when no window takes the point.
    std::vector<Handle> tops = s.top_levels;
    for (Handle t : tops) {
        std::shared_ptr<Window> w = window_ref(t);
        if (!w || !w->is_visible_flag() || w->show_state == ShowState::Minimized) continue;
        if (!point_in_window(*w, screen)) continue;
        // A disabled top-level window takes the point with hit nowhere, so its children are not
        // searched.
        if (w->is_disabled_flag()) {
            *hit_code = hit::nowhere;
            return t;
        }
        if (Handle deeper = hit_children(*w, screen, hit_code)) return deeper;
        LResult code = call_proc(w, msg::nc_hit_test, 0, pack_point(screen));
        if (code == hit::transparent) continue;
        *hit_code = static_cast<int>(code);
        return t;
    }
    *hit_code = hit::nowhere;
    return 0;
}

// Replays set_key on the handler-visible arrays when a message is taken from the queue.
// get_key_state then answers as of the message being handled, not as of the device.
void note_input_taken(const Message& m) {
    System& s = sys();
    auto set_sync = [&](int vkey, bool down) {
        auto i = static_cast<std::size_t>(vkey & 0xFF);
        if (down && !s.sync_down[i]) s.sync_toggled[i] ^= 1;
        s.sync_down[i] = down ? 1 : 0;
    };
    switch (m.message) {
    case msg::key_down:
    case msg::sys_key_down:
    case msg::key_up:
    case msg::sys_key_up: {
        const bool down = m.message == msg::key_down || m.message == msg::sys_key_down;
        // Only the low byte of wparam is the key.
        const int vkey = static_cast<int>(m.wparam & 0xFF);
        set_sync(vkey, down);
        // The left and right keys also move the generic Shift, Control and Alt state, as set_key's
        // callers do on the device side.
        if (vkey == vk::lshift || vkey == vk::rshift) set_sync(vk::shift, down);
        if (vkey == vk::lcontrol || vkey == vk::rcontrol) set_sync(vk::control, down);
        if (vkey == vk::lmenu || vkey == vk::rmenu) set_sync(vk::menu, down);
        // Alt held while another key goes down.
        if (m.message == msg::sys_key_down && (m.lparam & (1 << 29))) set_sync(vk::menu, true);
        if (down && vkey != vk::menu && vkey != vk::lmenu && vkey != vk::rmenu)
            ++s.other_keys_taken;
        break;
    }
    // Double clicks and non-client presses mark the button down too.
    case msg::lbutton_down:
    case msg::lbutton_dblclk:
    case msg::nc_lbutton_down:
        set_sync(vk::lbutton, true);
        break;
    case msg::lbutton_up:
    case msg::nc_lbutton_up:
        set_sync(vk::lbutton, false);
        break;
    case msg::rbutton_down:
    case msg::rbutton_dblclk:
    case msg::nc_rbutton_down:
        set_sync(vk::rbutton, true);
        break;
    case msg::rbutton_up:
    case msg::nc_rbutton_up:
        set_sync(vk::rbutton, false);
        break;
    case msg::mbutton_down:
        set_sync(vk::mbutton, true);
        break;
    case msg::mbutton_up:
        set_sync(vk::mbutton, false);
        break;
    default:
        break;
    }
}

// Clears every reference to a dying window without sending messages. Moving focus and activation
// elsewhere is activate_after_loss's job.
void forget_window_input(Handle h) {
    System& s = sys();
    if (s.capture == h) s.capture = 0;
    if (s.focus == h) s.focus = 0;
    if (s.active == h) s.active = 0;
    if (s.pointer_window == h) s.pointer_window = 0;
    if (s.tracking.window == h) s.tracking = {};
    if (s.last_click.window == h) s.last_click = {};
}

// First ends capture and focus held by h or, as is_child reports, by a window under it. Then it
// moves activation to h's shown owner, else to the topmost shown, non-popup, non-dying top-level
// window. With neither, h is deactivated and no window becomes active.
void activate_after_loss(Handle h) {
    System& s = sys();
    if (s.capture && (s.capture == h || is_child(h, s.capture))) release_capture();
    if (s.focus && (s.focus == h || is_child(h, s.focus))) {
        Window* w = window(h);
        // The focus moves to the parent of a hidden child, and is lost with a top-level window.
        if (w && w->is_child() && window(w->parent) && window_shown(*window(w->parent)))
            set_focus(w->parent);
        else
            set_focus(0);
    }
    if (s.active == h) {
        Window* w = window(h);
        Handle next = 0;
        if (w && w->owner && window(w->owner) && window_shown(*window(w->owner))) next = w->owner;
        if (!next)
            for (Handle t : s.top_levels) {
                Window* o = window(t);
                if (t != h && o && window_shown(*o) && !is_popup_class(*o) && !o->destroying) {
                    next = t;
                    break;
                }
            }
        if (next)
            set_active_window(next);
        else
            send_activation(0, h);
    }
}

// Posts mouse_hover once the pointer has stayed within 2 pixels of hover_point for hover_ms; hover
// ends after that one post. Example: hover_start 1000 and hover_ms 400 post at the first check
// with now at 1400 or later.
void check_hover(std::uint64_t now) {
    System& s = sys();
    MouseTracking& t = s.tracking;
    if (!t.window || !(t.flags & tme::hover)) return;
    if (now < t.hover_start + t.hover_ms) return;
    Message m;
    m.window = t.window;
    m.message = msg::mouse_hover;
    m.wparam = mouse_key_flags();
    m.lparam = pack_point(screen_to_client(t.window, s.cursor));
    post_input(m);
    t.flags &= ~tme::hover;
    if (t.flags == 0) t.window = 0;
}

// The tick at which check_hover would post; nullopt when the system is not running or no window
// waits for a hover.
std::optional<std::uint64_t> hover_deadline() {
    System* s = sys_if_running();
    if (!s || !s->tracking.window || !(s->tracking.flags & tme::hover)) return std::nullopt;
    return s->tracking.hover_start + s->tracking.hover_ms;
}

// ---- events from the backend ---------------------------------------------------------------

void Input::pointer_moved(Point screen) {
    System& s = sys();
    // The cursor is set first, so post_input stamps the new point.
    s.cursor = screen;
    int hit_code = hit::nowhere;
    Handle under = hit_test(screen, &hit_code);
    update_pointer_window(under);
    // Tooltips see the window really under the pointer, even while another window holds capture.
    tooltips_pointer_moved(under);
    MouseTracking& t = s.tracking;
    // A move of more than 2 pixels on either axis restarts the hover wait from the new point.
    if (t.window && (t.flags & tme::hover) &&
        (std::abs(screen.x - t.hover_point.x) > 2 || std::abs(screen.y - t.hover_point.y) > 2)) {
        t.hover_start = tick_count();
        t.hover_point = screen;
    }
    Handle target = s.capture && window(s.capture) ? s.capture : under;
    // Without capture, a point over no window or a hit of nowhere (a disabled window) posts
    // nothing.
    if (!target || (!s.capture && hit_code == hit::nowhere)) return;
    if (!s.capture) {
        // set_cursor is sent at once, not posted, with the hit code and mouse_move packed into
        // lparam, so the window can set the shape before the move is queued.
        if (auto w = window_ref(target))
            call_proc(w, msg::set_cursor, target,
                      make_long(hit_code, static_cast<int>(msg::mouse_move)));
    }
    post_mouse(target, msg::mouse_move, msg::nc_mouse_move, s.capture ? hit::client : hit_code,
               screen);
}

void Input::pointer_button(MouseButton button, ButtonAction action, Point screen) {
    System& s = sys();
    s.cursor = screen;
    const int vkey = button == MouseButton::Left    ? vk::lbutton
                     : button == MouseButton::Right ? vk::rbutton
                                                    : vk::mbutton;
    const bool down = action == ButtonAction::Press;
    set_key(vkey, down);
    // Presses hide all tooltips before the press is routed.
    if (down) tooltips_button_pressed();
    int hit_code = hit::nowhere;
    Handle target = route_pointer(screen, &hit_code);
    // With capture held, the pointer window is still the one really under the pointer, so leave
    // tracking stays right.
    update_pointer_window(s.capture ? hit_test(screen, nullptr) : target);
    // Errors and nowhere hits drop the event; the button state above is already updated.
    if (!target || hit_code == hit::nowhere || hit_code == hit::error) return;

    Msg client_msg = 0, nc_msg = 0;
    if (down) {
        // A press on an inactive top-level window activates it first (menus and tooltips
        // never become active).
        Window* top = top_level_of(target);
        if (top && top->handle != s.active && !is_popup_class(*top) &&
            !(top->ex_style & ex_style::no_activate) && !s.capture)
            set_active_window(top->handle);
        // Activation runs window procedures, which may have destroyed the target.
        if (!window(target)) return;
        bool dbl = false;
        Window* w = window(target);
        const bool wants_dbl = w && w->cls && (w->cls->info.style & class_style::dblclks);
        const std::uint64_t now = tick_count();
        ClickMemory& c = s.last_click;
        // Example: a press at (10,10) at tick 1000, then one at (13,12) at tick 1400 on the same
        // window and button: 400 <= 500, and 3 and 2 are <= 4. A class without dblclks gets double
        // clicks only in the non-client area.
        if (c.valid && c.window == target && c.button == button &&
            now - c.time <= double_click_ms &&
            std::abs(screen.x - c.pt.x) <= double_click_distance &&
            std::abs(screen.y - c.pt.y) <= double_click_distance &&
            (wants_dbl || hit_code != hit::client)) {
            dbl = true;
            // A double click clears the memory, so a third quick press starts a new pair.
            c.valid = false;
        } else {
            c = {target, button, now, screen, true};
        }
        switch (button) {
        case MouseButton::Left:
            client_msg = dbl ? msg::lbutton_dblclk : msg::lbutton_down;
            nc_msg = dbl ? msg::nc_lbutton_dblclk : msg::nc_lbutton_down;
            break;
        case MouseButton::Right:
            client_msg = dbl ? msg::rbutton_dblclk : msg::rbutton_down;
            // Right and middle presses have no non-client double click. The middle button has no
            // non-client message, so post_mouse drops middle presses outside the client area.
            nc_msg = msg::nc_rbutton_down;
            break;
        case MouseButton::Middle:
            client_msg = dbl ? msg::mbutton_dblclk : msg::mbutton_down;
            nc_msg = 0;
            break;
        }
    } else {
        switch (button) {
        case MouseButton::Left:
            client_msg = msg::lbutton_up;
            nc_msg = msg::nc_lbutton_up;
            break;
        case MouseButton::Right:
            client_msg = msg::rbutton_up;
            nc_msg = msg::nc_rbutton_up;
            break;
        case MouseButton::Middle:
            client_msg = msg::mbutton_up;
            break;
        }
    }
    // Releases never count toward a double click, but they still go through the capture and
    // hit-code choice in post_mouse.
    post_mouse(target, client_msg, nc_msg, hit_code, screen);
}

void Input::pointer_wheel(int delta, Point screen) {
    System& s = sys();
    s.cursor = screen;
    // The wheel goes to the focus window, else to the window under the pointer.
    Handle target = s.focus;
    if (!target) target = hit_test(screen, nullptr);
    if (!target) return;
    Message m;
    m.window = target;
    m.message = msg::mouse_wheel;
    // The delta's low 16 bits go into the high word of wparam and the key flags into the low word;
    // the point stays in screen coordinates.
    m.wparam = (static_cast<WParam>(static_cast<std::uint16_t>(delta)) << 16) |
               (mouse_key_flags() & 0xFFFF);
    m.lparam = pack_point(screen);
    post_input(m);
}

void Input::key(int vkey, KeyAction action, int scan_code, bool extended, std::string_view text) {
    System& s = sys();
    const bool down = action == KeyAction::Press;
    // Read before set_key, so a repeat press while the key is held sets bit 30 below.
    const bool was_down = key_is_down(vkey);
    // The device state changes before targeting, so the Alt and Control checks below already count
    // this key.
    set_key(vkey, down);
    // Left/right variants keep the generic key in step.
    if (vkey == vk::lshift || vkey == vk::rshift) set_key(vk::shift, down);
    if (vkey == vk::lcontrol || vkey == vk::rcontrol) set_key(vk::control, down);
    if (vkey == vk::lmenu || vkey == vk::rmenu) set_key(vk::menu, down);
    // Keys go to the focus window if it exists, else to the active window; with neither, the event
    // is dropped after the state update.
    Handle target = s.focus && window(s.focus) ? s.focus : s.active;
    if (!target || !window(target)) return;
    const bool alt = key_is_down(vk::menu);
    const bool ctrl = key_is_down(vk::control);
    // Alt without Control, F10, or Alt itself makes the sys_ variants; Alt together with Control
    // gives plain key messages.
    const bool sys_key = (alt && !ctrl) || vkey == vk::f10 || vkey == vk::menu;
    Message m;
    m.window = target;
    m.message = down ? (sys_key ? msg::sys_key_down : msg::key_down)
                     : (sys_key ? msg::sys_key_up : msg::key_up);
    m.wparam = static_cast<WParam>(vkey);
    // The lparam holds 1 in the low word and the scan code in bits 16-23. Bit 24 marks an extended
    // key, bit 29 Alt held, bit 30 the key already down, and bit 31 a release.
    std::uint32_t lp = 1u | (static_cast<std::uint32_t>(scan_code & 0xFF) << 16);
    if (extended) lp |= 1u << 24;
    if (alt) lp |= 1u << 29;
    if (was_down) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    m.lparam = static_cast<LParam>(lp);
    post_input(m);
    // post_input collapses only mouse moves, so back() is the key message just queued.
    remember_typed_key(s.posted.back());
    if (down && !text.empty()) {
        const Message& queued = s.posted.back();
        // Typed text is tied to the queued key's time and key code.
        remember_chars(target, queued.time, queued.wparam, text);
    }
}

void Input::pointer_left() {
    // Leaving every window posts any pending leave and ends hover tracking, as for a move onto no
    // window.
    update_pointer_window(0);
}

void Input::window_exposed(Handle h, Rect rect) {
    Window* w = window(h);
    if (!w) return;
    // The backing surface still holds the pixels: present them again.
    mark_dirty(*w, gfx::Region(rect.translated(w->client.left, w->client.top)));
}

void Input::window_configured(Handle h, Rect client_on_screen) {
    Window* w = window(h);
    // Only top-level windows follow the window manager. The client rectangle it reports becomes an
    // outer rectangle through the current frame, and user_resize applies the size limits.
    if (!w || w->is_child()) return;
    user_resize(h, outer_for_client(*w, client_on_screen));
}

void Input::window_frame_extents(Handle h, std::optional<FrameExtents> extents) {
    Window* w = window(h);
    if (!w || w->is_child()) return;
    std::optional<Insets> frame;
    if (extents) frame = Insets{extents->left, extents->top, extents->right, extents->bottom};
    const auto same = [](const std::optional<Insets>& a, const std::optional<Insets>& b) {
        if (!a || !b) return !a && !b;
        return a->left == b->left && a->top == b->top && a->right == b->right &&
               a->bottom == b->bottom;
    };
    // Extents that are both absent, or equal on all four sides, change nothing, so repeated
    // reports cause no move.
    if (same(frame, w->wm_frame)) return;
    // The client area stays where it is on the screen; the outer rectangle takes the frame.
    const Rect client = w->client.translated(w->rect.left, w->rect.top);
    w->wm_frame = frame;
    const Rect outer = outer_for_client(*w, client);
    set_window_pos(h, 0, outer.left, outer.top, outer.width(), outer.height(),
                   swp::no_zorder | swp::no_activate | swp::frame_changed);
}

void Input::window_close_requested(Handle h) {
    if (!window(h)) return;
    // Posted as the close system command, so the window's own procedure decides what closing
    // means.
    post_message(h, msg::sys_command, sys_command::close, 0);
}

void Input::window_focus(Handle h, bool focused) {
    System& s = sys();
    if (!window(h)) return;
    // Gaining focus activates the window. Losing it deactivates the window without choosing
    // another.
    if (focused && s.active != h) set_active_window(h);
    if (!focused && s.active == h) send_activation(0, h);
}

void Input::window_state(Handle h, int show_command) {
    if (!window(h)) return;
    // Any show command other than minimized or maximized becomes a restore.
    post_message(h, msg::sys_command,
                 show_command == show::minimized   ? sys_command::minimize
                 : show_command == show::maximized ? sys_command::maximize
                                                   : sys_command::restore,
                 0);
}

void Input::lock_keys(bool caps_lock, bool num_lock) {
    // A correction, not a new state: key messages still queued toggle the state handlers see
    // when they are taken, so both states flip together when the keyboard disagrees.
    System& s = sys();
    // Nothing changes when the device side already agrees. Otherwise both arrays flip together,
    // keeping any difference between them that queued key messages will still apply.
    auto follow = [&](int vkey, bool on) {
        auto i = static_cast<std::size_t>(vkey);
        if ((s.key_toggled[i] != 0) == on) return;
        s.key_toggled[i] ^= 1;
        s.sync_toggled[i] ^= 1;
    };
    follow(vk::capital, caps_lock);
    follow(vk::numlock, num_lock);
}

Input& input_sink() {
    static Input sink;
    return sink;
}

namespace {

// Shows the backend's input events to the input observer, then routes them like any input;
// every other event goes straight through (the sink's methods are all pure, so one added there
// cannot be dropped here unnoticed).
class ObservedInput : public EventSink {
public:
    // Each input event goes to the observer before routing, stamped with the current tick.
    void pointer_moved(Point screen) override {
        InputEvent e = event(InputEvent::Kind::PointerMove);
        e.screen = screen;
        observe(e);
        input_sink().pointer_moved(screen);
    }
    void pointer_button(MouseButton button, ButtonAction action, Point screen) override {
        InputEvent e = event(InputEvent::Kind::PointerButton);
        e.button = button;
        e.button_action = action;
        e.screen = screen;
        observe(e);
        input_sink().pointer_button(button, action, screen);
    }
    void pointer_wheel(int delta, Point screen) override {
        InputEvent e = event(InputEvent::Kind::Wheel);
        e.wheel_delta = delta;
        e.screen = screen;
        observe(e);
        input_sink().pointer_wheel(delta, screen);
    }
    void key(int vkey, KeyAction action, int scan_code, bool extended,
             std::string_view text) override {
        InputEvent e = event(InputEvent::Kind::Key);
        e.vk = vkey;
        e.key_action = action;
        e.text = text;
        observe(e);
        input_sink().key(vkey, action, scan_code, extended, text);
    }
    void pointer_left() override {
        observe(event(InputEvent::Kind::PointerLeft));
        input_sink().pointer_left();
    }
    void window_close_requested(Handle h) override {
        InputEvent e = event(InputEvent::Kind::CloseRequest);
        e.window = h;
        observe(e);
        input_sink().window_close_requested(h);
    }
    // Window events go straight to the input sink without being shown to the observer.
    void window_exposed(Handle h, Rect rect) override { input_sink().window_exposed(h, rect); }
    void window_configured(Handle h, Rect client_on_screen) override {
        input_sink().window_configured(h, client_on_screen);
    }
    void window_frame_extents(Handle h, std::optional<FrameExtents> extents) override {
        input_sink().window_frame_extents(h, extents);
    }
    void window_focus(Handle h, bool focused) override { input_sink().window_focus(h, focused); }
    void window_state(Handle h, int show_command) override {
        input_sink().window_state(h, show_command);
    }
    void lock_keys(bool caps_lock, bool num_lock) override {
        input_sink().lock_keys(caps_lock, num_lock);
    }

private:
    static InputEvent event(InputEvent::Kind kind) {
        InputEvent e;
        e.kind = kind;
        e.time = tick_count();
        return e;
    }
    static void observe(const InputEvent& e) {
        // A copy: the observer may replace itself.
        if (auto observer = sys().input_observer) observer(e);
    }
};

} // namespace

EventSink& backend_sink() {
    static ObservedInput sink;
    return sink;
}

} // namespace detail

// ---- focus and activation ------------------------------------------------------------------

Handle set_focus(Handle h) {
    System& s = sys();
    // An invalid handle sets last_error and returns 0; focusing the current focus window sends
    // nothing.
    if (h != 0 && !window(h)) {
        s.last_error = error::invalid_window_handle;
        return 0;
    }
    Handle old = s.focus;
    if (h == old) return old;
    if (h) {
        Window* top = top_level_of(h);
        // Focusing a window in an inactive, non-popup top-level window activates that top-level
        // first. Activation may move the focus or destroy h, hence the checks that follow.
        if (top && top->handle != s.active && !is_popup_class(*top)) set_active_window(top->handle);
        if (!window(h)) return 0;
        if (s.focus == h) return old;
        old = s.focus;
    }
    s.focus = h;
    // kill_focus goes out after the focus has changed, with the new window in wparam; set_focus
    // then gets the old window.
    if (auto o = window_ref(old)) call_proc(o, msg::kill_focus, h, 0);
    if (s.focus != h) return old; // the kill-focus handler moved the focus elsewhere
    if (auto n = window_ref(h)) call_proc(n, msg::set_focus, old, 0);
    return old;
}

Handle get_focus() {
    return sys().focus;
}

bool set_input_method_spot(Handle h, Point client) {
    Window* top = top_level_of(h);
    if (!window(h) || !top) return false;
    System& s = sys();
    // The spot, given in h's client coordinates, goes to the backend in screen coordinates for h's
    // top-level window.
    if (s.backend) s.backend->set_input_method_spot(top->handle, client_to_screen(h, client));
    return true;
}

Handle set_active_window(Handle h) {
    System& s = sys();
    if (h != 0) {
        Window* w = window(h);
        if (!w) return 0;
        // A child handle is replaced by its top-level window, because only top-level windows are
        // active.
        if (w->is_child()) h = top_level_of(h) ? top_level_of(h)->handle : 0;
    }
    Handle old = s.active;
    if (h == old) return old;
    send_activation(h, old);
    return old;
}

Handle get_active_window() {
    return sys().active;
}

Handle set_capture(Handle h) {
    System& s = sys();
    if (h != 0 && !window(h)) return 0;
    Handle old = s.capture;
    s.capture = h;
    // capture_changed goes only to a different previous holder, with the new holder in lparam.
    if (old && old != h)
        if (auto o = window_ref(old)) call_proc(o, msg::capture_changed, 0, h);
    // The backend grabs input for the root ancestor, or releases the grab when h is 0.
    if (s.backend) s.backend->grab_input(h ? get_ancestor_root(h) : 0, h != 0);
    return old;
}

Handle get_capture() {
    return sys().capture;
}

bool release_capture() {
    System& s = sys();
    Handle old = s.capture;
    s.capture = 0;
    if (old)
        if (auto o = window_ref(old)) call_proc(o, msg::capture_changed, 0, 0);
    // Always returns true. The backend grab is released only if a capture was held.
    if (old && s.backend) s.backend->grab_input(0, false);
    return true;
}

bool track_mouse_event(Handle h, std::uint32_t flags, std::uint32_t hover_ms) {
    System& s = sys();
    if (!window(h)) return false;
    MouseTracking& t = s.tracking;
    // Cancel clears only the named leave and hover flags, and only when h is the tracked window.
    if (flags & tme::cancel) {
        if (t.window == h) {
            t.flags &= ~(flags & (tme::leave | tme::hover));
            if (t.flags == 0) t.window = 0;
        }
        return true;
    }
    // A leave request while the pointer is elsewhere posts mouse_leave at once and tracks no
    // leave.
    if ((flags & tme::leave) && s.pointer_window != h) {
        // The pointer is not over the window: the leave is reported at once.
        Message m;
        m.window = h;
        m.message = msg::mouse_leave;
        post_input(m);
        flags &= ~tme::leave;
    }
    // Tracking a different window drops the previous window's tracking.
    if (t.window != h) t = {};
    t.window = h;
    t.flags |= flags & (tme::leave | tme::hover);
    if (flags & tme::hover) {
        // A hover time of 0 or all ones gives 400 ms.
        t.hover_ms = hover_ms == 0 || hover_ms == 0xFFFFFFFF ? 400 : hover_ms;
        t.hover_start = tick_count();
        t.hover_point = s.cursor;
    }
    if (t.flags == 0) t.window = 0;
    return true;
}

std::int16_t get_key_state(int vkey) {
    System& s = sys();
    auto i = static_cast<std::size_t>(vkey & 0xFF);
    std::uint16_t v = 0;
    // Answers from the handler-visible arrays: 0x8000 when down and bit 0 when toggled. Example:
    // caps lock on and held gives 0x8001, negative as int16.
    if (s.sync_down[i]) v |= 0x8000;
    if (s.sync_toggled[i]) v |= 1;
    return static_cast<std::int16_t>(v);
}

bool key_toggled(int vkey) {
    System& s = sys();
    if (vkey <= 0 || vkey > 0xFF) return false;
    // Lock keys are first corrected from the backend's report, when it gives one. Keys outside
    // 1..255 return false.
    if ((vkey == vk::capital || vkey == vk::numlock) && s.backend)
        if (std::optional<Backend::LockKeys> locks = s.backend->lock_keys())
            input_sink().lock_keys(locks->caps_lock, locks->num_lock);
    return s.sync_toggled[static_cast<std::size_t>(vkey)] != 0;
}

bool set_key_toggled(int vkey, bool on) {
    System& s = sys();
    if (vkey <= 0 || vkey > 0xFF) return false;
    const auto i = static_cast<std::size_t>(vkey);
    // Sets the device and handler states alike, and pushes lock keys to the backend.
    s.key_toggled[i] = on ? 1 : 0;
    s.sync_toggled[i] = on ? 1 : 0;
    if ((vkey == vk::capital || vkey == vk::numlock) && s.backend)
        s.backend->set_lock_key(vkey, on);
    return true;
}

Point cursor_pos() {
    return sys().cursor;
}

void set_cursor_shape(int shape) {
    System& s = sys();
    // Shapes outside 0..Hand are ignored, leaving the current shape.
    if (shape < 0 || shape > static_cast<int>(CursorShape::Hand)) return;
    s.cursor_shape = shape;
    if (s.backend) s.backend->set_cursor(static_cast<CursorShape>(shape));
}

int cursor_shape() {
    return sys().cursor_shape;
}

Handle window_from_point(Point screen) {
    // The deepest visible, enabled, non-transparent window; tooltips answer transparent, so they
    // never hide the window beneath them.
    return hit_test(screen, nullptr);
}

} // namespace korvel::platform
