// Two plain controls of the windowing system, enough for read-only text and lists:
//
// "EDIT", as a read-only text view: it shows its window text (several lines when the style has
// edit_style::multi_line; "\r\n" or "\n" end a line), wraps words at its width unless it has a
// horizontal scroll bar or edit_style::auto_hscroll, and scrolls with the arrow keys, Page Up /
// Page Down, Home / End, the wheel and its scroll bars. It takes no typing: text comes from the
// set-text message. Colours: it asks its parent with the static control-colour message, as a
// read-only edit does; the answered brush fills it and the text colour set on the device context
// draws the text. edit_msg::set_sel / get_sel keep a selection (not drawn).
//
// "LISTBOX" is described in list_box.h, which this header includes.
//
// Both draw their scroll bars in the scroll-bar areas the window styles style::vscroll and
// style::hscroll reserve: arrow boxes at the ends and a thumb when there is more to see than
// fits; a click on an arrow scrolls a line, on the track a page.
#pragma once

#include "platform/list_box.h"
#include "platform/scroll_bar.h"
#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

namespace edit_style {
constexpr std::uint32_t multi_line = 0x0004;
constexpr std::uint32_t auto_vscroll = 0x0040;
constexpr std::uint32_t auto_hscroll = 0x0080;
constexpr std::uint32_t read_only = 0x0800;
} // namespace edit_style

namespace edit_msg {
constexpr Msg get_sel = 0x00B0;     // answers make_long(start, end)
constexpr Msg set_sel = 0x00B1;     // first: start, last: end (-1: the end of the text)
constexpr Msg line_scroll = 0x00B6; // first: columns (8 pixels each), last: lines
constexpr Msg get_line_count = 0x00BA;
constexpr Msg get_first_visible_line = 0x00CE;
constexpr Msg set_read_only = 0x00CF; // the view is read-only whatever the answer; answers 1
} // namespace edit_msg

// Registers "EDIT", "LISTBOX" and "COMBOBOX" (once per system start; later calls do nothing).
void register_text_controls();

} // namespace korvel::platform
