// Where windows are: moving and sizing them, their rectangles and coordinate conversion.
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

// ---- geometry ------------------------------------------------------------------------------

Rect window_rect(Handle h) {
    // The result is in screen coordinates: for a child, screen_origin adds the parent's client
    // origin on screen, so a child at (5,5) in a parent whose client area starts on screen at
    // (100,120) reports left 105 and top 125. An unknown handle gives an empty rectangle.
    Window* w = window(h);
    if (!w) return {};
    Point o = screen_origin(*w);
    return {o.x, o.y, o.x + w->width(), o.y + w->height()};
}

Rect client_rect(Handle h) {
    Window* w = window(h);
    if (!w) return {};
    // The client rectangle always starts at (0,0) and takes only its size from w->client.
    return {0, 0, w->client.width(), w->client.height()};
}

Rect window_rect_in_parent(Handle h) {
    Window* w = window(h);
    // Unlike window_rect, this returns the stored rect: relative to the parent's client area for a
    // child, and already in screen coordinates for a top-level window.
    return w ? w->rect : Rect{};
}

Point client_to_screen(Handle h, Point p) {
    Window* w = window(h);
    // An unknown handle returns the point unchanged rather than failing.
    if (!w) return p;
    Point o = client_screen_origin(*w);
    // Example: with the client origin on screen at (110,140), the client point (3,4) becomes
    // (113,144). screen_to_client below subtracts the same origin.
    return {p.x + o.x, p.y + o.y};
}

Point screen_to_client(Handle h, Point p) {
    Window* w = window(h);
    if (!w) return p;
    Point o = client_screen_origin(*w);
    return {p.x - o.x, p.y - o.y};
}

Size screen_size() {
    System& s = sys();
    // Without a backend the fixed default_screen_size is reported.
    return s.backend ? s.backend->screen_size() : default_screen_size;
}

bool set_window_pos(Handle h, Handle after, int x, int y, int width, int height,
                    std::uint32_t flags) {
    System& s = sys();
    std::shared_ptr<Window> w = window_ref(h);
    // The desktop can be neither moved nor restacked.
    if (!w || h == s.desktop) {
        set_error(error::invalid_window_handle);
        return false;
    }
    // These are captured before anything changes, so the comparisons below can decide which
    // messages and repaints are due.
    const Rect old_rect = w->rect;
    const Rect old_client = w->client;
    const bool shown_before = window_shown(*w);

    if (!(flags & swp::no_zorder)) {
        // Front of the list is the top of the z-order. A child whose parent record is gone falls
        // back to the top-level list.
        std::vector<Handle>* siblings = &s.top_levels;
        if (w->is_child())
            if (Window* p = window(w->parent)) siblings = &p->children;
        auto pos = std::find(siblings->begin(), siblings->end(), h);
        // A window not found in its sibling list keeps its place.
        if (pos != siblings->end()) {
            siblings->erase(pos);
            if (after == hwnd_bottom) {
                siblings->push_back(h);
            } else if (after == hwnd_top || after == hwnd_topmost || after == hwnd_notopmost) {
                siblings->insert(siblings->begin(), h);
            } else {
                auto ap = std::find(siblings->begin(), siblings->end(), after);
                // The window goes directly below 'after'. An 'after' not among the siblings puts
                // it on top.
                siblings->insert(ap == siblings->end() ? siblings->begin() : ap + 1, h);
            }
            // The backend hears only of a top-level window that has reached the front.
            if (!w->is_child() && s.backend && siblings->front() == h) s.backend->window_raised(h);
            if (shown_before) w->frame_dirty = true;
        }
    }

    Rect r = w->rect;
    // translated shifts by the difference and keeps the size: (10,10)-(110,60) moved to x=30, y=0
    // becomes (30,0)-(130,50).
    if (!(flags & swp::no_move)) r = r.translated(x - r.left, y - r.top);
    if (!(flags & swp::no_size)) {
        // Programs may size their windows freely; the limits bind the user's sizing only.
        r.right = r.left + std::max(0, width);
        // A negative width or height becomes zero.
        r.bottom = r.top + std::max(0, height);
    }
    w->rect = r;
    // The client area is recomputed from the new outer rect before nc_calc_size. The procedure
    // receives a copy in proposed, and w->rect and w->client keep what recompute_client set.
    recompute_client(*w);
    if (w->rect != old_rect || (flags & swp::frame_changed)) {
        Rect proposed = w->rect;
        call_proc(w, msg::nc_calc_size, 0, reinterpret_cast<LParam>(&proposed));
    }
    // A change of the client's offset also counts as a move, so a frame change that shifts the
    // client area reports one.
    const bool moved = w->rect.left != old_rect.left || w->rect.top != old_rect.top ||
                       w->client.left != old_client.left || w->client.top != old_client.top;
    const bool resized = w->client.width() != old_client.width() ||
                         w->client.height() != old_client.height() ||
                         w->width() != old_rect.width() || w->height() != old_rect.height();

    // Only top-level windows have a backing surface of their own and a presence in the backend.
    if (!w->is_child()) {
        resize_backing(*w);
        if ((moved || resized) && s.backend) s.backend->window_moved(h, top_info(*w));
    }
    if ((moved || resized || (flags & swp::frame_changed)) && !(flags & swp::no_redraw)) {
        if (w->is_child()) {
            // A child that was shown leaves its old area exposed, so the parent repaints where the
            // child was.
            if (shown_before) expose_parent_area(w->parent, old_rect);
            w->frame_dirty = true;
            invalidate_in(*w, gfx::Region(Rect{0, 0, w->client.width(), w->client.height()}), true,
                          true);
        } else if (resized || (flags & swp::frame_changed)) {
            w->frame_dirty = true;
            invalidate_in(*w, gfx::Region(Rect{0, 0, w->client.width(), w->client.height()}), true,
                          true);
        }
    }
    if (flags & swp::show_window) show_window(h, show::show);
    if (flags & swp::hide_window) show_window(h, show::hide);
    // window(h) is checked again because procedures called above may have destroyed the window;
    // the shared_ptr w keeps the record itself alive.
    if (moved && window(h))
        call_proc(w, msg::move, 0,
                  make_long(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (resized && window(h)) {
        // The size type follows the show state, defaulting to restored.
        int type = w->show_state == ShowState::Maximized   ? size_type::maximized
                   : w->show_state == ShowState::Minimized ? size_type::minimized
                                                           : size_type::restored;
        call_proc(w, msg::size, static_cast<WParam>(type),
                  make_long(w->client.width(), w->client.height()));
    }
    return true;
}

std::optional<MinMaxInfo> window_size_limits(Handle h) {
    std::shared_ptr<Window> w = window_ref(h);
    // Child windows have no size limits.
    if (!w || w->is_child()) return std::nullopt;
    // The window is asked afresh on each call, and its answer is also stored in w and passed to
    // the backend.
    query_size_limits(w);
    MinMaxInfo info;
    info.min_track = {w->min_track.width, w->min_track.height};
    info.max_track = {w->max_track.width, w->max_track.height};
    return info;
}

namespace detail {
// User sizing is clamped to the window's limits before positioning; set_window_pos on its own
// applies none.
void user_resize(Handle h, Rect outer) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) return;
    query_size_limits(w);
    int ww = outer.width(), hh = outer.height();
    apply_size_limits(*w, ww, hh);
    set_window_pos(h, 0, outer.left, outer.top, ww, hh, swp::no_zorder | swp::no_activate);
}
} // namespace detail

bool move_window(Handle h, int x, int y, int width, int height, bool repaint) {
    // Without repaint, no_redraw skips invalidation, but the move and size messages are still
    // sent.
    return set_window_pos(h, 0, x, y, width, height,
                          swp::no_zorder | swp::no_activate | (repaint ? 0u : swp::no_redraw));
}

} // namespace korvel::platform
