// Keys of the X keyboard in the windowing system's terms: keysyms to virtual-key codes, keysyms
// to characters, X keycodes to scan codes. Pure functions; no connection needed.
#pragma once

#include <cstdint>

namespace korvel::platform::x11 {

// Virtual-key codes the messages carry that have no name elsewhere in the system.
namespace extra_vk {
constexpr int lwin = 0x5B;
constexpr int rwin = 0x5C;
constexpr int apps = 0x5D;
constexpr int numpad0 = 0x60; // ..0x69 numpad9
constexpr int multiply = 0x6A;
constexpr int add = 0x6B;
constexpr int separator = 0x6C;
constexpr int subtract = 0x6D;
constexpr int decimal = 0x6E;
constexpr int divide = 0x6F;
constexpr int oem_1 = 0xBA; // ;:
constexpr int oem_plus = 0xBB;
constexpr int oem_comma = 0xBC;
constexpr int oem_minus = 0xBD;
constexpr int oem_period = 0xBE;
constexpr int oem_2 = 0xBF; // /?
constexpr int oem_3 = 0xC0; // `~
constexpr int oem_4 = 0xDB; // [{
constexpr int oem_5 = 0xDC; // backslash
constexpr int oem_6 = 0xDD; // ]}
constexpr int oem_7 = 0xDE; // '"
constexpr int oem_102 = 0xE2;
// A key that types characters but has no virtual-key code of its own.
constexpr int packet = 0xE7;
} // namespace extra_vk

struct KeyMapping {
    int vk = 0; // 0: the keysym names no key we know
    bool extended = false;
    // AltGr: delivered as Ctrl + right Alt, the way programs expect it.
    bool alt_gr = false;
};

KeyMapping key_from_keysym(std::uint64_t keysym);
// True for the keysyms of the numeric keypad.
bool is_keypad_keysym(std::uint64_t keysym);
// The character a keysym types, or 0.
char32_t keysym_to_unicode(std::uint64_t keysym);
// The character typed with Ctrl held (letters and @[\]^_ become control codes).
char32_t apply_control(char32_t c);
// The keyboard scan code of an X keycode (evdev numbering), or 0.
int scan_code_from_keycode(unsigned keycode);

} // namespace korvel::platform::x11
