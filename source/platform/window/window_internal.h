// The window manager: window classes, creation, destruction and the tree (window_manager.cpp),
// geometry (window_geometry.cpp), shown, enabled, active, focused, captured, minimised or
// maximised (window_state.cpp), window words, texts, properties, regions and metrics
// (window_data.cpp), the non-client area (nonclient.cpp), the default window procedure
// (default_proc.cpp), dropped files and tab-stop navigation (drops.cpp). The records of windows
// and the calls other rooms make of the window manager are in core/core_internal.h; this header
// holds what the window_*.cpp files share: the sizes of the parts of a window's frame and the
// small helpers they use.
#pragma once

#include "platform/core/core_internal.h"

#include <cctype>
#include <cstdint>
#include <memory>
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

// Defined in window_manager.cpp, used by the geometry and state files too.
TopLevelInfo top_info(const detail::Window& w);
// Gives a top-level window a backing surface of its current size.
void resize_backing(detail::Window& w);
// Keeps a size within the limits the window answered last.
void apply_size_limits(detail::Window& w, int& width, int& height);
// Asks the window for its size limits (the size-limit message) and remembers them.
void query_size_limits(const std::shared_ptr<detail::Window>& w);

} // namespace korvel::platform::window_shared
