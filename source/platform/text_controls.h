// Plain controls of the windowing system:
//
// "EDIT", the edit field, is described in edit.h (register_text_controls registers it too).
//
// "LISTBOX": a list of texts with one selected row, each row with a value of the program's
// (item data). Up / Down / Page Up / Page Down / Home / End and clicks move the selection; with
// list_box_style::notify the parent gets the command message with list_box_notify::sel_change
// (selection moved by the user) and dbl_clk. Letters are left to the dialog (they reach the
// controls' mnemonics) unless the list has list_box_style::type_ahead: then a letter selects the
// next row that starts with it. Colours: the list control-colour message (default: the window
// colours); the selection is drawn in the highlight colours. With list_box_style::owner_draw_fixed
// the parent draws each row: it gets the draw-item message (DrawItemInfo of menu.h, control type
// owner_draw_list_box) for every visible row.
//
// Both draw their scroll bars in the scroll-bar areas the window styles style::vscroll and
// style::hscroll reserve: arrow boxes at the ends and a thumb when there is more to see than
// fits; a click on an arrow scrolls a line, on the track a page.
#pragma once

#include "platform/edit.h"
#include "platform/scroll_bar.h"
#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

namespace list_box_style {
constexpr std::uint32_t notify = 0x0001;
constexpr std::uint32_t owner_draw_fixed = 0x0010;
constexpr std::uint32_t type_ahead = 0x0400;
} // namespace list_box_style

// The control type of the draw-item message of an owner-drawn list.
constexpr std::uint32_t owner_draw_list_box = 2;

namespace list_box_msg {
constexpr Msg add_string = 0x0180;    // last: address of a zero-terminated text; answers the index
constexpr Msg delete_string = 0x0182; // first: index; answers the count left, -1 when out of range
constexpr Msg reset_content = 0x0184;
constexpr Msg set_cur_sel = 0x0186; // first: index (-1: none); answers -1 when out of range
constexpr Msg get_cur_sel = 0x0188; // answers the index, -1 when none
constexpr Msg get_text_len = 0x018A;
constexpr Msg get_count = 0x018B;
constexpr Msg get_top_index = 0x018E;
constexpr Msg set_top_index = 0x0197;
constexpr Msg get_item_data = 0x0199;   // first: index; answers the row's value, -1 out of range
constexpr Msg set_item_data = 0x019A;   // first: index, last: the value; answers -1 out of range
constexpr Msg get_item_height = 0x01A1; // answers the height of a row in pixels
} // namespace list_box_msg

namespace list_box_notify {
constexpr std::uint32_t sel_change = 1;
constexpr std::uint32_t dbl_clk = 2;
} // namespace list_box_notify

// Registers "EDIT" and "LISTBOX" (once per system start; later calls do nothing).
void register_text_controls();

// The text of a list row, std::nullopt when the window is not a list or the row does not exist.
std::optional<std::string> list_box_text(Handle list, int index);
// The selected row, std::nullopt when there is none (or the window is not a list).
std::optional<int> list_box_selection(Handle list);

} // namespace korvel::platform
