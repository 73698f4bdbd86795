// Keysyms a test types that the X server's keyboard lacks (accented letters, dead keys, other
// scripts), put on keycodes nobody uses, as a user's keyboard layout would have them.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <vector>

namespace korvel_test {

// Maps each of `syms` the server has on no key yet onto a free keycode (from the top down).
inline void map_spare_keys(Display* x, const std::vector<KeySym>& syms) {
    std::vector<KeySym> missing;
    for (KeySym s : syms)
        if (XKeysymToKeycode(x, s) == 0) missing.push_back(s);
    if (missing.empty()) return;
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(x, &min_code, &max_code);
    int per = 0;
    KeySym* map =
        XGetKeyboardMapping(x, static_cast<::KeyCode>(min_code), max_code - min_code + 1, &per);
    ASSERT_NE(map, nullptr);
    std::size_t next = 0;
    for (int code = max_code; code >= min_code && next < missing.size(); --code) {
        bool unused = true;
        for (int i = 0; i < per; ++i)
            unused = unused && map[(code - min_code) * per + i] == NoSymbol;
        if (!unused) continue;
        KeySym sym = missing[next++];
        XChangeKeyboardMapping(x, code, 1, &sym, 1);
    }
    XFree(map);
    ASSERT_EQ(next, missing.size());
    XSync(x, False);
}

} // namespace korvel_test
