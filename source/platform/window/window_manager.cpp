// Window classes, windows, their tree, geometry and state.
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

namespace {

// Window procedures live outside the session so that their handles survive a restart.
struct ProcRegistry {
    // Maps a procedure handle to its function; by_fn is the reverse map, so registering the same
    // function twice yields the same handle.
    std::unordered_map<Handle, WindowProcFn> by_handle;
    std::unordered_map<WindowProcFn, Handle> by_fn;
    // Zero until default_window_proc first registers the default entry.
    Handle default_proc = 0;
};

ProcRegistry& procs() {
    // A function-local static, created on first use and independent of the System record.
    static ProcRegistry r;
    return r;
}

LResult default_proc_entry(Handle w, Msg m, WParam wp, LParam lp) {
    // Stands in whenever a window or handle has no usable procedure.
    return def_window_proc(w, m, wp, lp);
}

} // namespace

// ---- window procedures ---------------------------------------------------------------------

Handle register_window_proc(WindowProcFn fn) {
    // A null function gets handle 0.
    if (!fn) return 0;
    ProcRegistry& r = procs();
    auto it = r.by_fn.find(fn);
    if (it != r.by_fn.end()) return it->second;
    Handle h = allocate_handle(ObjectKind::WindowProc);
    // If handle allocation fails, nothing is recorded in either map.
    if (h == 0) return 0;
    r.by_handle.emplace(h, fn);
    r.by_fn.emplace(fn, h);
    return h;
}

Handle default_window_proc() {
    ProcRegistry& r = procs();
    // The default entry is registered once and reused.
    if (r.default_proc == 0) r.default_proc = register_window_proc(&default_proc_entry);
    return r.default_proc;
}

namespace detail {

WindowProcFn proc_function(Handle proc) {
    ProcRegistry& r = procs();
    auto it = r.by_handle.find(proc);
    // An unknown handle gives nullptr; callers such as call_window_proc substitute the default.
    return it == r.by_handle.end() ? nullptr : it->second;
}

Window* window(Handle h) {
    System* s = sys_if_running();
    return s ? s->windows.get(h) : nullptr;
}

// Returns an owning reference that keeps the record alive across procedure calls that may destroy
// the window. window() above gives only a raw pointer, and both give null when the system is not
// running.
std::shared_ptr<Window> window_ref(Handle h) {
    System* s = sys_if_running();
    return s ? s->windows.ref(h) : nullptr;
}

LResult call_proc(const std::shared_ptr<Window>& w, Msg message, WParam wparam, LParam lparam) {
    System& s = sys();
    // A runaway chain of nested sends would overflow the stack; stop it with a failure instead.
    if (s.send_depth > 4000) return 0;
    // send_depth counts nested calls across all windows; dispatch_depth counts them per window.
    ++s.send_depth;
    ++w->dispatch_depth;
    // A window without its own function falls back to the default procedure.
    WindowProcFn fn = w->proc_fn ? w->proc_fn : &default_proc_entry;
    LResult r = fn(w->handle, message, wparam, lparam);
    --w->dispatch_depth;
    --s.send_depth;
    return r;
}

bool is_top_level(const Window& w) {
    return !w.is_child();
}

Window* top_level_of(Handle h) {
    Window* w = window(h);
    // Climbs parent links to the first window that is not a child. If a parent record is missing,
    // the result is nullptr.
    while (w && w->is_child())
        w = window(w->parent);
    return w;
}

Insets frame_insets(const Window& w) {
    // The same on every backend, whoever draws the frame: a window gets the same client area
    // from the same outer rectangle everywhere. Only a window manager that tells the size of
    // its own frame replaces ours with it.
    if (w.wm_frame && is_top_level(w)) return *w.wm_frame;
    Insets in;
    int frame = 0;
    // A thick frame wins over a dialog frame, and a dialog frame over a plain border. Example: a
    // thick frame with a caption gives 4 on each side and 4+18=22 on top.
    if (w.style & style::thick_frame)
        frame = frame_thick;
    else if ((w.style & style::dlg_frame) || (w.ex_style & ex_style::dlg_modal_frame))
        frame = frame_dialog;
    else if (w.style & style::border)
        frame = 1;
    in.left = in.right = in.top = in.bottom = frame;
    // The test requires every bit of style::caption to be set.
    if ((w.style & style::caption) == style::caption) in.top += caption_height;
    return in;
}

Insets nc_insets(const Window& w) {
    Insets in = frame_insets(w);
    const bool top = is_top_level(w);
    // Adds the menu bar (top-level windows with a menu only), the client edge of 2 on each side,
    // and scroll bars of 16. Example: thick frame, caption, menu and vscroll give left 4, top 41,
    // right 20 and bottom 4.
    if (top && w.menu != 0) in.top += menu_height;
    if (w.ex_style & ex_style::client_edge) {
        in.left += client_edge;
        in.top += client_edge;
        in.right += client_edge;
        in.bottom += client_edge;
    }
    if (w.style & style::vscroll) in.right += scroll_size;
    if (w.style & style::hscroll) in.bottom += scroll_size;
    return in;
}

void recompute_client(Window& w) {
    // The class procedure may answer the size message itself; our own procedures use the
    // default insets.
    Insets in = nc_insets(w);
    // With those insets a 200x100 window gets client (4,41)-(180,96).
    Rect c{in.left, in.top, w.width() - in.right, w.height() - in.bottom};
    // Clamping keeps the client width and height at zero or more when the insets exceed the
    // window.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w.client = c;
}

Rect outer_for_client(const Window& w, const Rect& client) {
    const Insets in = nc_insets(w);
    // The inverse of recompute_client: it grows a client rectangle by the current insets, in
    // whatever coordinates the client rect was given.
    return {client.left - in.left, client.top - in.top, client.right + in.right,
            client.bottom + in.bottom};
}

Point screen_origin(const Window& w) {
    // Recursive: a child adds its rect to the parent's client origin on screen. A top-level
    // window, or a child whose parent is gone, uses its own rect.
    if (!w.is_child()) return {w.rect.left, w.rect.top};
    Window* p = window(w.parent);
    if (!p) return {w.rect.left, w.rect.top};
    Point po = client_screen_origin(*p);
    return {po.x + w.rect.left, po.y + w.rect.top};
}

Point client_screen_origin(const Window& w) {
    Point o = screen_origin(w);
    return {o.x + w.client.left, o.y + w.client.top};
}

Point backing_origin(const Window& w) {
    // A position inside the top-level window's backing surface, which covers the whole outer rect,
    // so the top-level window itself sits at (0,0). Example: a child at (10,10) in a top-level
    // window with client (4,41) sits at (14,51).
    if (!w.is_child()) return {0, 0};
    Window* p = window(w.parent);
    if (!p) return {0, 0};
    Point po = backing_origin(*p);
    return {po.x + p->client.left + w.rect.left, po.y + p->client.top + w.rect.top};
}

bool window_shown(const Window& w) {
    const Window* cur = &w;
    while (cur) {
        // A window counts as shown only if it and every ancestor carry the visible flag and none
        // is minimised. A child cut off from its chain counts as hidden.
        if (!cur->is_visible_flag() || cur->show_state == ShowState::Minimized) return false;
        if (!cur->is_child()) return true;
        cur = window(cur->parent);
    }
    return false;
}

gfx::Region visible_region(const Window& w, DrawArea area, bool clip_children) {
    // The region is in the backing coordinates of the top-level window.
    if (!window_shown(w)) return {};
    Point o = backing_origin(w);
    Rect own = area == DrawArea::Client ? w.client.translated(o.x, o.y)
                                        : Rect{o.x, o.y, o.x + w.width(), o.y + w.height()};
    gfx::Region r(own);
    if (w.shape) {
        gfx::Region shape = *w.shape;
        shape.translate(o.x, o.y);
        r.intersect(shape);
    }
    if (clip_children) {
        // Children are removed by their whole outer rect, cut to their shape. Only their own
        // visible flag is checked.
        for (Handle ch : w.children) {
            Window* c = window(ch);
            if (!c || !c->is_visible_flag()) continue;
            Point co = backing_origin(*c);
            gfx::Region cr(Rect{co.x, co.y, co.x + c->width(), co.y + c->height()});
            if (c->shape) {
                gfx::Region shape = *c->shape;
                shape.translate(co.x, co.y);
                cr.intersect(shape);
            }
            r.subtract(cr);
        }
    }
    // Clip to every ancestor's client area and shape, and to siblings above windows that ask
    // for it.
    const Window* cur = &w;
    while (cur && cur->is_child()) {
        const Window* p = window(cur->parent);
        if (!p) break;
        // Siblings ahead of this window in the list lie above it, so the walk stops at the
        // window's own handle.
        if (cur->style & style::clip_siblings) {
            for (Handle sib : p->children) {
                if (sib == cur->handle) break;
                Window* s = window(sib);
                if (!s || !s->is_visible_flag()) continue;
                Point so = backing_origin(*s);
                r.subtract(Rect{so.x, so.y, so.x + s->width(), so.y + s->height()});
            }
        }
        Point po = backing_origin(*p);
        r.intersect(p->client.translated(po.x, po.y));
        if (p->shape) {
            gfx::Region shape = *p->shape;
            shape.translate(po.x, po.y);
            r.intersect(shape);
        }
        cur = p;
    }
    // Reached with the top-level ancestor. Cutting to its outer size keeps the region inside the
    // backing surface.
    if (cur) {
        const Window* top = cur;
        r.intersect(Rect{0, 0, top->width(), top->height()});
    }
    return r;
}

void mark_dirty(Window& top, const gfx::Region& backing_region) {
    // The dirty region is kept in the top-level window's backing coordinates.
    top.dirty.unite(backing_region);
}

void invalidate_in(Window& w, const gfx::Region& client_region, bool erase, bool with_children) {
    if (client_region.empty()) return;
    gfx::Region r = client_region;
    // The region is in the window's client coordinates and is cut to its client area before being
    // added to the update region.
    r.intersect(Rect{0, 0, w.client.width(), w.client.height()});
    if (r.empty()) return;
    w.update.unite(r);
    if (erase) w.erase_pending = true;
    // Without with_children, a clip_children window leaves its children alone.
    if (!with_children && (w.style & style::clip_children)) return;
    for (Handle ch : w.children) {
        Window* c = window(ch);
        if (!c || !c->is_visible_flag()) continue;
        gfx::Region cr = r;
        // Converts to the child's client coordinates by subtracting the child's position and its
        // client offset. Example: parent region (0,0)-(50,50) and a child at (10,10) with client
        // offset (2,2) give (-12,-12)-(38,38), which the recursive call then cuts.
        cr.translate(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        invalidate_in(*c, cr, erase, with_children);
        // The child's frame lies under the parent's area too.
        if (cr.intersects(Rect{-c->client.left, -c->client.top, c->width() - c->client.left,
                               c->height() - c->client.top}) &&
            (c->client != Rect{0, 0, c->width(), c->height()}))
            c->frame_dirty = true;
    }
}

void expose_parent_area(Handle parent, const Rect& outer_in_parent) {
    Window* p = window(parent);
    if (!p) return;
    gfx::Region r(outer_in_parent.translated(-p->client.left, -p->client.top));
    // The parent repaints the uncovered area; its children there repaint as well.
    invalidate_in(*p, r, true, true);
}

} // namespace detail

LResult call_window_proc(Handle proc, Handle window, Msg message, WParam wparam, LParam lparam) {
    // Unlike call_proc, this adds nothing to the send depth. keep holds the window record alive
    // for the length of the call.
    WindowProcFn fn = proc_function(proc);
    if (!fn) fn = &default_proc_entry;
    std::shared_ptr<Window> keep = window_ref(window);
    return fn(window, message, wparam, lparam);
}

// ---- classes -------------------------------------------------------------------------------

std::uint32_t register_class(const WindowClassInfo& info) {
    System& s = sys();
    // Names are stored and looked up uppercased.
    std::string name = upper(info.name);
    if (name.empty()) {
        set_error(error::invalid_parameter);
        return 0;
    }
    if (s.classes.count(name)) {
        set_error(error::class_already_exists);
        return 0;
    }
    // Extra byte counts must lie in 0..40960 inclusive.
    if (info.class_extra < 0 || info.window_extra < 0 || info.class_extra > 40960 ||
        info.window_extra > 40960) {
        set_error(error::invalid_parameter);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->info = info;
    cls->info.name = name;
    // A zero procedure means the default one; a nonzero handle that was never registered makes
    // registration fail.
    if (cls->info.proc == 0) cls->info.proc = default_window_proc();
    cls->proc_fn = proc_function(cls->info.proc);
    if (!cls->proc_fn) {
        set_error(error::invalid_parameter);
        return 0;
    }
    if (cls->info.instance == 0) cls->info.instance = s.instance;
    cls->extra.assign(static_cast<std::size_t>(info.class_extra), 0);
    // The atom comes from a running counter and doubles as the success value.
    cls->atom = s.next_atom++;
    s.classes.emplace(name, cls);
    return cls->atom;
}

bool unregister_class(std::string_view name) {
    System& s = sys();
    auto it = s.classes.find(upper(name));
    if (it == s.classes.end()) {
        set_error(error::class_does_not_exist);
        return false;
    }
    // window_count rises in create_window and falls in send_nc_destroy_and_free, so a class with
    // live windows stays registered.
    if (it->second->window_count > 0) {
        set_error(error::class_has_windows);
        return false;
    }
    s.classes.erase(it);
    return true;
}

std::optional<WindowClassInfo> class_info(std::string_view name) {
    System& s = sys();
    auto it = s.classes.find(upper(name));
    if (it == s.classes.end()) return std::nullopt;
    // A copy of the stored info, including its uppercased name.
    return it->second->info;
}

Handle program_instance() {
    return sys().instance;
}

// ---- windows -------------------------------------------------------------------------------

namespace window_shared {

void link_into_tree(System& s, Window& w) {
    if (w.is_child()) {
        // New windows go to the front of their list, which is the top of the z-order. A child
        // whose parent is missing is not linked at all.
        if (Window* p = window(w.parent)) p->children.insert(p->children.begin(), w.handle);
    } else {
        s.top_levels.insert(s.top_levels.begin(), w.handle);
    }
}

void unlink_from_tree(System& s, Window& w) {
    auto drop = [&](std::vector<Handle>& v) {
        // Every occurrence of the handle is removed.
        v.erase(std::remove(v.begin(), v.end(), w.handle), v.end());
    };
    if (w.is_child()) {
        if (Window* p = window(w.parent)) drop(p->children);
    } else {
        drop(s.top_levels);
    }
}

TopLevelInfo top_info(const Window& w) {
    TopLevelInfo info;
    info.outer = w.rect;
    // For a top-level window rect is in screen coordinates, so the client area is translated onto
    // the screen.
    info.client = w.client.translated(w.rect.left, w.rect.top);
    const Insets f = frame_insets(w);
    // The content area is the outer rect minus the frame and caption, but still includes the menu
    // and scroll bars. std::max keeps it from inverting when the window is smaller than its frame.
    info.content = {w.rect.left + f.left, w.rect.top + f.top,
                    std::max(w.rect.left + f.left, w.rect.right - f.right),
                    std::max(w.rect.top + f.top, w.rect.bottom - f.bottom)};
    info.style = w.style;
    info.ex_style = w.ex_style;
    info.owner = w.owner;
    // Menus, tooltips and the other popups that take no activation (a combo box's dropped
    // list): never the window manager's to frame, place or give the focus. Whatever border
    // they have is their own to show.
    info.popup_menu = (w.cls && (w.cls->info.name == system_class::menu_popup ||
                                 w.cls->info.name == system_class::tooltip)) ||
                      ((w.style & style::popup) && (w.style & style::caption) != style::caption &&
                       (w.ex_style & ex_style::no_activate));
    // For these popups the backend is told the whole window is content.
    if (info.popup_menu) info.content = info.outer;
    return info;
}

void resize_backing(Window& w) {
    if (w.is_child()) return;
    // The surface is at least 1x1. It is replaced only when the size differs.
    int width = std::max(1, w.width());
    int height = std::max(1, w.height());
    if (w.backing.width() != width || w.backing.height() != height) {
        System& s = sys();
        std::optional<gfx::Surface> shown =
            s.backend ? s.backend->make_backing(w.handle, {width, height}) : std::nullopt;
        // A backend may supply the surface; otherwise a plain gfx::Surface is made.
        w.backing = shown ? std::move(*shown) : gfx::Surface::create(width, height);
        // A new surface has no drawn content, so the whole backing becomes dirty and the whole
        // client area is invalidated.
        w.dirty.set_rect(Rect{0, 0, width, height});
        w.frame_dirty = true;
        invalidate_in(w, gfx::Region(Rect{0, 0, w.client.width(), w.client.height()}), true, true);
    }
}

void apply_size_limits(Window& w, int& width, int& height) {
    if (w.is_child()) return;
    // A limit of zero or less means none. The minimum is applied before the maximum, so with min
    // 112 and max 100 the width ends at 100.
    if (w.min_track.width > 0) width = std::max(width, w.min_track.width);
    if (w.min_track.height > 0) height = std::max(height, w.min_track.height);
    if (w.max_track.width > 0) width = std::min(width, w.max_track.width);
    if (w.max_track.height > 0) height = std::min(height, w.max_track.height);
}

// Asks the window for its size limits (the size-limit message) and remembers them.
void query_size_limits(const std::shared_ptr<Window>& w) {
    if (w->is_child()) return;
    Size screen = screen_size();
    MinMaxInfo info;
    // These defaults are filled in before the message; the procedure may change them. Only
    // min_track and max_track are stored and passed to the backend.
    info.max_size = {screen.width + 2 * frame_thick, screen.height + 2 * frame_thick};
    info.max_position = {-frame_thick, -frame_thick};
    info.min_track = {112, 27};
    info.max_track = {screen.width + 12, screen.height + 12};
    call_proc(w, msg::get_min_max_info, 0, reinterpret_cast<LParam>(&info));
    w->min_track = {info.min_track.x, info.min_track.y};
    w->max_track = {info.max_track.x, info.max_track.y};
    if (sys().backend) sys().backend->set_size_limits(w->handle, w->min_track, w->max_track);
}

void send_destroy_messages(const std::shared_ptr<Window>& w) {
    // The destroy message goes to a parent before its children. Each child is marked destroying
    // first, so a destroy_window call on it during this returns early.
    call_proc(w, msg::destroy, 0, 0);
    // The child list is copied because procedures may change it while being called.
    std::vector<Handle> kids = w->children;
    for (Handle k : kids)
        if (auto c = window_ref(k)) {
            c->destroying = true;
            send_destroy_messages(c);
        }
}

void send_nc_destroy_and_free(const std::shared_ptr<Window>& w) {
    System& s = sys();
    std::vector<Handle> kids = w->children;
    // Children are freed before their parent, the reverse of send_destroy_messages.
    for (Handle k : kids)
        if (auto c = window_ref(k)) send_nc_destroy_and_free(c);
    call_proc(w, msg::nc_destroy, 0, 0);
    // A child's menu field is not passed; only a top-level window's menu goes to the menu code.
    menu_window_destroyed(w->handle, w->is_child() ? 0 : w->menu);
    kill_timers_for(w->handle);
    remove_messages_for(w->handle);
    forget_window_input(w->handle);
    if (!w->is_child() && s.backend) s.backend->window_destroyed(w->handle);
    unlink_from_tree(s, *w);
    if (w->cls) --w->cls->window_count;
    w->props.clear();
    // Removing the handle comes last, after the window's procedure and every cleanup step have
    // run.
    s.windows.remove(w->handle);
}

} // namespace window_shared

Handle create_window(const CreateWindowArgs& a) {
    System& s = sys();
    auto it = s.classes.find(upper(a.class_name));
    if (it == s.classes.end()) {
        set_error(error::cannot_find_class);
        return 0;
    }
    const bool child = (a.style & style::child) != 0;
    // A child needs an existing parent. A parent of 0 reports tlw_with_child, and any other
    // missing parent reports an invalid handle.
    if (child && !window(a.parent)) {
        set_error(a.parent == 0 ? error::tlw_with_child : error::invalid_window_handle);
        return 0;
    }
    if (!child && a.parent != 0 && !window(a.parent)) {
        set_error(error::invalid_window_handle);
        return 0;
    }

    auto w = std::make_shared<Window>();
    w->cls = it->second;
    // The visible bit is held back, so the window stays hidden until show_window runs at the end.
    w->style = a.style & ~style::visible;
    w->ex_style = a.ex_style;
    w->text = std::string(a.title);
    w->proc = w->cls->info.proc;
    w->proc_fn = w->cls->proc_fn;
    w->instance = a.instance ? a.instance : s.instance;
    w->extra.assign(static_cast<std::size_t>(w->cls->info.window_extra), 0);
    if (child) {
        w->parent = a.parent;
        w->id = static_cast<LParam>(a.menu_or_id);
    } else {
        // The owner is the top-level ancestor of the given parent, not the parent itself.
        if (a.parent) w->owner = top_level_of(a.parent) ? top_level_of(a.parent)->handle : 0;
        w->menu = static_cast<Handle>(a.menu_or_id);
    }
    // Positions and sizes: "use default" places top-level windows in a cascade and gives
    // children nothing.
    Size screen = screen_size();
    int x = a.x, y = a.y, width = a.width, height = a.height;
    // use_default in x also replaces y, and in width also replaces height. Example: on a 1024x768
    // screen, a top-level window gets 768x576 at (26,26).
    if (x == use_default) {
        x = child ? 0 : 26;
        y = child ? 0 : 26;
    }
    if (width == use_default) {
        width = child ? 0 : screen.width * 3 / 4;
        height = child ? 0 : screen.height * 3 / 4;
    }
    width = std::max(0, width);
    height = std::max(0, height);
    w->rect = {x, y, x + width, y + height};

    Handle h = s.windows.add(w);
    // A handle of 0 means the window table had no room.
    if (h == 0) {
        set_error(error::handle_limit);
        return 0;
    }
    w->handle = h;
    ++w->cls->window_count;
    link_into_tree(s, *w);

    // Size limits apply at creation only to top-level windows with a thick frame or a caption bit.
    if (!child && ((w->style & style::thick_frame) || (w->style & style::caption))) {
        query_size_limits(w);
        int ww = w->width(), hh = w->height();
        apply_size_limits(*w, ww, hh);
        w->rect.right = w->rect.left + ww;
        w->rect.bottom = w->rect.top + hh;
    }

    CreateParams cp;
    cp.create_param = a.param;
    cp.instance = w->instance;
    cp.menu = static_cast<Handle>(a.menu_or_id);
    cp.parent = a.parent;
    cp.x = w->rect.left;
    cp.y = w->rect.top;
    cp.width = w->width();
    cp.height = w->height();
    cp.style = a.style;
    cp.ex_style = a.ex_style;
    cp.name = w->text;
    cp.class_name = w->cls->info.name;

    // Destroys the half-built window if it still exists, then sets the error so that code is what
    // remains.
    auto fail = [&](std::uint32_t code) -> Handle {
        if (window(h)) destroy_window(h);
        set_error(code);
        return 0;
    };

    // nc_create refuses with 0, while create refuses with -1. After each call, window(h) is
    // rechecked because the procedure may destroy the window.
    if (call_proc(w, msg::nc_create, 0, reinterpret_cast<LParam>(&cp)) == 0)
        return fail(error::window_creation_refused);
    if (!window(h)) return fail(error::window_creation_refused);
    Rect proposed = w->rect;
    recompute_client(*w);
    call_proc(w, msg::nc_calc_size, 0, reinterpret_cast<LParam>(&proposed));
    if (!child) {
        resize_backing(*w);
        if (s.backend) {
            s.backend->window_created(h, top_info(*w));
            // A class icon is the window's until it is given one of its own.
            const Handle icon =
                is_icon(w->cls->info.icon) ? w->cls->info.icon : w->cls->info.small_icon;
            if (is_icon(icon)) s.backend->window_icon(h, icon_picture(icon));
        }
    }
    if (call_proc(w, msg::create, 0, reinterpret_cast<LParam>(&cp)) == -1)
        return fail(error::window_creation_refused);
    if (!window(h)) return fail(error::window_creation_refused);
    w->created = true;
    // The size and move messages go out only after created is set.
    call_proc(w, msg::size, size_type::restored, make_long(w->client.width(), w->client.height()));
    if (!window(h)) return fail(error::window_creation_refused);
    call_proc(w, msg::move, 0,
              make_long(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (!window(h)) return fail(error::window_creation_refused);

    // Maximize takes precedence over minimize, and minimize over visible.
    if (a.style & style::maximize)
        show_window(h, show::maximized);
    else if (a.style & style::minimize)
        show_window(h, show::minimized);
    else if (a.style & style::visible)
        show_window(h, show::show);
    set_error(error::success);
    // show_window may destroy the window, in which case 0 is returned.
    return window(h) ? h : 0;
}

bool destroy_window(Handle h) {
    System& s = sys();
    std::shared_ptr<Window> w = window_ref(h);
    if (!w || h == s.desktop) {
        set_error(error::invalid_window_handle);
        return false;
    }
    // Guards against reentry: a second call during destruction returns false.
    if (w->destroying) return false;
    w->destroying = true;

    // Owned windows go first.
    std::vector<Handle> owned;
    // Owned windows are collected first because destroying each one changes top_levels.
    for (Handle t : s.top_levels)
        if (Window* o = window(t); o && o->owner == h) owned.push_back(t);
    for (Handle o : owned)
        destroy_window(o);

    // Captured before the record is freed, for the parent repaint at the end.
    const bool was_shown = window_shown(*w);
    const Rect outer = w->rect;
    const Handle parent = w->parent;
    if (w->is_visible_flag()) {
        w->style &= ~style::visible;
        if (!w->is_child() && s.backend) s.backend->window_shown(h, false);
    }
    // Activation moves away before any destroy message is sent.
    activate_after_loss(h);

    send_destroy_messages(w);
    send_nc_destroy_and_free(w);
    if (was_shown && parent) expose_parent_area(parent, outer);
    return true;
}

bool is_window(Handle h) {
    return window(h) != nullptr;
}

void set_last_error(std::uint32_t code) {
    sys().last_error = code;
}
std::uint32_t last_error() {
    return sys().last_error;
}

std::string error_text(std::uint32_t code) {
    switch (code) {
    case error::success:
        return "The operation completed successfully.";
    case error::invalid_handle:
        return "The handle is invalid.";
    case error::not_enough_memory:
        return "Not enough memory is available for this command.";
    case error::invalid_parameter:
        return "The parameter is incorrect.";
    case error::invalid_window_handle:
        return "Invalid window handle.";
    case error::invalid_menu_handle:
        return "Invalid menu handle.";
    case error::tlw_with_child:
        return "Cannot create a top-level child window.";
    case error::cannot_find_class:
        return "Cannot find window class.";
    case error::class_already_exists:
        return "Class already exists.";
    case error::class_does_not_exist:
        return "Class does not exist.";
    case error::class_has_windows:
        return "Class still has open windows.";
    case error::window_creation_refused:
        return "The window procedure refused to create the window.";
    case error::resource_name_not_found:
        return "The specified resource name cannot be found in the image file.";
    case error::invalid_accel_handle:
        return "Invalid accelerator table handle.";
    case error::timer_not_found:
        return "Timer not found.";
    case error::handle_limit:
        return "No more handles are available.";
    default:
        // Any code not listed gives "Unknown error N.".
        return "Unknown error " + std::to_string(code) + ".";
    }
}

// ---- tree ----------------------------------------------------------------------------------

Handle get_parent(Handle h) {
    Window* w = window(h);
    if (!w) return 0;
    // For a top-level window the owner is returned.
    return w->is_child() ? w->parent : w->owner;
}

Handle get_ancestor_root(Handle h) {
    Window* w = top_level_of(h);
    return w ? w->handle : 0;
}

Handle set_parent(Handle h, Handle new_parent) {
    System& s = sys();
    Window* w = window(h);
    // Refuses to make a window its own parent or the child of its own descendant.
    if (!w || (new_parent && !window(new_parent)) || new_parent == h || is_child(h, new_parent))
        return 0;
    Handle old = w->is_child() ? w->parent : 0;
    bool shown = window_shown(*w);
    Rect outer = w->rect;
    unlink_from_tree(s, *w);
    if (old && shown) expose_parent_area(old, outer);
    // A top-level window leaves the backend before being relinked.
    if (!w->is_child() && s.backend) s.backend->window_destroyed(h);
    if (new_parent) {
        w->style |= style::child;
        w->parent = new_parent;
        w->owner = 0;
        // A child drops its own backing surface.
        w->backing = {};
    } else {
        w->style &= ~style::child;
        w->parent = 0;
    }
    link_into_tree(s, *w);
    recompute_client(*w);
    // A window that becomes top-level gets a new backing surface and a backend window, which is
    // shown if the visible flag is set.
    if (!w->is_child()) {
        resize_backing(*w);
        if (s.backend) {
            s.backend->window_created(h, top_info(*w));
            if (w->is_visible_flag()) s.backend->window_shown(h, true);
        }
    }
    invalidate_in(*w, gfx::Region(Rect{0, 0, w->client.width(), w->client.height()}), true, true);
    w->frame_dirty = true;
    // Returns the old parent, or the desktop if the window was top-level before.
    return old ? old : desktop_window();
}

bool is_child(Handle parent, Handle h) {
    Window* w = window(h);
    if (!w || !window(parent)) return false;
    // Walks every ancestor, so the result is true for any descendant, not only direct children.
    while (w && w->is_child()) {
        if (w->parent == parent) return true;
        w = window(w->parent);
    }
    return false;
}

std::vector<Handle> child_windows(Handle h) {
    Window* w = window(h);
    // The desktop handle lists the top-level windows.
    if (h == sys().desktop) return sys().top_levels;
    return w ? w->children : std::vector<Handle>{};
}

std::vector<Handle> top_level_windows() {
    return sys().top_levels;
}

Handle desktop_window() {
    return sys().desktop;
}

Handle get_window(Handle h, int relation) {
    System& s = sys();
    Window* w = window(h);
    if (!w) return 0;
    // A child whose parent is gone is searched for among the top-level windows; if it is not found
    // there, relations 2 and 3 give 0.
    const std::vector<Handle>* siblings = &s.top_levels;
    if (w->is_child())
        if (Window* p = window(w->parent)) siblings = &p->children;
    auto pos = std::find(siblings->begin(), siblings->end(), h);
    switch (relation) {
    // Relations: 0 is the top sibling, 1 the bottom sibling, 2 the next one below, 3 the one
    // above, 4 the owner, and 5 the topmost child.
    case 0:
        return siblings->empty() ? 0 : siblings->front();
    case 1:
        return siblings->empty() ? 0 : siblings->back();
    case 2:
        return (pos == siblings->end() || pos + 1 == siblings->end()) ? 0 : *(pos + 1);
    case 3:
        return (pos == siblings->end() || pos == siblings->begin()) ? 0 : *(pos - 1);
    case 4:
        return w->owner;
    case 5:
        return w->children.empty() ? 0 : w->children.front();
    default:
        return 0;
    }
}

} // namespace korvel::platform
