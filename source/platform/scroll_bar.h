// Scroll bars: the "ScrollBar" control class and the bars that windows with style::vscroll or
// style::hscroll carry in their non-client area, beside the client rectangle.
//
// Every bar keeps a range (minimum, maximum), a page (0: none) and a position, always kept
// within the range: the position lies between the minimum and maximum - page + 1 (the maximum
// itself when the page is 0 or 1); a page never exceeds the number of positions; a maximum
// below the minimum becomes the minimum. A bar with at most one page of positions has nothing
// to scroll and is shown disabled.
//
// A bar does not move itself: a press on an arrow or a page area, a key or the wheel sends the
// scroll message (msg::vscroll / msg::hscroll, the request in the low word of the first
// parameter) and the program answers by setting the position. A control reports to its parent
// with its own handle in the last parameter; a window's own bar reports to the window with 0.
// Holding the button repeats the request by a timer (first after repeat_delay_ms, then every
// repeat_interval_ms) while the pointer stays on the part; dragging the thumb sends
// scroll_request::thumb_track with the position under the pointer (see scroll_wparam), the
// release scroll_request::thumb_position, and every action ends with scroll_request::end_scroll.
// The control takes the focus when clicked and answers the arrow keys (up and left one line
// back, down and right one forward), Page Up / Page Down and Home / End; a vertical control and
// a window with a vertical bar turn each wheel notch into wheel_lines line requests.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>

namespace korvel::platform {

// Which bar of a window a call is about.
namespace scroll_bar_kind {
constexpr int horizontal = 0; // the window's own horizontal bar
constexpr int vertical = 1;   // the window's own vertical bar
constexpr int control = 2;    // the window is a "ScrollBar" control
} // namespace scroll_bar_kind

namespace scroll_bar_style {
constexpr std::uint32_t vertical = 0x0001; // without it the control lies horizontally
} // namespace scroll_bar_style

// Scroll-bar requests (the first parameter's low word of the scroll messages).
namespace scroll_request {
constexpr int line_up = 0;
constexpr int line_down = 1;
constexpr int page_up = 2;
constexpr int page_down = 3;
constexpr int thumb_position = 4;
constexpr int thumb_track = 5;
constexpr int top = 6;
constexpr int bottom = 7;
constexpr int end_scroll = 8;
} // namespace scroll_request

// The first parameter of a scroll message: the request in the low word and the thumb's whole
// 32-bit position, with its sign, in the bits above it (16 to 47). The high word alone holds only
// the position's low 16 bits; read the position with scroll_thumb_pos.
constexpr WParam scroll_wparam(int request, int pos) {
    return (static_cast<WParam>(static_cast<std::uint32_t>(pos)) << 16) |
           static_cast<std::uint16_t>(request);
}
constexpr int scroll_thumb_pos(WParam wp) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wp >> 16));
}

// What a ScrollInfo sets or reads.
namespace scroll_info_mask {
constexpr std::uint32_t range = 0x0001;
constexpr std::uint32_t page = 0x0002;
constexpr std::uint32_t pos = 0x0004;
constexpr std::uint32_t disable_no_scroll = 0x0008; // accepted; a bar is never hidden here
constexpr std::uint32_t track_pos = 0x0010;         // read only: the thumb while dragged
constexpr std::uint32_t all = range | page | pos | track_pos;
} // namespace scroll_info_mask

struct ScrollInfo {
    std::uint32_t mask = 0;
    int min = 0;
    int max = 0;
    std::uint32_t page = 0;
    int pos = 0;
    int track_pos = 0;
};

struct ScrollRange {
    int min = 0;
    int max = 0;
    bool operator==(const ScrollRange&) const = default;
};

// The control's messages (the calls below on scroll_bar_kind::control do the same).
namespace scroll_bar_msg {
constexpr Msg set_pos = 0x00E0; // first: position, last: redraw; answers the previous position
constexpr Msg get_pos = 0x00E1;
constexpr Msg set_range = 0x00E2;        // first: minimum, last: maximum; no redraw
constexpr Msg get_range = 0x00E3;        // first, last: addresses of two ints (may be 0)
constexpr Msg set_range_redraw = 0x00E6; // as set_range, then redraws
constexpr Msg set_scroll_info = 0x00E9;  // first: redraw, last: address of a ScrollInfo
constexpr Msg get_scroll_info = 0x00EA;  // last: address of a ScrollInfo; answers 1 / 0
} // namespace scroll_bar_msg

constexpr std::uint32_t repeat_delay_ms = 350;
constexpr std::uint32_t repeat_interval_ms = 50;
constexpr int wheel_lines = 3;

// Sets what the mask names, then keeps the bar's values within their limits (see above) and,
// with `redraw`, shows the bar anew. Answers the position afterwards; 0 for a bad window or bar.
int set_scroll_info(Handle window, int bar, const ScrollInfo& info, bool redraw);
// Fills the fields the mask names; false for a bad window or bar.
bool get_scroll_info(Handle window, int bar, ScrollInfo* info);
// Answers the previous position (0 for a bad window or bar); the new one is kept in range.
int set_scroll_pos(Handle window, int bar, int pos, bool redraw);
int get_scroll_pos(Handle window, int bar);
bool set_scroll_range(Handle window, int bar, int min, int max, bool redraw);
std::optional<ScrollRange> get_scroll_range(Handle window, int bar);

// Registers the "ScrollBar" class (done when the system starts).
void register_scroll_bar_class();

} // namespace korvel::platform
