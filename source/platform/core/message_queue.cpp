// The message queue: sending and posting, taking messages, synthesised paint and timer
// messages, the paint bracket, timers and the clock.
#include "platform/core/core_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gfx/utf8.h"
#include "platform/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace korvel::platform {

using namespace detail;

namespace {

void note_key_taken(const Message& m);
void address_typed_key(Message& m);

bool matches(const Message& m, Handle window, Msg first, Msg last) {
    if (window != 0 && m.window != window && !is_child(window, m.window)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

bool range_has(Msg first, Msg last, Msg m) {
    return (first == 0 && last == 0) || (m >= first && m <= last);
}

void stamp(Message& m) {
    System& s = sys();
    m.time = tick_count();
    m.pt = s.cursor;
}

// A window that needs painting, in painting order, or 0.
Handle find_paint(Handle filter) {
    Handle found = 0;
    auto visit = [&](Window& w) {
        if (found) return;
        if (filter && w.handle != filter && !is_child(filter, w.handle)) return;
        if ((!w.update.empty() || w.frame_dirty) && window_shown(w)) found = w.handle;
    };
    for_each_window(visit);
    return found;
}

std::optional<std::uint64_t> next_timer_deadline() {
    System& s = sys();
    std::optional<std::uint64_t> d;
    for (const Timer& t : s.timers)
        if (!d || t.due < *d) d = t.due;
    std::optional<std::uint64_t> h = hover_deadline();
    if (h && (!d || *h < *d)) d = h;
    return d;
}

// Takes a due timer as a message. Timers fire once per expiry; a slow program sees one message
// per timer, not a backlog.
bool take_timer(Message* out, Handle filter, Msg first, Msg last) {
    System& s = sys();
    if (!range_has(first, last, msg::timer)) return false;
    const std::uint64_t now = tick_count();
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        if (t.due > now) continue;
        if (filter && t.window != filter && !is_child(filter, t.window)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    best->due = now + best->elapse;
    Message m;
    m.window = best->window;
    m.message = msg::timer;
    m.wparam = best->id;
    m.lparam = 0;
    stamp(m);
    *out = m;
    return true;
}

bool take_posted(Message* out, Handle filter, Msg first, Msg last, PeekMode mode) {
    System& s = sys();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        *out = *it;
        if (mode == PeekMode::Remove) {
            s.posted.erase(it);
            address_typed_key(*out);
            note_input_taken(*out);
            note_key_taken(*out);
        }
        return true;
    }
    return false;
}

bool take_any(Message* out, Handle filter, Msg first, Msg last, PeekMode mode) {
    System& s = sys();
    if (s.backend) s.backend->poll(backend_sink());
    check_hover(tick_count());
    if (take_posted(out, filter, first, last, mode)) return true;
    if (s.quit_pending) {
        Message m;
        m.message = msg::quit;
        m.wparam = static_cast<WParam>(s.quit_code);
        stamp(m);
        if (mode == PeekMode::Remove) s.quit_pending = false;
        *out = m;
        return true;
    }
    if (range_has(first, last, msg::paint)) {
        if (Handle h = find_paint(filter)) {
            Message m;
            m.window = h;
            m.message = msg::paint;
            stamp(m);
            *out = m;
            return true;
        }
    }
    if (mode == PeekMode::Remove) return take_timer(out, filter, first, last);
    // Peeking without removing must not consume the expiry.
    const std::uint64_t now = tick_count();
    for (const Timer& t : s.timers)
        if (t.due <= now && range_has(first, last, msg::timer) &&
            (!filter || t.window == filter || is_child(filter, t.window))) {
            Message m;
            m.window = t.window;
            m.message = msg::timer;
            m.wparam = t.id;
            stamp(m);
            *out = m;
            return true;
        }
    return false;
}

// Waits for something to happen. Returns false when nothing ever will.
bool wait_for_event() {
    System& s = sys();
    present_all();
    if (s.idle_handler) {
        std::size_t before = s.posted.size();
        bool quit_before = s.quit_pending;
        if (s.idle_handler()) return true;
        if (s.posted.size() != before || s.quit_pending != quit_before) return true;
    }
    if (!s.backend) return false;
    return s.backend->wait(backend_sink(), next_timer_deadline());
}

void starved() {
    // Headless and nothing left to wait for: no input can ever come. End the loop instead of
    // hanging, and say so.
    std::fprintf(stderr,
                 "%s: no input can arrive any more (headless, no timer, no script); ending the "
                 "message loop\n",
                 program_name().c_str());
    post_quit_message(0);
}

} // namespace

std::optional<std::uint64_t> next_timer_due(std::uint64_t after) {
    std::optional<std::uint64_t> d;
    for (const Timer& t : sys().timers)
        if (t.due > after && (!d || t.due < *d)) d = t.due;
    const std::optional<std::uint64_t> h = hover_deadline();
    if (h && *h > after && (!d || *h < *d)) d = h;
    return d;
}

LResult send_message(Handle h, Msg message, WParam wparam, LParam lparam) {
    if (h == hwnd_broadcast || h == 0xFFFFFFFF) {
        std::vector<Handle> tops = sys().top_levels;
        for (Handle t : tops)
            if (auto w = window_ref(t)) call_proc(w, message, wparam, lparam);
        return 0;
    }
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) {
        if (sys_if_running()) sys().last_error = error::invalid_window_handle;
        return 0;
    }
    return call_proc(w, message, wparam, lparam);
}

bool post_message(Handle h, Msg message, WParam wparam, LParam lparam) {
    System& s = sys();
    if (h == hwnd_broadcast || h == 0xFFFFFFFF) {
        for (Handle t : s.top_levels)
            post_message(t, message, wparam, lparam);
        return true;
    }
    if (h != 0 && !window(h)) {
        s.last_error = error::invalid_window_handle;
        return false;
    }
    Message m;
    m.window = h;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    stamp(m);
    s.posted.push_back(m);
    return true;
}

bool post_message_text(Handle h, Msg message, WParam wparam, std::string text) {
    auto payload = std::make_shared<const std::string>(std::move(text));
    if (!post_message(h, message, wparam, reinterpret_cast<LParam>(payload->c_str()))) return false;
    System& s = sys();
    // Broadcasts post to every top-level window; each copy shares the text.
    for (auto it = s.posted.rbegin(); it != s.posted.rend(); ++it) {
        if (it->lparam != reinterpret_cast<LParam>(payload->c_str())) break;
        it->payload = payload;
    }
    return true;
}

void post_quit_message(int exit_code) {
    System& s = sys();
    s.quit_pending = true;
    s.quit_code = exit_code;
}

bool get_message(Message* out, Handle filter, Msg first, Msg last) {
    for (;;) {
        if (take_any(out, filter, first, last, PeekMode::Remove)) {
            return out->message != msg::quit;
        }
        if (!wait_for_event()) starved();
    }
}

bool peek_message(Message* out, Handle filter, Msg first, Msg last, PeekMode mode) {
    Message m;
    if (!take_any(&m, filter, first, last, mode)) return false;
    if (out) *out = m;
    return true;
}

void wait_message() {
    Message m;
    if (take_any(&m, 0, 0, 0, PeekMode::NoRemove)) return;
    if (!wait_for_event()) starved();
}

LResult dispatch_message(const Message& m) {
    if (m.message == msg::timer) {
        System& s = sys();
        for (const Timer& t : s.timers)
            if (t.window == m.window && t.id == m.wparam && t.proc) {
                TimerProcFn proc = t.proc;
                proc(m.window, msg::timer, m.wparam, m.time);
                return 0;
            }
    }
    if (m.window == 0) return 0;
    std::shared_ptr<Window> w = window_ref(m.window);
    if (!w) return 0;
    if (m.message == msg::paint) {
        LResult r = call_proc(w, msg::paint, 0, 0);
        return r;
    }
    return call_proc(w, m.message, m.wparam, m.lparam);
}

namespace detail {
// Characters typed by key presses waiting for translation, keyed by the key message's time and
// code; the X11 backend and injected input supply them.
struct PendingChars {
    Handle window;
    std::uint64_t time;
    WParam key;
    std::string text;
};
std::deque<PendingChars>& pending_chars() {
    static std::deque<PendingChars> q;
    return q;
}
void remember_chars(Handle window, std::uint64_t time, WParam key, std::string_view text) {
    auto& q = pending_chars();
    if (q.size() > 256) q.pop_front();
    q.push_back({window, time, key, std::string(text)});
}

// Key messages of the keyboard (not posted by a program) still in the queue. They were
// addressed to the window that had the focus when the key was typed; the keys typed ahead of
// a focus change (a Tab, then arrows, while the program is busy) belong to the window that has
// the focus when they are taken.
std::deque<Message>& typed_keys() {
    static std::deque<Message> q;
    return q;
}
void remember_typed_key(const Message& queued) {
    auto& q = typed_keys();
    if (q.size() > 256) q.pop_front();
    q.push_back(queued);
}
} // namespace detail

namespace {

bool chars_of(const PendingChars& p, const Message& m) {
    return p.window == m.window && p.time == m.time && p.key == m.wparam;
}

// The characters of the key press taken from the queue last. Translating a key message gives
// the characters of that very press: a press nobody translated (an accelerator took it) leaves
// nothing behind for a later press of the same key at the same moment.
std::optional<PendingChars>& taken_chars() {
    static std::optional<PendingChars> c;
    return c;
}

// A key of the keyboard taken from the queue goes to the window that has the focus now (the
// active window when none has it); its characters follow it.
void address_typed_key(Message& m) {
    if (m.message != msg::key_down && m.message != msg::key_up && m.message != msg::sys_key_down &&
        m.message != msg::sys_key_up)
        return;
    auto& q = typed_keys();
    const auto same = [&](const Message& k) {
        return k.window == m.window && k.message == m.message && k.wparam == m.wparam &&
               k.lparam == m.lparam && k.time == m.time;
    };
    const auto it = std::find_if(q.begin(), q.end(), same);
    if (it == q.end()) return;
    q.erase(it);
    System& s = sys();
    const Handle now = s.focus && window(s.focus) ? s.focus : s.active;
    if (!now || now == m.window || !window(now)) return;
    for (PendingChars& p : pending_chars())
        if (chars_of(p, m)) p.window = now;
    m.window = now;
}

void note_key_taken(const Message& m) {
    if (m.message != msg::key_down && m.message != msg::sys_key_down) return;
    std::optional<PendingChars>& taken = taken_chars();
    taken.reset();
    auto& q = pending_chars();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!chars_of(*it, m)) continue;
        taken = std::move(*it);
        q.erase(it);
        return;
    }
}

} // namespace

bool translate_message(const Message& m) {
    if (m.message != msg::key_down && m.message != msg::sys_key_down) return false;
    std::string text;
    std::optional<PendingChars>& taken = taken_chars();
    if (taken && chars_of(*taken, m)) {
        text = std::move(taken->text);
        taken.reset();
    } else {
        // A key message that was not taken from the queue (built by hand): its characters by
        // its time and code.
        auto& q = pending_chars();
        auto it =
            std::find_if(q.begin(), q.end(), [&](const PendingChars& p) { return chars_of(p, m); });
        if (it == q.end()) return false;
        text = std::move(it->text);
        q.erase(it);
    }
    if (text.empty()) return false;
    System& s = sys();
    const Msg char_msg = m.message == msg::sys_key_down ? msg::sys_char : msg::char_;
    // The characters come right after the key, before anything queued later.
    std::deque<Message> chars;
    // One message per character, its code point (a bad byte reads as U+FFFD).
    for (std::size_t at = 0; at < text.size();) {
        const gfx::DecodedChar d = gfx::decode_utf8(text, at);
        at += d.length;
        Message cm = m;
        cm.message = char_msg;
        cm.wparam = static_cast<WParam>(d.code);
        chars.push_back(cm);
    }
    s.posted.insert(s.posted.begin(), chars.begin(), chars.end());
    return true;
}

std::size_t queued_message_count() {
    return sys().posted.size();
}

void set_dialog_message_handler(DialogMessageFn fn) {
    sys().dialog_message = fn;
}

bool is_dialog_message(Handle dialog, const Message& m) {
    System& s = sys();
    if (!s.dialog_message || !window(dialog)) return false;
    return s.dialog_message(dialog, m);
}

// ---- painting ------------------------------------------------------------------------------

bool invalidate_rect(Handle h, const Rect* rect, bool erase) {
    System& s = sys();
    if (h == 0) {
        for (Handle t : s.top_levels)
            invalidate_rect(t, rect, erase);
        return true;
    }
    Window* w = window(h);
    if (!w) return false;
    Rect r = rect ? *rect : Rect{0, 0, w->client.width(), w->client.height()};
    invalidate_in(*w, gfx::Region(r), erase, false);
    return true;
}

bool validate_rect(Handle h, const Rect* rect) {
    Window* w = window(h);
    if (!w) return false;
    if (rect)
        w->update.subtract(*rect);
    else
        w->update.clear();
    if (w->update.empty()) w->erase_pending = false;
    return true;
}

bool get_update_rect(Handle h, Rect* rect) {
    Window* w = window(h);
    if (!w) return false;
    if (rect) *rect = w->update.bounds();
    return !w->update.empty();
}

Handle update_region(Handle h) {
    Window* w = window(h);
    if (!w || w->update.empty()) return 0;
    return make_region_object(w->update);
}

bool update_window(Handle h) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) return false;
    if ((!w->update.empty() || w->frame_dirty) && window_shown(*w)) call_proc(w, msg::paint, 0, 0);
    std::vector<Handle> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        update_window(*it);
    return true;
}

Handle begin_paint(Handle h, PaintInfo* info) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) return 0;
    if (w->frame_dirty) {
        w->frame_dirty = false;
        call_proc(w, msg::nc_paint, 1, 0);
        if (!window(h)) return 0;
    }
    gfx::Region update = std::move(w->update);
    w->update.clear();
    const bool erase = w->erase_pending;
    w->erase_pending = false;
    Point o = backing_origin(*w);
    gfx::Region clip = update;
    clip.translate(o.x + w->client.left, o.y + w->client.top);
    clip.intersect(visible_region(*w, DrawArea::Client, (w->style & style::clip_children) != 0));
    Handle dc = create_paint_dc(h, clip);
    bool erased = false;
    if (erase && dc) erased = send_message(h, msg::erase_background, dc, 0) != 0;
    if (info) {
        info->dc = dc;
        info->erase = erase && !erased;
        info->paint = update.bounds();
    }
    return dc;
}

bool end_paint(Handle h, const PaintInfo& info) {
    if (info.dc) {
        draw_caret_after_paint(h, info.dc);
        release_paint_dc(info.dc);
    }
    return window(h) != nullptr;
}

// ---- timers --------------------------------------------------------------------------------

std::uint64_t set_timer(Handle h, std::uint64_t id, std::uint32_t elapse_ms, TimerProcFn proc) {
    System& s = sys();
    if (h != 0 && !window(h)) {
        s.last_error = error::invalid_window_handle;
        return 0;
    }
    elapse_ms = std::clamp<std::uint32_t>(elapse_ms, 10, 0x7FFFFFFF);
    if (h == 0) {
        // Timers without a window get fresh identifiers unless an existing one is replaced.
        bool found = false;
        for (const Timer& t : s.timers)
            found = found || (t.window == 0 && t.id == id && id != 0);
        if (!found) id = s.next_timer_id++;
    } else if (id == 0) {
        id = 0; // a window timer may use identifier 0
    }
    const std::uint64_t due = tick_count() + elapse_ms;
    for (Timer& t : s.timers)
        if (t.window == h && t.id == id) {
            t.elapse = elapse_ms;
            t.due = due;
            t.proc = proc;
            return id == 0 ? 1 : id;
        }
    s.timers.push_back({h, id, elapse_ms, due, proc});
    return id == 0 ? 1 : id;
}

bool kill_timer(Handle h, std::uint64_t id) {
    System& s = sys();
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.window == h && t.id == id; });
    if (it == s.timers.end()) {
        s.last_error = error::timer_not_found;
        return false;
    }
    s.timers.erase(it);
    // A timer message already taken but not yet dispatched stays; posted copies do not exist.
    return true;
}

std::uint64_t tick_count() {
    System& s = sys();
    return s.backend ? s.backend->now() : 0;
}

namespace detail {

void remove_messages_for(Handle h) {
    System& s = sys();
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [&](const Message& m) { return m.window == h; }),
                   s.posted.end());
    auto& q = pending_chars();
    q.erase(
        std::remove_if(q.begin(), q.end(), [&](const PendingChars& p) { return p.window == h; }),
        q.end());
}

void kill_timers_for(Handle h) {
    System& s = sys();
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                  [&](const Timer& t) { return t.window == h; }),
                   s.timers.end());
}

} // namespace detail

} // namespace korvel::platform
