// Keysyms to virtual-key codes and characters, keycodes to scan codes.
#include "platform/x11/x11_keyboard.h"

#include "platform/messages.h"

// The typographic keysyms (quotes, dashes...) are in the publishing group.
#define XK_PUBLISHING
#include <X11/keysym.h>

namespace korvel::platform::x11 {

namespace {

// One row of named_keys: the keysym, the virtual-key code it gives, and whether the key counts as
// extended. key_from_keysym scans the rows in order and returns the first match, so several
// keysyms may share one code; for example, Alt_L and Meta_L both give vk::menu.
struct KeysymKey {
    std::uint64_t keysym;
    int vk;
    bool extended;
};

// Keys that are not letters or digits. Keypad navigation keys are the non-extended twins of
// the navigation block.
constexpr KeysymKey named_keys[] = {
    {XK_BackSpace, vk::back, false},
    {XK_Tab, vk::tab, false},
    {XK_ISO_Left_Tab, vk::tab, false},
    {XK_Return, vk::return_, false},
    {XK_Escape, vk::escape, false},
    {XK_space, vk::space, false},
    {XK_Pause, vk::pause, false},
    {XK_Break, vk::pause, false},
    {XK_Print, vk::snapshot, true},
    {XK_Sys_Req, vk::snapshot, true},
    {XK_Caps_Lock, vk::capital, false},
    {XK_Num_Lock, vk::numlock, true},
    {XK_Scroll_Lock, vk::scroll, false},
    {XK_Shift_L, vk::shift, false},
    {XK_Shift_R, vk::shift, false},
    {XK_Control_L, vk::control, false},
    {XK_Control_R, vk::control, true},
    {XK_Alt_L, vk::menu, false},
    {XK_Meta_L, vk::menu, false},
    {XK_Alt_R, vk::menu, true},
    {XK_Meta_R, vk::menu, true},
    {XK_Super_L, extra_vk::lwin, true},
    {XK_Super_R, extra_vk::rwin, true},
    {XK_Menu, extra_vk::apps, true},
    {XK_Home, vk::home, true},
    {XK_End, vk::end, true},
    {XK_Prior, vk::prior, true},
    {XK_Next, vk::next, true},
    {XK_Left, vk::left, true},
    {XK_Up, vk::up, true},
    {XK_Right, vk::right, true},
    {XK_Down, vk::down, true},
    {XK_Insert, vk::insert, true},
    {XK_Delete, vk::delete_, true},
    {XK_KP_Home, vk::home, false},
    {XK_KP_End, vk::end, false},
    {XK_KP_Prior, vk::prior, false},
    {XK_KP_Next, vk::next, false},
    {XK_KP_Left, vk::left, false},
    {XK_KP_Up, vk::up, false},
    {XK_KP_Right, vk::right, false},
    {XK_KP_Down, vk::down, false},
    {XK_KP_Insert, vk::insert, false},
    {XK_KP_Delete, vk::delete_, false},
    {XK_KP_Begin, vk::clear, false},
    {XK_KP_Enter, vk::return_, true},
    {XK_KP_Multiply, extra_vk::multiply, false},
    {XK_KP_Add, extra_vk::add, false},
    {XK_KP_Separator, extra_vk::separator, false},
    {XK_KP_Subtract, extra_vk::subtract, false},
    {XK_KP_Decimal, extra_vk::decimal, false},
    {XK_KP_Divide, extra_vk::divide, true},
    {XK_semicolon, extra_vk::oem_1, false},
    {XK_colon, extra_vk::oem_1, false},
    {XK_equal, extra_vk::oem_plus, false},
    {XK_plus, extra_vk::oem_plus, false},
    {XK_comma, extra_vk::oem_comma, false},
    {XK_minus, extra_vk::oem_minus, false},
    {XK_period, extra_vk::oem_period, false},
    {XK_slash, extra_vk::oem_2, false},
    {XK_grave, extra_vk::oem_3, false},
    {XK_bracketleft, extra_vk::oem_4, false},
    {XK_backslash, extra_vk::oem_5, false},
    {XK_bracketright, extra_vk::oem_6, false},
    {XK_apostrophe, extra_vk::oem_7, false},
    {XK_less, extra_vk::oem_102, false},
};

// Keysyms outside Latin-1 whose characters the 8-bit text has (plus a few common ones).
struct KeysymChar {
    std::uint64_t keysym;
    char32_t c;
};
// Searched only by keysym_to_unicode, and only after the Latin-1, direct-Unicode and keypad-digit
// ranges have failed. BackSpace, Tab, Return and Escape give their control characters here, and
// keypad operators give their ASCII characters.
constexpr KeysymChar special_chars[] = {
    {XK_EuroSign, U'\u20AC'},
    {XK_OE, U'\u0152'},
    {XK_oe, U'\u0153'},
    {XK_Ydiaeresis, U'\u0178'},
    {XK_Scaron, U'\u0160'},
    {XK_scaron, U'\u0161'},
    {XK_Zcaron, U'\u017D'},
    {XK_zcaron, U'\u017E'},
    {XK_leftsinglequotemark, U'\u2018'},
    {XK_rightsinglequotemark, U'\u2019'},
    {XK_singlelowquotemark, U'\u201A'},
    {XK_leftdoublequotemark, U'\u201C'},
    {XK_rightdoublequotemark, U'\u201D'},
    {XK_doublelowquotemark, U'\u201E'},
    {XK_endash, U'\u2013'},
    {XK_emdash, U'\u2014'},
    {XK_ellipsis, U'\u2026'},
    {XK_dagger, U'\u2020'},
    {XK_doubledagger, U'\u2021'},
    {XK_permille, U'\u2030'},
    {XK_trademark, U'\u2122'},
    {XK_enfilledcircbullet, U'\u2022'},
    {XK_BackSpace, U'\b'},
    {XK_Tab, U'\t'},
    {XK_ISO_Left_Tab, U'\t'},
    {XK_Return, U'\r'},
    {XK_KP_Enter, U'\r'},
    {XK_Escape, U'\x1B'},
    {XK_KP_Space, U' '},
    {XK_KP_Equal, U'='},
    {XK_KP_Multiply, U'*'},
    {XK_KP_Add, U'+'},
    {XK_KP_Separator, U','},
    {XK_KP_Subtract, U'-'},
    {XK_KP_Decimal, U'.'},
    {XK_KP_Divide, U'/'},
};

} // namespace

// Letters of either case give the upper-case code: XK_b (0x62) minus XK_a is 1, which gives 'B'.
// Digits give '0'..'9'. Keypad digits and F1..F24 add their offset to numpad0 or vk::f1.
// Everything else goes to the table, and a keysym found nowhere returns the default mapping, whose
// vk is 0.
KeyMapping key_from_keysym(std::uint64_t ks) {
    if (ks >= XK_a && ks <= XK_z) return {static_cast<int>('A' + (ks - XK_a)), false, false};
    if (ks >= XK_A && ks <= XK_Z) return {static_cast<int>('A' + (ks - XK_A)), false, false};
    if (ks >= XK_0 && ks <= XK_9) return {static_cast<int>('0' + (ks - XK_0)), false, false};
    if (ks >= XK_KP_0 && ks <= XK_KP_9)
        return {extra_vk::numpad0 + static_cast<int>(ks - XK_KP_0), false, false};
    if (ks >= XK_F1 && ks <= XK_F24) return {vk::f1 + static_cast<int>(ks - XK_F1), false, false};
    // Both AltGr keysyms come back as right Alt (menu, extended) with alt_gr set. Because this
    // check comes before the table, these two keysyms never reach it.
    if (ks == XK_ISO_Level3_Shift || ks == XK_Mode_switch) return {vk::menu, true, true};
    for (const KeysymKey& k : named_keys)
        if (k.keysym == ks) return {k.vk, k.extended, false};
    return {};
}

// One range check over the contiguous keypad block of keysym values, from KP_Space through
// KP_Equal.
bool is_keypad_keysym(std::uint64_t ks) {
    return ks >= XK_KP_Space && ks <= XK_KP_Equal;
}

char32_t keysym_to_unicode(std::uint64_t ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return static_cast<char32_t>(ks);
    // Keysyms 0x01000000 + code point name every Unicode character directly.
    if (ks >= 0x01000100 && ks <= 0x0110FFFF) return static_cast<char32_t>(ks - 0x01000000);
    // Keypad digits type plain ASCII digits: XK_KP_7 minus XK_KP_0 gives 7, which becomes '7'.
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return U'0' + static_cast<char32_t>(ks - XK_KP_0);
    for (const KeysymChar& k : special_chars)
        if (k.keysym == ks) return k.c;
    return 0;
}

// '@'..'_' and 'a'..'z' keep only their low five bits. 'C' (0x43) and 'c' (0x63) both give 0x03,
// '@' gives 0 and '_' gives 0x1F. Any other character comes back unchanged.
char32_t apply_control(char32_t c) {
    if ((c >= U'@' && c <= U'_') || (c >= U'a' && c <= U'z')) return c & 0x1F;
    return c;
}

// X keycodes are evdev codes plus 8, so keycode 38 gives code 30, which is 0x1E. Keycodes below 8
// have no evdev code and give 0.
int scan_code_from_keycode(unsigned keycode) {
    if (keycode < 8) return 0;
    const unsigned code = keycode - 8;
    // Up to F12 the evdev numbering is the keyboard's own; the extended keys sit elsewhere.
    if (code <= 0x58) return static_cast<int>(code);
    // Each extended key listed here maps to the scan code it shares with its non-extended twin:
    // keypad Enter (96) gives 0x1C, the same as the main Enter, and right Ctrl gives left Ctrl's
    // 0x1D. The extended flag that key_from_keysym sets is what tells such pairs apart. Codes not
    // listed give 0.
    switch (code) {
    case 96: // keypad Enter
        return 0x1C;
    case 97: // right Ctrl
        return 0x1D;
    case 98: // keypad /
        return 0x35;
    case 99: // Print
        return 0x37;
    case 100: // right Alt
        return 0x38;
    case 102: // Home
        return 0x47;
    case 103: // Up
        return 0x48;
    case 104: // Page Up
        return 0x49;
    case 105: // Left
        return 0x4B;
    case 106: // Right
        return 0x4D;
    case 107: // End
        return 0x4F;
    case 108: // Down
        return 0x50;
    case 109: // Page Down
        return 0x51;
    case 110: // Insert
        return 0x52;
    case 111: // Delete
        return 0x53;
    case 119: // Pause
        return 0x45;
    case 125: // left Super
        return 0x5B;
    case 126: // right Super
        return 0x5C;
    case 127: // Menu
        return 0x5D;
    default:
        return 0;
    }
}

} // namespace korvel::platform::x11
