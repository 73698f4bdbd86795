#include "winapi/automation.h"

#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/native.h"

#include <cstdio>

namespace korvel {

namespace pf = platform;

bool KvOpenDisplay(KvDisplay display, std::string* why_not) {
    pf::SessionOptions o;
    o.backend = display == KvDisplay::Headless ? pf::BackendKind::Headless
                : display == KvDisplay::X11    ? pf::BackendKind::X11
                                               : pf::BackendKind::Auto;
    return pf::initialize(o, why_not);
}

std::string KvDisplayName() {
    return std::string(pf::backend_name());
}
bool KvIsHeadless() {
    return pf::backend_kind() == pf::BackendKind::Headless;
}

void KvSetIdleHandler(std::function<bool()> handler) {
    pf::set_idle_handler(std::move(handler));
}

void KvPointerMove(int x, int y) {
    pf::inject_pointer_move({x, y});
}

void KvPointerButton(KvButton button, bool down, int x, int y) {
    pf::inject_button(button == KvButton::Left    ? pf::MouseButton::Left
                      : button == KvButton::Right ? pf::MouseButton::Right
                                                  : pf::MouseButton::Middle,
                      down ? pf::ButtonAction::Press : pf::ButtonAction::Release, {x, y});
}

void KvWheel(int delta, int x, int y) {
    pf::inject_wheel(delta, {x, y});
}

void KvKey(int vk, bool down) {
    pf::inject_key(vk, down ? pf::KeyAction::Press : pf::KeyAction::Release);
}

void KvCloseRequest(Handle hWnd) {
    pf::inject_close_request(hWnd);
}

void KvAdvanceClock(std::uint64_t ms) {
    pf::advance_clock(ms);
}

bool KvProcessPending() {
    return SYSREFRESH();
}

bool KvSnapshotScreen(const std::string& cFile) {
    pf::flush_display();
    return pf::gfx::write_png(pf::snapshot_screen(), cFile);
}

namespace {
void dump(Handle h, int depth, std::string& out) {
    const pf::Rect r = pf::window_rect(h);
    char line[160];
    std::snprintf(line, sizeof line, "%s id=%lld visible=%d rect=%d,%d,%d,%d",
                  pf::class_name_of(h).c_str(),
                  static_cast<long long>(pf::get_window_long(h, GWL_ID)), pf::is_visible(h) ? 1 : 0,
                  r.left, r.top, r.right, r.bottom);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += line;
    out += " text=\"" + pf::window_text(h) + "\"\n";
    // Children in creation order.
    std::vector<Handle> kids = pf::child_windows(h);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        dump(*it, depth + 1, out);
}
} // namespace

std::string KvDumpWindows() {
    std::string out;
    std::vector<Handle> tops = pf::top_level_windows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        dump(*it, 0, out);
    return out;
}

} // namespace korvel
