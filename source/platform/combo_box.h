// "COMBOBOX": a field with a button and a list that drops down under it.
//
// The list is a "LISTBOX" (list_box.h) in a top-level popup window owned by the combo box; it
// holds the rows, and the combo box's row messages go to it. The window's height as created is
// the field and the dropped list together: the combo box keeps the field's height (the font's
// line height + 8) and drops the list at most the rest of that height (at least one row), under
// the field, or above it when the screen ends before the list would.
//
// combo_box_style::drop_down_list: the field shows the selected row's text (the combo box's
// window text is that text). Alt+Down or F4 drops the list down or closes it; while it is closed
// the arrow keys, Page Up / Page Down and Home / End move the selection and characters type ahead
// as in the list. While it is dropped the keys move the list's selection, Enter or a click on a
// row closes it keeping the selection, Escape or a click outside it closes it restoring the
// selection it had when it dropped.
//
// combo_box_style::drop_down: the field is an "EDIT" child (id combo_box_edit_id). Each change
// of its text (its change notification) completes the text to the first row that starts with it,
// compared without regard to case, with the completed part selected, so that typing on replaces
// it; deleting never completes. The combo box's window text is the field's text.
//
// Notifications reach the parent as the command message with combo_box_notify codes: sel_change
// (the selection moved by the user), edit_change, drop_down, close_up, sel_end_ok,
// sel_end_cancel, set_focus and kill_focus.
//
// Drawing: a sunken edge around the field; the button is the right-hand square of a scroll bar's
// width inside it, a raised button face with a down arrow (pushed in while the list is dropped).
// A drop-down list's text sits in the rest: with the focus and the list closed it is filled with
// the highlight colour, the text in the highlight text colour and the focus rectangle around
// it; otherwise the window colour and the window text colour.
#pragma once

#include "platform/edit.h"
#include "platform/types.h"

#include <cstdint>

namespace korvel::platform {

namespace combo_box_style {
constexpr std::uint32_t simple = 0x0001; // drawn as drop_down here
constexpr std::uint32_t drop_down = 0x0002;
constexpr std::uint32_t drop_down_list = 0x0003;
constexpr std::uint32_t owner_draw_fixed = 0x0010;
constexpr std::uint32_t auto_hscroll = 0x0040;
constexpr std::uint32_t sort = 0x0100;
constexpr std::uint32_t has_strings = 0x0200;
constexpr std::uint32_t no_integral_height = 0x0400;
constexpr std::uint32_t disable_no_scroll = 0x0800;
} // namespace combo_box_style

constexpr LResult combo_box_err = -1;
// The control id of the field of an editable combo box.
constexpr int combo_box_edit_id = 1001;

namespace combo_box_msg {
constexpr Msg get_edit_sel = 0x0140; // answers make_long(start, end) of the field's selection
constexpr Msg set_edit_sel = 0x0142; // last: make_long(start, end)
constexpr Msg add_string = 0x0143;
constexpr Msg delete_string = 0x0144;
constexpr Msg get_count = 0x0146;
constexpr Msg get_cur_sel = 0x0147;
constexpr Msg get_lb_text = 0x0148; // first: index, last: buffer of get_lb_text_len + 1
constexpr Msg get_lb_text_len = 0x0149;
constexpr Msg insert_string = 0x014A;
constexpr Msg reset_content = 0x014B;
constexpr Msg find_string = 0x014C;
constexpr Msg select_string = 0x014D;
constexpr Msg set_cur_sel = 0x014E;
constexpr Msg show_drop_down = 0x014F; // first: drop (1) or close (0)
constexpr Msg get_item_data = 0x0150;
constexpr Msg set_item_data = 0x0151;
constexpr Msg get_dropped_control_rect = 0x0152; // last: a Rect in screen coordinates
constexpr Msg set_item_height = 0x0153;
constexpr Msg get_item_height = 0x0154;
constexpr Msg get_dropped_state = 0x0157;
constexpr Msg find_string_exact = 0x0158;
constexpr Msg get_top_index = 0x015B;
constexpr Msg set_top_index = 0x015C;
} // namespace combo_box_msg

namespace combo_box_notify {
constexpr std::uint32_t sel_change = 1;
constexpr std::uint32_t dbl_clk = 2;
constexpr std::uint32_t set_focus = 3;
constexpr std::uint32_t kill_focus = 4;
constexpr std::uint32_t edit_change = 5;
constexpr std::uint32_t edit_update = 6;
constexpr std::uint32_t drop_down = 7;
constexpr std::uint32_t close_up = 8;
constexpr std::uint32_t sel_end_ok = 9;
constexpr std::uint32_t sel_end_cancel = 10;
} // namespace combo_box_notify

// The combo box's popup list and its field (0 when it has none or the window is no combo box).
Handle combo_box_list(Handle combo);
Handle combo_box_edit(Handle combo);

} // namespace korvel::platform
