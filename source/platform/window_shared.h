// What the window manager's files (window_manager.cpp, window_data.cpp) share: the sizes of the
// parts of a window's frame and the small helpers both use.
#pragma once

#include "platform/wm_internal.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::platform::window_shared {

constexpr int frame_thick = 4;
constexpr int frame_dialog = 3;
constexpr int caption_height = 18;
constexpr int menu_height = 19;
constexpr int scroll_size = 16;
constexpr int client_edge = 2;

inline void set_error(std::uint32_t code) {
    if (detail::System* s = detail::sys_if_running()) s->last_error = code;
}

// Class and property names compare without regard to case.
inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace korvel::platform::window_shared
