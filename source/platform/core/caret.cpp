// The one caret of the system (caret.h): its owner, rectangle, hide count and blink phase. The
// blink is a timer on the owner window whose procedure flips the phase and invalidates the
// caret's rectangle; end_paint draws the caret over what the window painted.
#include "platform/caret.h"

#include "platform/core/core_internal.h"
#include "platform/gdi.h"
#include "platform/window_system.h"

#include <algorithm>

namespace korvel::platform {

namespace {

constexpr std::uint64_t blink_timer_id = 0x4B43'4152'4554ull; // private to the caret

struct Caret {
    Handle window = 0;
    Rect rect{};
    int hide_count = 1;
    bool phase_on = true;
};

Caret& caret() {
    static Caret c;
    return c;
}

std::uint32_t& blink_ms() {
    static std::uint32_t ms = 530;
    return ms;
}

bool alive() {
    Caret& c = caret();
    if (c.window != 0 && !is_window(c.window)) c = Caret{};
    return c.window != 0;
}

void invalidate_caret() {
    Caret& c = caret();
    if (alive()) invalidate_rect(c.window, &c.rect, false);
}

void blink(Handle, Msg, std::uint64_t, std::uint64_t) {
    Caret& c = caret();
    if (!alive()) return;
    c.phase_on = !c.phase_on;
    invalidate_caret();
}

// The phase starts on whenever the caret moves or shows, and the timer restarts with it.
void restart_blink() {
    Caret& c = caret();
    if (!alive()) return;
    c.phase_on = true;
    if (c.hide_count == 0)
        set_timer(c.window, blink_timer_id, blink_ms(), &blink);
    else
        kill_timer(c.window, blink_timer_id);
}

bool owns(Handle window) {
    return alive() && (window == 0 || window == caret().window);
}

} // namespace

bool create_caret(Handle window, int width, int height) {
    if (!is_window(window)) return false;
    destroy_caret();
    Caret& c = caret();
    c.window = window;
    c.rect = {0, 0, std::max(1, width), std::max(1, height)};
    c.hide_count = 1;
    c.phase_on = true;
    return true;
}

bool destroy_caret(Handle window) {
    if (!owns(window)) return false;
    Caret& c = caret();
    invalidate_caret();
    kill_timer(c.window, blink_timer_id);
    c = Caret{};
    return true;
}

bool hide_caret(Handle window) {
    if (!owns(window)) return false;
    Caret& c = caret();
    if (c.hide_count++ == 0) {
        invalidate_caret();
        restart_blink();
    }
    return true;
}

bool show_caret(Handle window) {
    if (!owns(window)) return false;
    Caret& c = caret();
    if (c.hide_count > 0 && --c.hide_count == 0) {
        restart_blink();
        invalidate_caret();
    }
    return true;
}

bool set_caret_pos(Point p) {
    if (!alive()) return false;
    Caret& c = caret();
    if (p.x == c.rect.left && p.y == c.rect.top) return true;
    invalidate_caret();
    c.rect = {p.x, p.y, p.x + c.rect.width(), p.y + c.rect.height()};
    if (c.hide_count == 0) restart_blink();
    invalidate_caret();
    // The input method shows what it composes where the typing goes: under the caret's top.
    set_input_method_spot(c.window, Point{p.x, p.y + c.rect.height()});
    return true;
}

std::optional<Point> caret_pos() {
    if (!alive()) return std::nullopt;
    return Point{caret().rect.left, caret().rect.top};
}

Handle caret_window() {
    return alive() ? caret().window : 0;
}

void set_caret_blink_time(std::uint32_t ms) {
    blink_ms() = std::max<std::uint32_t>(ms, 10);
    if (alive() && caret().hide_count == 0) restart_blink();
}

std::uint32_t caret_blink_time() {
    return blink_ms();
}

bool caret_drawn() {
    const Caret& c = caret();
    return alive() && c.hide_count == 0 && c.phase_on && get_focus() == c.window;
}

namespace detail {

void draw_caret_after_paint(Handle window, Handle dc) {
    if (dc && caret_window() == window && caret_drawn()) invert_rect(dc, caret().rect);
}

} // namespace detail

} // namespace korvel::platform
