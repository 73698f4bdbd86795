#include "winapi/automation.h"

#include "platform/session.h"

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
    return pf::is_headless();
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

} // namespace korvel
