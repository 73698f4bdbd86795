// The state of windows: shown, enabled, active, focused, captured, minimised or maximised.
#include "platform/core/core_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/icon.h"
#include "platform/menus/menu_internal.h"
#include "platform/session.h"
#include "platform/window/window_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace korvel::platform {

using namespace detail;
using namespace window_shared;

// ---- state ---------------------------------------------------------------------------------

bool show_window(Handle h, int command) {
    System& s = sys();
    std::shared_ptr<Window> w = window_ref(h);
    // The desktop window can be neither shown nor hidden, so it fails like a bad handle.
    if (!w || h == s.desktop) {
        set_error(error::invalid_window_handle);
        return false;
    }
    const bool was_visible = w->is_visible_flag();
    const bool top = !w->is_child();
    bool show = true;
    // Only top-level windows take activation by default; a child never does.
    bool activate = top;
    ShowState state = w->show_state;
    switch (command) {
    case show::hide:
        show = false;
        break;
    case show::normal:
    case show::restore:
    case show::show_default:
        state = ShowState::Normal;
        break;
    case show::minimized:
    case show::minimize:
    case show::min_no_active:
        state = ShowState::Minimized;
        activate = false;
        break;
    case show::maximized:
        state = ShowState::Maximized;
        break;
    case show::no_activate:
    case show::na:
        activate = false;
        break;
    case show::show:
        break;
    default:
        set_error(error::invalid_parameter);
        return false;
    }
    // `no_activate` also restores a minimised or maximised window to normal. `na` leaves the show
    // state as it is.
    if (command == show::no_activate) state = ShowState::Normal;
    // Popup menus, tooltips and top-level windows with the no-activate extended style never take
    // activation, whatever the command.
    if (top && w->cls &&
        (w->cls->info.name == system_class::menu_popup ||
         w->cls->info.name == system_class::tooltip || (w->ex_style & ex_style::no_activate)))
        activate = false;

    if (!show) {
        // Hiding a window that is already hidden does nothing and reports it was not visible.
        if (!was_visible) return false;
        call_proc(w, msg::show_window, 0, 0);
        // The procedure may destroy the window. The shared pointer keeps the record alive, but
        // `window(h)` then finds nothing.
        if (!window(h)) return true;
        // Read before the visible bit is cleared, so the parent is repainted only where the child
        // was really on screen.
        const bool shown_before = window_shown(*w);
        w->style &= ~style::visible;
        if (top && s.backend) s.backend->window_shown(h, false);
        if (w->is_child() && shown_before) expose_parent_area(w->parent, w->rect);
        activate_after_loss(h);
        return true;
    }

    if (!was_visible) {
        call_proc(w, msg::show_window, 1, 0);
        if (!window(h)) return false;
        if (top && ((w->style & style::thick_frame) || (w->style & style::caption)))
            query_size_limits(w);
    }
    if (state != w->show_state) {
        Size screen = screen_size();
        // The normal rectangle is saved only when leaving Normal. Going from maximised to
        // minimised therefore keeps the rectangle saved before maximising.
        if (w->show_state == ShowState::Normal) w->restore_rect = w->rect;
        w->show_state = state;
        if (state == ShowState::Maximized) {
            // The frame of a maximised window lies just outside the screen; the client edge,
            // the menu bar and the scroll bars stay on it.
            const int frame = frame_insets(*w).left;
            // With a left frame inset of 4 on a 1024x768 screen, the rectangle runs from -4,-4 to
            // 1028,772.
            const Rect full{-frame, -frame, screen.width + frame, screen.height + frame};
            w->style |= style::maximize;
            w->style &= ~style::minimize;
            set_window_pos(h, 0, full.left, full.top, full.width(), full.height(),
                           swp::no_zorder | swp::no_activate);
        } else if (state == ShowState::Minimized) {
            w->style |= style::minimize;
            w->style &= ~style::maximize;
            call_proc(w, msg::size, size_type::minimized, 0);
            if (!window(h)) return was_visible;
        } else {
            w->style &= ~(style::minimize | style::maximize);
            // An empty restore rectangle means the window never left Normal, so it keeps its
            // current rectangle.
            Rect r = w->restore_rect.empty() ? w->rect : w->restore_rect;
            set_window_pos(h, 0, r.left, r.top, r.width(), r.height(),
                           swp::no_zorder | swp::no_activate);
            // The restored size message goes out only if the window survived and actually ended up
            // at `r`.
            if (window(h) && w->rect == r)
                call_proc(w, msg::size, size_type::restored,
                          make_long(w->client.width(), w->client.height()));
        }
        if (!window(h)) return was_visible;
        if (top && s.backend) s.backend->window_moved(h, top_info(*w));
    }
    // A window that was already visible and is now minimised is not shown or repainted again. Any
    // other window is marked visible. The backend is told it is shown unless it is minimised. Its
    // frame and whole client area are invalidated.
    if (!was_visible || state != ShowState::Minimized) {
        w->style |= style::visible;
        if (top && s.backend) {
            s.backend->window_shown(h, w->show_state != ShowState::Minimized);
        }
        w->frame_dirty = true;
        invalidate_in(*w, gfx::Region(Rect{0, 0, w->client.width(), w->client.height()}), true,
                      true);
    }
    // A minimised window gives up activation instead of taking it.
    if (w->show_state == ShowState::Minimized) activate_after_loss(h);
    if (activate && w->show_state != ShowState::Minimized) set_active_window(h);
    return was_visible;
}

bool is_visible(Handle h) {
    Window* w = window(h);
    if (!w) return false;
    const Window* cur = w;
    // Walks up through the parents. Any hidden window on the way, or a parent that no longer
    // exists, makes the result false.
    while (cur) {
        if (!cur->is_visible_flag()) return false;
        if (!cur->is_child()) return true;
        cur = window(cur->parent);
    }
    return false;
}

bool is_iconic(Handle h) {
    Window* w = window(h);
    return w && w->show_state == ShowState::Minimized;
}

bool is_zoomed(Handle h) {
    Window* w = window(h);
    return w && w->show_state == ShowState::Maximized;
}

bool enable_window(Handle h, bool enable) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) {
        set_error(error::invalid_window_handle);
        return false;
    }
    const bool was_disabled = w->is_disabled_flag();
    // Asking for the current state sends no enable message and just reports it.
    if (enable == !was_disabled) return was_disabled;
    if (enable) {
        w->style &= ~style::disabled;
    } else {
        w->style |= style::disabled;
        System& s = sys();
        // A disabled window or any of its descendants loses the focus, and the window loses the
        // mouse capture.
        if (s.focus == h || is_child(h, s.focus)) set_focus(0);
        if (s.capture == h) release_capture();
    }
    call_proc(w, msg::enable, enable ? 1 : 0, 0);
    return was_disabled;
}

bool is_enabled(Handle h) {
    Window* w = window(h);
    return w && !w->is_disabled_flag();
}

bool bring_to_top(Handle h) {
    // Only the z-order changes: `no_move` and `no_size` make the zero coordinates and size
    // ignored.
    return set_window_pos(h, hwnd_top, 0, 0, 0, 0, swp::no_move | swp::no_size);
}

} // namespace korvel::platform
