// The X11 backend's input: X events turned into calls on the EventSink.
#include "platform/x11/x11_internal.h"
// After the internal header: Xlib's macros must come after our own headers.
#include "platform/x11/x11_clipboard.h"

#include <langinfo.h>

#include <clocale>
#include <string>

namespace korvel::platform::x11::x11_detail {

// ---- events --------------------------------------------------------------------------------

void X11Backend::poll(EventSink& sink) {
    deliver_resyncs(sink);
    // Only what is there now: a handler that keeps the server busy cannot keep us here.
    int budget = XEventsQueued(display_, QueuedAfterFlush);
    while (budget-- > 0 && XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        handle_event(ev, sink);
    }
}

bool X11Backend::wait(EventSink& sink, std::optional<std::uint64_t> deadline) {
    const int fd = ConnectionNumber(display_);
    for (;;) {
        if (XEventsQueued(display_, QueuedAfterFlush) > 0) {
            poll(sink);
            return true;
        }
        int timeout = -1;
        if (deadline) {
            const std::uint64_t t = now();
            if (t >= *deadline) return true;
            timeout = static_cast<int>(std::min<std::uint64_t>(*deadline - t, INT_MAX));
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return true;
        // Reading a closed connection ends the program in the I/O error handler.
        if (XEventsQueued(display_, QueuedAfterReading) > 0) {
            poll(sink);
            return true;
        }
    }
}

void X11Backend::deliver_resyncs(EventSink& sink) {
    std::vector<Handle> due;
    for (auto& [h, w] : by_handle_)
        if (w->resync) due.push_back(h);
    for (Handle h : due) {
        XWin* w = find(h);
        if (!w) continue;
        w->resync = false;
        if (w->observed == w->system) w->follow_wm_until = 0;
        if (w->x_rect == x_rect_of(w->info)) continue;
        sink.window_configured(h, client_at(w->info, w->x_rect));
    }
}

Point X11Backend::screen_point(::Window event_window, int x, int y, int x_root, int y_root) {
    // Relative to the window as the window system knows it, so that hit-testing finds the
    // window the event came from even while a move is on its way.
    if (XWin* w = find_x(event_window)) return {w->info.content.left + x, w->info.content.top + y};
    return {x_root, y_root};
}

void X11Backend::handle_event(XEvent& ev, EventSink& sink) {
    if (shm_completion_ >= 0 && ev.type == shm_completion_) {
        // The server has read a frame: its segment may take the next one.
        shm_completed(reinterpret_cast<const XShmCompletionEvent&>(ev).shmseg);
        return;
    }
    if (clipboard_ && clipboard_->handle_event(ev)) return;
    if (ev.type == KeyPress || ev.type == KeyRelease) {
        handle_key(ev, sink);
        return;
    }
    if (im_ && XFilterEvent(&ev, None)) return;
    switch (ev.type) {
    case MotionNotify: {
        // Only the newest position of a run of moves matters.
        XEvent next;
        while (XEventsQueued(display_, QueuedAlready) > 0) {
            XPeekEvent(display_, &next);
            if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
            XNextEvent(display_, &ev);
        }
        const XMotionEvent& m = ev.xmotion;
        pointer_window_ = m.window;
        sink.pointer_moved(screen_point(m.window, m.x, m.y, m.x_root, m.y_root));
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        const bool press = ev.type == ButtonPress;
        pointer_window_ = b.window;
        const Point p = screen_point(b.window, b.x, b.y, b.x_root, b.y_root);
        if (press) {
            sink.lock_keys(b.state & LockMask, b.state & num_lock_mask_);
            if (XWin* w = find_x(b.window); w && !has_wm_ && !w->popup && w->mapped) take_focus(*w);
        }
        const ButtonAction action = press ? ButtonAction::Press : ButtonAction::Release;
        switch (b.button) {
        case Button1:
            sink.pointer_button(MouseButton::Left, action, p);
            break;
        case Button2:
            sink.pointer_button(MouseButton::Middle, action, p);
            break;
        case Button3:
            sink.pointer_button(MouseButton::Right, action, p);
            break;
        case Button4:
            if (press) sink.pointer_wheel(120, p);
            break;
        case Button5:
            if (press) sink.pointer_wheel(-120, p);
            break;
        default:
            break;
        }
        break;
    }
    case EnterNotify:
        if (ev.xcrossing.mode == NotifyNormal) {
            const XCrossingEvent& c = ev.xcrossing;
            pointer_window_ = c.window;
            sink.pointer_moved(screen_point(c.window, c.x, c.y, c.x_root, c.y_root));
        }
        break;
    case LeaveNotify:
        if (ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior) {
            if (pointer_window_ == ev.xcrossing.window) pointer_window_ = 0;
            sink.pointer_left();
        }
        break;
    case Expose: {
        const XExposeEvent& e = ev.xexpose;
        XWin* w = find_x(e.window);
        if (!w) break;
        const Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
        sink.window_exposed(w->handle, r.translated(w->info.content.left - w->info.client.left,
                                                    w->info.content.top - w->info.client.top));
        break;
    }
    case ConfigureNotify:
        handle_configure(ev.xconfigure, sink);
        break;
    case MapNotify:
        if (XWin* w = find_x(ev.xmap.window)) {
            w->mapped = true;
            if (!has_wm_ && !w->popup) take_focus(*w);
        }
        break;
    case UnmapNotify:
        if (XWin* w = find_x(ev.xunmap.window)) w->mapped = false;
        break;
    case ReparentNotify:
        if (XWin* w = find_x(ev.xreparent.window)) w->reparented = ev.xreparent.parent != root_;
        break;
    case PropertyNotify: {
        const XPropertyEvent& p = ev.xproperty;
        if (p.window == root_) {
            if (p.atom == atoms_[net_supporting_wm_check]) detect_window_manager();
        } else if (p.atom == atoms_[wm_state] || p.atom == atoms_[net_wm_state]) {
            if (XWin* w = find_x(p.window)) handle_state_property(*w, sink);
        } else if (p.atom == atoms_[net_frame_extents]) {
            if (XWin* w = find_x(p.window)) read_frame_extents(*w, sink);
        }
        break;
    }
    case ClientMessage: {
        XClientMessageEvent& c = ev.xclient;
        if (c.message_type != atoms_[wm_protocols] || c.format != 32) break;
        const auto protocol = static_cast<Atom>(c.data.l[0]);
        if (protocol == atoms_[wm_delete_window]) {
            if (XWin* w = find_x(c.window)) sink.window_close_requested(w->handle);
        } else if (protocol == atoms_[net_wm_ping]) {
            // The window manager asks whether we are alive.
            c.window = root_;
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &ev);
            XFlush(display_);
        }
        break;
    }
    case FocusIn:
    case FocusOut: {
        const XFocusChangeEvent& f = ev.xfocus;
        if (f.mode == NotifyGrab || f.mode == NotifyUngrab) break;
        if (f.detail == NotifyPointer || f.detail == NotifyInferior) break;
        XWin* w = find_x(f.window);
        if (!w) break;
        const Handle h = w->handle;
        if (ev.type == FocusIn) {
            if (w->ic) XSetICFocus(w->ic);
            XkbStateRec state{};
            if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success)
                sink.lock_keys(state.locked_mods & LockMask, state.locked_mods & num_lock_mask_);
            sink.window_focus(h, true);
        } else {
            if (w->ic) XUnsetICFocus(w->ic);
            // Modifiers released elsewhere would stay down for us.
            for (int vk : {vk::shift, vk::control, vk::menu})
                if (vk_down_[static_cast<std::size_t>(vk)])
                    deliver_key(vk, KeyAction::Release, 0, false, {}, sink);
            key_pressed_.fill(false);
            sink.window_focus(h, false);
        }
        break;
    }
    case MappingNotify:
        if (ev.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&ev.xmapping);
            find_num_lock();
        }
        break;
    default:
        break;
    }
}

std::optional<Backend::LockKeys> X11Backend::lock_keys() {
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    return LockKeys{(state.locked_mods & LockMask) != 0,
                    num_lock_mask_ != 0 && (state.locked_mods & num_lock_mask_) != 0};
}

bool X11Backend::set_lock_key(int vkey, bool on) {
    const unsigned mask = vkey == vk::capital ? LockMask : vkey == vk::numlock ? num_lock_mask_ : 0;
    if (mask == 0) return false;
    const bool ok = XkbLockModifiers(display_, XkbUseCoreKbd, mask, on ? mask : 0) == True;
    XFlush(display_);
    return ok;
}

void X11Backend::handle_configure(XConfigureEvent c, EventSink& sink) {
    XWin* w = find_x(c.window);
    if (!w) return;
    // The newest geometry of the window is the one that counts. A window manager that takes
    // the window into its frame in between (a window placed before it was shown) makes the
    // later events relative to the frame: the reparenting is taken first, as the newest event
    // would otherwise be read against the root.
    XEvent next;
    while (XCheckTypedWindowEvent(display_, c.window, ReparentNotify, &next))
        w->reparented = next.xreparent.parent != root_;
    while (XCheckTypedWindowEvent(display_, c.window, ConfigureNotify, &next))
        c = next.xconfigure;
    // Sent before the server saw our latest request: that request is on its way.
    if (c.serial < w->configure_serial) return;
    int x = c.x, y = c.y;
    if (!c.send_event && w->reparented) {
        // Real events inside a window manager's frame are relative to the frame.
        ::Window child = 0;
        Quiet quiet(display_);
        if (!XTranslateCoordinates(display_, c.window, root_, 0, 0, &x, &y, &child)) return;
    }
    w->x_rect = {x, y, x + c.width, y + c.height};
    if (w->x_rect == x_rect_of(w->info)) return;
    sink.window_configured(w->handle, client_at(w->info, w->x_rect));
}

KeyMapping X11Backend::key_mapping(const XKeyEvent& k) {
    const auto keycode = static_cast<::KeyCode>(k.keycode);
    const int group = (k.state >> 13) & 3;
    KeySym sym = XkbKeycodeToKeysym(display_, keycode, group, 0);
    if (is_keypad_keysym(sym) && (k.state & num_lock_mask_) && !(k.state & ShiftMask)) {
        // Num Lock on: the keypad types digits.
        const KeySym digit = XkbKeycodeToKeysym(display_, keycode, group, 1);
        if (is_keypad_keysym(digit)) sym = digit;
    }
    KeyMapping m = key_from_keysym(sym);
    // Other layouts name their keys by the first group (Cyrillic letters are still A..Z).
    if (m.vk == 0 && group != 0) m = key_from_keysym(XkbKeycodeToKeysym(display_, keycode, 0, 0));
    return m;
}

std::string X11Backend::typed_text(XKeyEvent& k, XIC ic, int vk) {
    if (vk == vk::delete_) return {}; // the Delete key types nothing
    std::string utf8;
    if (ic) {
        char buf[64];
        KeySym sym = 0;
        Status status = 0;
        int n = Xutf8LookupString(ic, &k, buf, sizeof buf, &sym, &status);
        if (status == XBufferOverflow && n > 0) {
            std::string big(static_cast<std::size_t>(n), '\0');
            n = Xutf8LookupString(ic, &k, big.data(), n, &sym, &status);
            if ((status == XLookupChars || status == XLookupBoth) && n > 0)
                utf8.assign(big.data(), static_cast<std::size_t>(n));
        } else if ((status == XLookupChars || status == XLookupBoth) && n > 0) {
            utf8.assign(buf, static_cast<std::size_t>(n));
        }
    } else {
        char buf[32];
        KeySym sym = 0;
        XLookupString(&k, buf, sizeof buf, &sym, nullptr);
        char32_t c = keysym_to_unicode(sym);
        if (c && (k.state & ControlMask)) c = apply_control(c);
        if (c) {
            std::string typed;
            gfx::append_utf8(typed, c);
            return typed;
        }
    }
    if (utf8.empty() && vk == vk::tab && !(k.state & ControlMask)) return "\t";
    return gfx::sanitize_utf8(utf8);
}

void X11Backend::deliver_key(int vk, KeyAction action, int scan, bool extended,
                             std::string_view text, EventSink& sink) {
    vk_down_[static_cast<std::size_t>(vk & 0xFF)] = action == KeyAction::Press;
    sink.key(vk, action, scan, extended, text);
}

void X11Backend::handle_key(XEvent& ev, EventSink& sink) {
    const bool press = ev.type == KeyPress;
    // The input method sees every key first; it keeps dead keys and compose sequences.
    const bool filtered = im_ && XFilterEvent(&ev, None);
    XKeyEvent& k = ev.xkey;
    XWin* w = find_x(k.window);
    XIC ic = w ? w->ic : nullptr;
    const KeyAction action = press ? KeyAction::Press : KeyAction::Release;
    if (k.keycode == 0) {
        // Characters the input method composed.
        if (!press || filtered) return;
        const std::string text = typed_text(k, ic, 0);
        if (text.empty()) return;
        deliver_key(extra_vk::packet, KeyAction::Press, 0, false, text, sink);
        deliver_key(extra_vk::packet, KeyAction::Release, 0, false, {}, sink);
        return;
    }
    if (press) sink.lock_keys(k.state & LockMask, k.state & num_lock_mask_);
    KeyMapping m = key_mapping(k);
    std::string text;
    if (press && !filtered) text = typed_text(k, ic, m.vk);
    const std::size_t code = k.keycode & 0xFF;
    if (m.vk == 0) {
        // A key with no code of its own that types a character.
        if (press && text.empty()) return;
        m.vk = extra_vk::packet;
    }
    if (press) {
        key_pressed_[code] = true;
    } else {
        if (!key_pressed_[code]) return; // pressed before we had the keyboard
        key_pressed_[code] = false;
    }
    const int scan = scan_code_from_keycode(k.keycode);
    if (m.alt_gr) {
        deliver_key(vk::control, action, 0x1D, false, {}, sink);
        deliver_key(vk::menu, action, scan, true, {}, sink);
        return;
    }
    deliver_key(m.vk, action, scan, m.extended, text, sink);
}

// ---- the input method ----------------------------------------------------------------------

void use_utf8_character_locale() {
    const auto speaks_utf8 = [] {
        const char* codeset = nl_langinfo(CODESET);
        return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    };
    if (speaks_utf8()) return;
    // The program never chose one (the C locale): the user's, when it speaks UTF-8.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "") && speaks_utf8()) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") && speaks_utf8()) return;
    std::setlocale(LC_CTYPE, before.c_str());
}

// Input contexts show what the input method composes at the caret when it can (over the spot),
// else wherever the input method likes; neither shows a status of its own in our windows.
void X11Backend::choose_input_style() {
    im_style_ = XIMPreeditNothing | XIMStatusNothing;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(im_, XNQueryInputStyle, &styles, nullptr) || !styles) return;
    for (unsigned short i = 0; i < styles->count_styles; ++i)
        if (styles->supported_styles[i] == (XIMPreeditPosition | XIMStatusNothing))
            im_style_ = XIMPreeditPosition | XIMStatusNothing;
    XFree(styles);
    if (im_style_ & XIMPreeditPosition) {
        char** missing = nullptr;
        int missing_count = 0;
        char* fallback = nullptr;
        im_fonts_ = XCreateFontSet(display_, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*,*", &missing,
                                   &missing_count, &fallback);
        if (missing) XFreeStringList(missing);
        if (!im_fonts_) im_style_ = XIMPreeditNothing | XIMStatusNothing;
    }
}

void X11Backend::create_input_context(XWin& w) {
    w.ic = nullptr;
    w.ic_takes_spot = false;
    if (im_style_ & XIMPreeditPosition) {
        XPoint spot{0, 0};
        XVaNestedList preedit =
            XVaCreateNestedList(0, XNSpotLocation, &spot, XNFontSet, im_fonts_, nullptr);
        w.ic = XCreateIC(im_, XNInputStyle, im_style_, XNClientWindow, w.id, XNFocusWindow, w.id,
                         XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
        w.ic_takes_spot = w.ic != nullptr;
    }
    if (!w.ic)
        w.ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                         w.id, XNFocusWindow, w.id, nullptr);
}

void X11Backend::set_input_method_spot(Handle h, Point screen) {
    XWin* w = find(h);
    if (!w) return;
    const Point spot{screen.x - w->x_rect.left, screen.y - w->x_rect.top};
    w->im_spot = spot;
    if (!w->ic || !w->ic_takes_spot) return;
    XPoint at{clamp_short(spot.x), clamp_short(spot.y)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &at, nullptr);
    XSetICValues(w->ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

} // namespace korvel::platform::x11::x11_detail
