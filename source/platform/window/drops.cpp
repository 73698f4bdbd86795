// Dropped files and tab-stop navigation among child windows.
#include "platform/core/core_internal.h"
#include "platform/session.h"

#include <algorithm>

namespace korvel::platform {

using namespace detail;

namespace {

// One pending drop, held in the table from inject_drop until drop_finish removes it; its handle is
// what the target window receives.
struct Drop {
    Handle window = 0;
    Point point; // client coordinates of `window`
    std::vector<std::string> files;
};

// A function-local static, so the table is built on first use and shared by every drop function
// here.
HandleTable<Drop>& drops() {
    static HandleTable<Drop> t{ObjectKind::Drop};
    return t;
}

} // namespace

// Only sets or clears the accept_files bit that inject_drop looks for; false only when the handle
// names no window.
bool drag_accept_files(Handle h, bool accept) {
    Window* w = window(h);
    if (!w) return false;
    if (accept)
        w->ex_style |= ex_style::accept_files;
    else
        w->ex_style &= ~ex_style::accept_files;
    return true;
}

void inject_drop(Point screen, std::vector<std::string> files) {
    // The drop goes to the window under the point, or the nearest ancestor that accepts files.
    Handle target = window_from_point(screen);
    // The walk climbs only through child windows; a top-level window without accept_files ends it
    // with no target, and a handle that no longer names a window discards the files.
    while (target) {
        Window* w = window(target);
        if (!w) return;
        if (w->ex_style & ex_style::accept_files) break;
        target = w->is_child() ? w->parent : 0;
    }
    if (!target) return;
    auto d = std::make_shared<Drop>();
    d->window = target;
    d->point = screen_to_client(target, screen);
    d->files = std::move(files);
    // The drop handle travels as the wParam of drop_files; if the table hands back 0, nothing is
    // posted and the files are lost.
    Handle h = drops().add(std::move(d));
    if (h) post_message(target, msg::drop_files, h, 0);
}

std::optional<Point> drop_point(Handle drop) {
    Drop* d = drops().get(drop);
    if (!d) return std::nullopt;
    return d->point;
}

std::vector<std::string> drop_files(Handle drop) {
    Drop* d = drops().get(drop);
    // An unknown or finished drop gives an empty list, the same as a drop carrying no files.
    return d ? d->files : std::vector<std::string>{};
}

bool drop_finish(Handle drop) {
    return drops().remove(drop);
}

Handle next_tab_stop(Handle parent, Handle from, bool previous) {
    Window* p = window(parent);
    if (!p) return 0;
    // Children in creation order: the z-order list keeps the newest first.
    std::vector<Handle> order(p->children.rbegin(), p->children.rend());
    auto eligible = [](Handle h) {
        Window* c = window(h);
        return c && c->is_visible_flag() && !c->is_disabled_flag() && (c->style & style::tab_stop);
    };
    const int n = static_cast<int>(order.size());
    if (n == 0) return 0;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (order[static_cast<std::size_t>(i)] == from) start = i;
    // With four children, from at index 1 and previous set, step 1 gives 0 and step 2 gives
    // ((1-2)%4+4)%4 = 3, wrapping round. If from is not found, the scan starts at the first child,
    // or the last when going back. Step n lands on from itself, so it comes back when it is the
    // only eligible child.
    for (int step = 1; step <= n; ++step) {
        int i = start < 0 ? (previous ? n - step : step - 1)
                          : ((start + (previous ? -step : step)) % n + n) % n;
        Handle h = order[static_cast<std::size_t>(i)];
        if (eligible(h)) return h;
    }
    return 0;
}

} // namespace korvel::platform
