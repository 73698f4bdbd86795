// "LISTBOX": a list of texts, each row with a value of the program's (item data).
//
// Rows live in one vector; a list of any length draws only the rows in sight, and a sorted list
// (list_box_style::sort) finds the place of a new row by binary search, comparing texts without
// regard to case. add_string places a row where the sort puts it (at the end when unsorted);
// insert_string places it at the given index whatever the style.
//
// Selection. Without list_box_style::multiple_sel or extended_sel one row at most is selected;
// clicks and Up / Down / Page Up / Page Down / Home / End move it. With multiple_sel every click
// (and Space) turns the row under it on or off. With extended_sel a click selects that row alone,
// Ctrl+click turns one row on or off, Shift+click selects the rows from the anchor to the click,
// and the arrow keys move the caret with the selection (with Shift they extend it from the
// anchor; with Ctrl they move the caret alone and Ctrl+Space turns its row on or off). The caret
// is the row with the focus rectangle; the anchor is where the next Shift-selection starts.
//
// Letters are left to the dialog (they reach the controls' mnemonics) unless the list has
// list_box_style::type_ahead: then characters typed within type_ahead_ms of each other build a
// prefix, and the selection moves to the first row from the caret on whose text starts with it,
// compared without regard to case for every script's letters (the character message carries one
// code point). Typing the same letter again steps through the rows starting with it.
//
// With list_box_style::notify the parent gets the command message with list_box_notify codes:
// sel_change when the user moved the selection, dbl_clk, sel_cancel when the user pressed Escape,
// set_focus and kill_focus.
//
// Colours: the list control-colour message (default: the window colours); the selection is drawn
// in the highlight colours. With list_box_style::owner_draw_fixed the parent draws each row: it
// gets the draw-item message (DrawItemInfo of menu.h, control type owner_draw_list_box) for every
// visible row, all of the height set_item_height gave (default: the font's line height + 2).
//
// Scroll bars: the window's own (style::vscroll, style::hscroll); the horizontal one covers the
// widest row or set_horizontal_extent's width, whichever is larger.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform {

namespace list_box_style {
constexpr std::uint32_t notify = 0x0001;
constexpr std::uint32_t sort = 0x0002;
constexpr std::uint32_t multiple_sel = 0x0008;
constexpr std::uint32_t owner_draw_fixed = 0x0010;
constexpr std::uint32_t has_strings = 0x0040; // rows always keep their texts here
constexpr std::uint32_t no_integral_height = 0x0100;
constexpr std::uint32_t type_ahead = 0x0400;
constexpr std::uint32_t extended_sel = 0x0800;
constexpr std::uint32_t disable_no_scroll = 0x1000;
constexpr std::uint32_t no_sel = 0x4000;
} // namespace list_box_style

// The control type of the draw-item message of an owner-drawn list.
constexpr std::uint32_t owner_draw_list_box = 2;

// Characters typed closer together than this extend the type-ahead prefix.
constexpr std::uint64_t type_ahead_ms = 1000;

// Answers of the list's messages.
constexpr LResult list_box_err = -1;

namespace list_box_msg {
constexpr Msg add_string = 0x0180;    // last: a zero-terminated text; answers the index
constexpr Msg insert_string = 0x0181; // first: index (-1: the end), last: text; answers the index
constexpr Msg delete_string = 0x0182; // first: index; answers the count left, -1 when out of range
constexpr Msg sel_item_range_ex = 0x0183; // first: from, last: to (to < from: deselect the range)
constexpr Msg reset_content = 0x0184;
constexpr Msg set_sel = 0x0185;      // first: select (1) or not (0), last: index (-1: all)
constexpr Msg set_cur_sel = 0x0186;  // first: index (-1: none); answers -1 when out of range
constexpr Msg get_sel = 0x0187;      // first: index; answers 1 / 0, -1 when out of range
constexpr Msg get_cur_sel = 0x0188;  // answers the index, -1 when none (multiple: the caret)
constexpr Msg get_text = 0x0189;     // first: index, last: a buffer of get_text_len + 1 bytes
constexpr Msg get_text_len = 0x018A; // in bytes
constexpr Msg get_count = 0x018B;
constexpr Msg select_string = 0x018C; // first: start (-1: the top), last: prefix; answers index
constexpr Msg get_top_index = 0x018E;
constexpr Msg find_string = 0x018F;   // first: start (-1: the top), last: prefix; answers index
constexpr Msg get_sel_count = 0x0190; // -1 for a list of one selection
constexpr Msg get_sel_items = 0x0191; // first: room, last: int buffer; answers the count given
constexpr Msg get_horizontal_extent = 0x0193;
constexpr Msg set_horizontal_extent = 0x0194; // first: pixels
constexpr Msg set_top_index = 0x0197;
constexpr Msg get_item_rect = 0x0198;  // first: index, last: a Rect; answers 1, -1 out of range
constexpr Msg get_item_data = 0x0199;  // first: index; answers the row's value, -1 out of range
constexpr Msg set_item_data = 0x019A;  // first: index, last: the value; answers -1 out of range
constexpr Msg sel_item_range = 0x019B; // first: select or not, last: make_long(first, last)
constexpr Msg set_anchor_index = 0x019C;
constexpr Msg get_anchor_index = 0x019D;
constexpr Msg set_caret_index = 0x019E; // first: index
constexpr Msg get_caret_index = 0x019F;
constexpr Msg set_item_height = 0x01A0;   // last: pixels (1..255)
constexpr Msg get_item_height = 0x01A1;   // answers the height of a row in pixels
constexpr Msg find_string_exact = 0x01A2; // as find_string, the whole text
constexpr Msg item_from_point = 0x01A9;   // last: client point; make_long(index, 1 when outside)
} // namespace list_box_msg

namespace list_box_notify {
constexpr std::uint32_t sel_change = 1;
constexpr std::uint32_t dbl_clk = 2;
constexpr std::uint32_t sel_cancel = 3;
constexpr std::uint32_t set_focus = 4;
constexpr std::uint32_t kill_focus = 5;
} // namespace list_box_notify

// The text of a list row, std::nullopt when the window is not a list or the row does not exist.
std::optional<std::string> list_box_text(Handle list, int index);
// The selected row (a list of several: the caret's row when it is selected), std::nullopt when
// there is none (or the window is not a list).
std::optional<int> list_box_selection(Handle list);
// The selected rows in order (empty when none or not a list).
std::vector<int> list_box_selections(Handle list);

} // namespace korvel::platform
