// The X11 backend's windows: creating, moving, titling and shaping X windows, and their state
// (shown, minimised, maximised).
#include "platform/x11/x11_internal.h"

namespace korvel::platform::x11::x11_detail {

// ---- windows -------------------------------------------------------------------------------

void X11Backend::window_created(Handle h, const TopLevelInfo& info) {
    // A handle announced again first loses its old X window, so by_id_ and by_handle_ keep no
    // stale entry.
    if (by_handle_.count(h)) window_destroyed(h);
    auto w = std::make_unique<XWin>();
    w->handle = h;
    w->info = info;
    w->popup = info.popup_menu;
    w->x_rect = x_rect_of(info);

    XSetWindowAttributes a{};
    a.background_pixmap = None; // our pixels come soon; no flash of a background colour
    a.bit_gravity = NorthWestGravity;
    // Popups bypass the window manager, so they get no frame and no placement, and save-under asks
    // the server to keep what they cover.
    a.override_redirect = w->popup ? True : False;
    a.save_under = w->popup ? True : False;
    // This mask is replaced below by XSelectInput, which may add the input method's filter events.
    a.event_mask = window_events;
    w->id = XCreateWindow(
        display_, root_, w->x_rect.left, w->x_rect.top, static_cast<unsigned>(w->x_rect.width()),
        static_cast<unsigned>(w->x_rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWSaveUnder | CWEventMask, &a);
    // With no X window nothing is recorded, so later calls for this handle find nothing and return
    // early.
    if (!w->id) return;

    if (w->popup) {
        // Popups get only a window type; they get no protocols or hints, and apply_size_hints
        // skips them.
        Atom type = atoms_[net_wm_window_type_popup_menu];
        XChangeProperty(display_, w->id, atoms_[net_wm_window_type], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
    } else {
        // With these protocols the window manager sends close requests and pings as client
        // messages.
        Atom protocols[] = {atoms_[wm_delete_window], atoms_[net_wm_ping]};
        XSetWMProtocols(display_, w->id, protocols, 2);
        XClassHint class_hint;
        // XClassHint takes non-const char pointers, hence the writable local arrays.
        char res_name[] = "korvel";
        char res_class[] = "Korvel";
        class_hint.res_name = res_name;
        class_hint.res_class = res_class;
        XSetClassHint(display_, w->id, &class_hint);
        // Xlib passes format-32 property data as long, whatever the platform's width.
        long pid = static_cast<long>(getpid());
        XChangeProperty(display_, w->id, atoms_[net_wm_pid], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(display_, w->id, &hints);
        // An owned window without a sizing border is typed as a dialog; an owned window that can
        // be resized stays normal.
        const bool dialog = info.owner != 0 && !(info.style & style::thick_frame);
        Atom type = atoms_[dialog ? net_wm_window_type_dialog : net_wm_window_type_normal];
        XChangeProperty(display_, w->id, atoms_[net_wm_window_type], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        // The transient-for hint is set only when the owner has an X window in this backend.
        if (XWin* owner = find(info.owner)) XSetTransientForHint(display_, w->id, owner->id);
        apply_decoration(*w);
    }
    // Limits that arrived before the window existed are taken over once and then forgotten.
    if (auto it = early_limits_.find(h); it != early_limits_.end()) {
        w->min_size = it->second.first;
        w->max_size = it->second.second;
        early_limits_.erase(it);
    }
    apply_size_hints(*w);
    if (const detail::Window* record = detail::window(h)) set_title(*w, record->text);

    long events = window_events;
    if (im_) {
        create_input_context(*w);
        long filter = 0;
        // XGetICValues returns null on success; on failure the window keeps window_events alone.
        if (w->ic && !XGetICValues(w->ic, XNFilterEvents, &filter, nullptr)) events |= filter;
    }
    XSelectInput(display_, w->id, events);

    XFlush(display_);
    // by_id_ lets X events, which carry window ids, find the handle.
    by_id_[w->id] = h;
    by_handle_[h] = std::move(w);
}

void X11Backend::window_destroyed(Handle h) {
    // Stored limits and backings go even for a handle with no X window.
    early_limits_.erase(h);
    if (auto b = backings_.find(h); b != backings_.end()) {
        detach_segment(b->second);
        backings_.erase(b);
    }
    auto it = by_handle_.find(h);
    if (it == by_handle_.end()) return;
    XWin& w = *it->second;
    detach_segment(w.shm);
    if (w.ic) XDestroyIC(w.ic);
    // This stops later pointer handling from naming a destroyed window.
    if (pointer_window_ == w.id) pointer_window_ = 0;
    XDestroyWindow(display_, w.id);
    XFlush(display_);
    // The id is erased through w before the by_handle_ erase frees w.
    by_id_.erase(w.id);
    by_handle_.erase(it);
}

void X11Backend::window_shown(Handle h, bool shown) {
    XWin* w = find(h);
    if (!w) return;
    // The state comes from the window record, not from shown; shown only gates the keyboard grab
    // for popups.
    w->system = wanted_state(*w);
    sync_state(*w);
    if (shown && w->popup && grab_wanted_) grab_keyboard();
    XFlush(display_);
}

void X11Backend::window_moved(Handle h, const TopLevelInfo& info) {
    XWin* w = find(h);
    if (!w) return;
    const XState before = w->system;
    // A window without a sizing border is pinned to its size through min and max hints, so a new
    // outer size needs new hints.
    const bool fixed_size_changed =
        !(info.style & style::thick_frame) && (info.outer.width() != w->info.outer.width() ||
                                               info.outer.height() != w->info.outer.height());
    // A new frame (a style change) moves the X window's corner within the window.
    const bool origin_changed = x_origin(info) != x_origin(w->info);
    w->info = info;
    w->system = wanted_state(*w);
    sync_state(*w);
    // The hints carry the position and the frame-to-content difference, so they must follow size
    // and origin changes.
    if (fixed_size_changed || origin_changed) apply_size_hints(*w);
    // Shape rectangles are stored in window coordinates and shifted by the origin, so a new origin
    // needs them sent again.
    if (origin_changed && w->shape) apply_shape(*w);

    const Rect want = x_rect_of(info);
    // A window manager decides where maximised windows go, and where they return to; until
    // it shows the new state, the window system's idea of the geometry is not final.
    if (has_wm_ && !w->popup && before == XState::Maximized && w->system != XState::Maximized)
        w->follow_wm_until = now() + echo_ms;
    // While following the window manager the X window is not moved; if the observed state already
    // matches, resync is flagged, as handle_state_property does when the state arrives.
    if (following_wm(*w)) {
        if (w->observed == w->system) w->resync = true;
    } else if (want != w->x_rect) {
        // NextRequest gives the serial the move request below will carry, so it is taken before
        // the call.
        w->configure_serial = NextRequest(display_);
        XMoveResizeWindow(display_, w->id, want.left, want.top, static_cast<unsigned>(want.width()),
                          static_cast<unsigned>(want.height()));
        // x_rect is updated when the request is sent, not when it is confirmed, so the next call
        // compares against the request.
        w->x_rect = want;
    }
    XFlush(display_);
}

void X11Backend::window_title(Handle h, std::string_view title) {
    if (XWin* w = find(h)) {
        set_title(*w, title);
        XFlush(display_);
    }
}

void X11Backend::window_icon(Handle h, const gfx::Surface* icon) {
    XWin* w = find(h);
    if (!w) return;
    // A null or empty icon removes the property.
    if (!icon || icon->empty()) {
        XDeleteProperty(display_, w->id, atoms_[net_wm_icon]);
    } else {
        // Width, height, then the rows as ARGB words; format-32 data travels as longs.
        std::vector<unsigned long> data;
        data.reserve(2 + static_cast<std::size_t>(icon->width()) *
                             static_cast<std::size_t>(icon->height()));
        data.push_back(static_cast<unsigned long>(icon->width()));
        data.push_back(static_cast<unsigned long>(icon->height()));
        for (int y = 0; y < icon->height(); ++y)
            for (int x = 0; x < icon->width(); ++x)
                data.push_back(icon->row(y)[x]);
        XChangeProperty(display_, w->id, atoms_[net_wm_icon], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    }
    XFlush(display_);
}

void X11Backend::set_title(const XWin& w, std::string_view title) {
    // UTF-8 goes to the _NET_WM properties, and a Latin-1 copy goes to WM_NAME and WM_ICON_NAME
    // for window managers that read only those.
    const std::string utf8 = gfx::sanitize_utf8(title);
    const std::string latin1 = gfx::utf8_to_latin1(title);
    for (AtomId a : {net_wm_name, net_wm_icon_name})
        XChangeProperty(display_, w.id, atoms_[a], atoms_[utf8_string], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
    for (Atom a : {XA_WM_NAME, XA_WM_ICON_NAME})
        XChangeProperty(display_, w.id, a, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        static_cast<int>(latin1.size()));
}

void X11Backend::window_shape(Handle h, const gfx::Region* shape) {
    XWin* w = find(h);
    // Without the shape extension the request is dropped and nothing is stored.
    if (!w || !has_shape_) return;
    if (shape)
        w->shape = shape->rects();
    else
        w->shape.reset();
    apply_shape(*w);
    XFlush(display_);
}

void X11Backend::apply_shape(const XWin& w) {
    if (!w.shape) {
        // A None mask brings the bounding shape back to the whole window.
        XShapeCombineMask(display_, w.id, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    // The region is in window coordinates; the X window starts at the content rectangle.
    const Point o = x_origin(w.info);
    std::vector<XRectangle> rects;
    for (const Rect& r : *w.shape)
        rects.push_back({clamp_short(r.left - o.x), clamp_short(r.top - o.y),
                         clamp_ushort(r.width()), clamp_ushort(r.height())});
    // YXBanded promises the server that the rectangles are sorted and banded, so shape->rects()
    // must give them in that order.
    XShapeCombineRectangles(display_, w.id, ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

void X11Backend::window_raised(Handle h) {
    if (XWin* w = find(h)) {
        XRaiseWindow(display_, w->id);
        XFlush(display_);
    }
}

void X11Backend::set_size_limits(Handle h, Size min_size, Size max_size) {
    XWin* w = find(h);
    if (!w) {
        // The window system asks for the limits before it announces the window.
        early_limits_[h] = {min_size, max_size};
        return;
    }
    w->min_size = min_size;
    w->max_size = max_size;
    apply_size_hints(*w);
    XFlush(display_);
}

void X11Backend::apply_size_hints(XWin& w) {
    // Popups are placed by override-redirect alone, so they get no normal hints.
    if (w.popup) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    // The window stays where we put it; the frame goes around it.
    hints->flags = PPosition | USPosition | PWinGravity;
    hints->win_gravity = StaticGravity;
    hints->x = w.x_rect.left;
    hints->y = w.x_rect.top;
    // The limits are for the outer rectangle; the window manager sizes the X window, which
    // lacks the frame and caption.
    const int extra_width = w.info.outer.width() - w.info.content.width();
    const int extra_height = w.info.outer.height() - w.info.content.height();
    Size min = w.min_size, max = w.max_size;
    if (!(w.info.style & style::thick_frame)) {
        // No sizing border: the user cannot resize it.
        const Rect r = x_rect_of(w.info);
        // With no sizing border, min and max both equal the current outer size, so the window has
        // one fixed size.
        min = max = {r.width() + extra_width, r.height() + extra_height};
    }
    // One positive dimension is enough for a minimum; the other is raised to at least 1.
    if (min.width > 0 || min.height > 0) {
        hints->flags |= PMinSize;
        hints->min_width = std::max(1, min.width - extra_width);
        hints->min_height = std::max(1, min.height - extra_height);
    }
    // A maximum needs both dimensions and is never below the minimum.
    if (max.width > 0 && max.height > 0) {
        hints->flags |= PMaxSize;
        hints->max_width = std::max(hints->min_width, max.width - extra_width);
        hints->max_height = std::max(hints->min_height, max.height - extra_height);
    }
    XSetWMNormalHints(display_, w.id, hints);
    XFree(hints);
}

void X11Backend::apply_decoration(const XWin& w) {
    // The decorations and functions the window manager offers follow the window's style.
    enum : unsigned long {
        functions_flag = 1,
        decorations_flag = 2,
        fn_resize = 2,
        fn_move = 4,
        fn_minimize = 8,
        fn_maximize = 16,
        fn_close = 32,
        deco_border = 2,
        deco_resize = 4,
        deco_title = 8,
        deco_menu = 16,
        deco_minimize = 32,
        deco_maximize = 64,
    };
    const std::uint32_t s = w.info.style;
    // Only the full set of style::caption bits counts as a caption.
    const bool caption = (s & style::caption) == style::caption;
    // Moving is always offered; the five longs below are flags, functions, decorations and two
    // zero fields, and both flags are set so both masks apply.
    unsigned long functions = fn_move, decorations = 0;
    if (s & (style::border | style::dlg_frame | style::thick_frame)) decorations |= deco_border;
    if (caption) decorations |= deco_title;
    if (s & style::thick_frame) {
        functions |= fn_resize;
        decorations |= deco_resize;
    }
    if (s & style::sys_menu) {
        functions |= fn_close;
        decorations |= deco_menu;
    }
    if (s & style::minimize_box) {
        functions |= fn_minimize;
        decorations |= deco_minimize;
    }
    if (s & style::maximize_box) {
        functions |= fn_maximize;
        decorations |= deco_maximize;
    }
    long hints[5] = {static_cast<long>(functions_flag | decorations_flag),
                     static_cast<long>(functions), static_cast<long>(decorations), 0, 0};
    XChangeProperty(display_, w.id, atoms_[motif_wm_hints], atoms_[motif_wm_hints], 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

// ---- state: shown, minimised, maximised ------------------------------------------------------

XState X11Backend::wanted_state(const XWin& w) const {
    const detail::Window* record = detail::window(w.handle);
    // A missing record or an invisible window means Hidden, whatever its show state.
    if (!record || !record->is_visible_flag()) return XState::Hidden;
    switch (record->show_state) {
    case detail::ShowState::Minimized:
        return XState::Iconic;
    case detail::ShowState::Maximized:
        return XState::Maximized;
    case detail::ShowState::Normal:
        break;
    }
    return XState::Normal;
}

void X11Backend::send_net_state(const XWin& w, bool add, Atom first, Atom second) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w.id;
    ev.xclient.message_type = atoms_[net_wm_state];
    ev.xclient.format = 32;
    // 1 adds the two atoms and 0 removes them.
    ev.xclient.data.l[0] = add ? 1 : 0;
    ev.xclient.data.l[1] = static_cast<long>(first);
    ev.xclient.data.l[2] = static_cast<long>(second);
    ev.xclient.data.l[3] = 1; // a normal application
    // Sent to the root with the substructure masks, so the window manager, not the window, gets
    // the request.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

void X11Backend::sync_state(XWin& w) {
    const XState want = wanted_state(w);
    if (w.reported) {
        // The window manager changed the state and the window system has not followed yet:
        // do not ask for the old state back meanwhile.
        if (want == *w.reported || now() - w.reported_at > 1000) {
            w.reported.reset();
        } else {
            return;
        }
    }
    const XState have = w.requested;
    // requested is the state last asked for, so an unchanged wish sends nothing.
    if (want == have) return;
    w.requested = want;
    // The expected echo is recorded with its time, after pruning entries older than echo_ms, so
    // handle_state_property can tell the window manager's answer from a user action.
    if (has_wm_ && !w.popup && want != XState::Hidden && want != w.observed) {
        std::erase_if(w.echoes, [&](const auto& e) { return now() - e.second > echo_ms; });
        w.echoes.push_back({want, now()});
    }
    const Atom max_vert = atoms_[net_wm_state_maximized_vert];
    const Atom max_horz = atoms_[net_wm_state_maximized_horz];

    if (want == XState::Hidden) {
        // Popups and windows with no window manager are just unmapped; otherwise XWithdrawWindow
        // also tells the window manager the window is withdrawn.
        if (w.popup || !has_wm_)
            XUnmapWindow(display_, w.id);
        else
            XWithdrawWindow(display_, w.id, screen_);
        return;
    }
    // Without a window manager an iconic window is unmapped, so leaving Iconic is a fresh map just
    // like leaving Hidden.
    if (have == XState::Hidden || (have == XState::Iconic && !has_wm_)) {
        w.first_frame_pending = true;
        // Mapping a window: its first state travels with it.
        if (!w.popup) {
            XWMHints hints{};
            hints.flags = InputHint | StateHint;
            hints.input = True;
            // The initial state and _NET_WM_STATE are set before the map, so the window manager
            // applies them as it maps; an empty list clears the earlier states.
            hints.initial_state = want == XState::Iconic ? IconicState : NormalState;
            XSetWMHints(display_, w.id, &hints);
            std::vector<Atom> states;
            if (want == XState::Maximized) states = {max_vert, max_horz};
            if (w.info.ex_style & ex_style::topmost) states.push_back(atoms_[net_wm_state_above]);
            XChangeProperty(display_, w.id, atoms_[net_wm_state], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states.data()),
                            static_cast<int>(states.size()));
        }
        // The hints are still set here, but the window stays unmapped.
        if (want == XState::Iconic && !has_wm_) return; // nobody could bring it back
        if (w.popup)
            XMapRaised(display_, w.id);
        else
            XMapWindow(display_, w.id);
        return;
    }
    if (want == XState::Iconic) {
        if (has_wm_)
            XIconifyWindow(display_, w.id, screen_);
        else
            XUnmapWindow(display_, w.id);
        return;
    }
    // Leaving Iconic needs a map before any maximise request.
    if (have == XState::Iconic) XMapWindow(display_, w.id);
    // For example, going from Maximized to Normal removes both atoms; coming back from Iconic
    // always sends one, so the maximised state is set or cleared anew.
    if (has_wm_ &&
        (have == XState::Iconic || (have == XState::Maximized) != (want == XState::Maximized)))
        send_net_state(w, want == XState::Maximized, max_vert, max_horz);
}

XState X11Backend::observed_state(const XWin& w) {
    // Missing or unreadable properties mean Normal; Iconic comes from WM_STATE or a hidden atom,
    // and Maximized needs both maximised atoms and no iconic state.
    XState s = XState::Normal;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w.id, atoms_[wm_state], 0, 2, False, atoms_[wm_state], &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count >= 1 &&
            reinterpret_cast<unsigned long*>(data)[0] == static_cast<unsigned long>(IconicState))
            s = XState::Iconic;
        XFree(data);
    }
    data = nullptr;
    if (XGetWindowProperty(display_, w.id, atoms_[net_wm_state], 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        bool vert = false, horz = false, hidden = false;
        if (format == 32) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                vert = vert || atoms[i] == atoms_[net_wm_state_maximized_vert];
                horz = horz || atoms[i] == atoms_[net_wm_state_maximized_horz];
                hidden = hidden || atoms[i] == atoms_[net_wm_state_hidden];
            }
        }
        XFree(data);
        if (hidden)
            s = XState::Iconic;
        else if (vert && horz && s != XState::Iconic)
            s = XState::Maximized;
    }
    return s;
}

void X11Backend::handle_state_property(XWin& w, EventSink& sink) {
    const XState seen = observed_state(w);
    // Only a change from the last observed state is handled.
    if (seen == w.observed) return;
    w.observed = seen;
    // The window manager carries out requests in order: an echo also ends the older ones.
    bool echo = false;
    // Echoes are kept in request order. For example, with Iconic at t0 and Normal at t100
    // recorded, seeing Normal removes both.
    for (std::size_t i = 0; i < w.echoes.size(); ++i)
        if (w.echoes[i].first == seen && now() - w.echoes[i].second <= echo_ms) {
            w.echoes.erase(w.echoes.begin(), w.echoes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            echo = true;
            break;
        }
    const XState system = wanted_state(w);
    // The window manager now shows what the window system wants: its geometry is final.
    if (seen == system && following_wm(w)) w.resync = true;
    // No report is made for an echo of this backend's request, for a window the system wants
    // hidden, or when the states already agree.
    if (echo || system == XState::Hidden || seen == system) return;
    // The user minimised, maximised or restored the window through the window manager.
    w.requested = seen;
    w.reported = seen;
    w.reported_at = now();
    const int command = seen == XState::Iconic      ? show::minimized
                        : seen == XState::Maximized ? show::maximized
                                                    : show::normal;
    sink.window_state(w.handle, command);
}

} // namespace korvel::platform::x11::x11_detail

namespace korvel::platform::x11::x11_detail {

// ---- the window manager's frame --------------------------------------------------------------

void X11Backend::read_frame_extents(XWin& w, EventSink& sink) {
    // Popups have no frame from the window manager.
    if (w.popup) return;
    std::optional<FrameExtents> extents;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Errors from this read, such as the window being gone, are swallowed instead of printed.
    Quiet quiet(display_);
    if (XGetWindowProperty(display_, w.id, atoms_[net_frame_extents], 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 4) {
            // Format-32 data travels as longs; widths beyond X's coordinates are nonsense.
            const auto* v = reinterpret_cast<const long*>(data);
            const auto sane = [](long x) { return x >= 0 && x <= SHRT_MAX; };
            // The property lists left, right, top and bottom, and they are passed on as v[0],
            // v[2], v[1], v[3].
            if (sane(v[0]) && sane(v[1]) && sane(v[2]) && sane(v[3]))
                extents = FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[2]),
                                       static_cast<int>(v[1]), static_cast<int>(v[3])};
        }
        XFree(data);
    }
    // Only changes are reported, so a missing or invalid property becomes one nullopt report.
    if (extents == w.frame_extents) return;
    w.frame_extents = extents;
    sink.window_frame_extents(w.handle, extents);
}

} // namespace korvel::platform::x11::x11_detail
