// The tooltip window class (system_class::tooltip): create a window of that class with the
// window it serves as owner, add the tool, activate it. It shows its text after the pointer has
// rested over the tool window for a moment, near the pointer and on the screen, and hides when
// the pointer leaves or a button is pressed.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>

namespace korvel::platform {

namespace tooltip_msg {
constexpr Msg activate = 0x0401;           // first parameter: non-zero activates
constexpr Msg add_tool = 0x0404;           // last parameter: address of a ToolDesc
constexpr Msg set_tip_bk_color = 0x0413;   // first parameter: colour
constexpr Msg set_tip_text_color = 0x0414; // first parameter: colour
constexpr Msg set_max_tip_width = 0x0418;  // last parameter: width; answers the previous one
constexpr Msg set_title = 0x0420;          // first: icon number; last: address of the title text
} // namespace tooltip_msg

namespace tooltip_style {
constexpr std::uint32_t always_tip = 0x01;
constexpr std::uint32_t no_prefix = 0x02;
constexpr std::uint32_t balloon = 0x40;
} // namespace tooltip_style

struct ToolDesc {
    std::uint32_t flags = 0;
    Handle window = 0; // the window whose client area is the tool
    std::uint64_t id = 0;
    std::string text;
};

// What a tooltip shows, for tests and diagnostics.
struct TooltipInfo {
    Handle tool = 0;
    std::string text;
    std::string title;
    int icon = 0;
    ColorRef text_color = 0;
    ColorRef bk_color = 0;
    int max_width = -1;
    bool active = false;
    bool visible = false;
};
std::optional<TooltipInfo> tooltip_info(Handle tooltip);

} // namespace korvel::platform
