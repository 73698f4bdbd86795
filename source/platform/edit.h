// The edit field, "EDIT": one line or several lines of UTF-8 text that the user types, selects,
// cuts, copies and pastes, with undo and redo.
//
// Positions in its messages are byte offsets of the UTF-8 text; a position inside a character
// means the start of that character. The character message carries one Unicode code point.
//
// Keys: arrows, Home / End (Ctrl: the whole text), Ctrl+Left / Ctrl+Right by words, Page Up /
// Page Down (several lines), Shift with any of them extends the selection; Ctrl+A selects all;
// Ins switches between inserting and overwriting; Backspace and Del delete; Ctrl+C / Ctrl+Ins
// copy, Ctrl+X / Shift+Del cut, Ctrl+V / Shift+Ins paste, Ctrl+Z undoes, Ctrl+Y redoes (typed runs
// undo as one step). The mouse places the caret, drags a selection (holding the capture and
// scrolling the text), extends it with Shift, selects a word with a double click and a line with
// a triple click. A read-only field keeps its text but selects and copies; its plain navigation
// keys scroll the view.
//
// A single line scrolls sideways to keep the caret in sight. Several lines (edit_style::
// multi_line) wrap at words when the field has neither edit_style::auto_hscroll nor a horizontal
// scroll bar, and scroll with their bars, the wheel and the keys. Enter types a line break in a
// multi-line field (in a dialog only with edit_style::want_return, which the dialog manager
// honours through the dialog code); Tab types a tab with edit_style::want_tab (and in a multi-
// line field outside a dialog).
//
// Notifications reach the parent as the command message with edit_notify codes. Colours: an
// editable field asks its parent with the edit control-colour message (default: the window
// colours), a read-only or disabled one with the static control-colour message (default: the
// button face); the selection is drawn in the highlight colours while the field has the focus.
// The caret (caret.h) is made when the field gets the focus and destroyed when it loses it.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace korvel::platform {

namespace edit_style {
constexpr std::uint32_t left = 0x0000;
constexpr std::uint32_t center = 0x0001;
constexpr std::uint32_t right = 0x0002;
constexpr std::uint32_t multi_line = 0x0004;
constexpr std::uint32_t password = 0x0020; // shows a bullet (U+2022) for each character
constexpr std::uint32_t auto_vscroll = 0x0040;
constexpr std::uint32_t auto_hscroll = 0x0080;
constexpr std::uint32_t no_hide_sel = 0x0100; // the selection shows without the focus too
constexpr std::uint32_t want_tab = 0x0200;
constexpr std::uint32_t read_only = 0x0800;
constexpr std::uint32_t want_return = 0x1000;
} // namespace edit_style

namespace edit_msg {
constexpr Msg get_sel = 0x00B0; // answers make_long(start, end); first / last: addresses of two
                                // std::uint32_t that get them (may be 0)
constexpr Msg set_sel = 0x00B1; // first: anchor, last: caret (-1: the end of the text); first -1
                                // removes the selection
constexpr Msg scroll = 0x00B5;  // first: a scroll request (lines and pages)
constexpr Msg line_scroll = 0x00B6;  // first: columns (8 pixels each), last: lines
constexpr Msg scroll_caret = 0x00B7; // brings the caret into sight
constexpr Msg get_modify = 0x00B8;
constexpr Msg set_modify = 0x00B9;
constexpr Msg get_line_count = 0x00BA;
constexpr Msg line_index = 0x00BB;  // first: line (-1: the caret's); answers its start, -1
constexpr Msg line_length = 0x00C1; // first: a position; answers the length of its line in bytes
constexpr Msg replace_sel = 0x00C2; // first: can undo, last: a zero-terminated UTF-8 text
constexpr Msg get_line = 0x00C4;    // first: line, last: buffer whose first 2 bytes hold its size
constexpr Msg limit_text = 0x00C5;  // first: the limit in bytes (0: none)
constexpr Msg can_undo = 0x00C6;
constexpr Msg undo = 0x00C7;
constexpr Msg line_from_char = 0x00C9;    // first: a position (-1: the caret's)
constexpr Msg set_password_char = 0x00CC; // first: the code point (0: show the text)
constexpr Msg empty_undo_buffer = 0x00CD;
constexpr Msg get_first_visible_line = 0x00CE;
constexpr Msg set_read_only = 0x00CF; // first: read-only or not; answers 1
constexpr Msg get_password_char = 0x00D2;
constexpr Msg get_limit_text = 0x00D5;
constexpr Msg pos_from_char = 0x00D6; // first: position; answers make_long(x, y), client pixels
constexpr Msg char_from_pos = 0x00D7; // last: make_long(x, y); answers make_long(pos, line)
constexpr Msg redo = 0x0454;
} // namespace edit_msg

namespace edit_notify {
constexpr std::uint32_t set_focus = 0x0100;
constexpr std::uint32_t kill_focus = 0x0200;
constexpr std::uint32_t change = 0x0300;   // after the text changed and was shown
constexpr std::uint32_t update = 0x0400;   // after the text changed, before it is shown
constexpr std::uint32_t max_text = 0x0501; // typing or pasting stopped at the limit
constexpr std::uint32_t hscroll = 0x0601;
constexpr std::uint32_t vscroll = 0x0602;
} // namespace edit_notify

// Registers "EDIT" (once per system start; later calls do nothing).
void register_edit_class();

} // namespace korvel::platform
