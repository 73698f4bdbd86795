// Message numbers, style bits and other constants of the Korvel windowing system. The numbers
// are those the framework above expects, so they must not change.
#pragma once

#include "platform/types.h"

namespace korvel::platform {

// The first parameter of WM_COMMAND from a control: its id in the low word, the notification code
// in the high word.
constexpr WParam command_wparam(int id, std::uint32_t notify) {
    // Masks each part to 16 bits before combining, so an id or code that is too wide loses its
    // upper bits instead of spilling into the other word. Example: id 0x1234 with notify 5 gives
    // 0x00051234, and id -1 becomes 0xFFFF in the low word.
    return (static_cast<WParam>(notify & 0xFFFF) << 16) | (static_cast<WParam>(id) & 0xFFFF);
}

namespace msg {
// Every number in this namespace is distinct except mouse_first and mouse_last, which share the
// numbers of mouse_move and mouse_wheel.
constexpr Msg null = 0x0000;
constexpr Msg create = 0x0001;
constexpr Msg destroy = 0x0002;
constexpr Msg move = 0x0003;
constexpr Msg size = 0x0005;
constexpr Msg activate = 0x0006;
constexpr Msg set_focus = 0x0007;
constexpr Msg kill_focus = 0x0008;
constexpr Msg enable = 0x000A;
constexpr Msg set_redraw = 0x000B;
constexpr Msg set_text = 0x000C;
constexpr Msg get_text = 0x000D;
constexpr Msg get_text_length = 0x000E;
constexpr Msg paint = 0x000F;
constexpr Msg close = 0x0010;
constexpr Msg query_end_session = 0x0011;
constexpr Msg quit = 0x0012;
constexpr Msg erase_background = 0x0014;
constexpr Msg sys_color_change = 0x0015;
constexpr Msg show_window = 0x0018;
constexpr Msg activate_app = 0x001C;
constexpr Msg set_cursor = 0x0020;
constexpr Msg mouse_activate = 0x0021;
constexpr Msg get_min_max_info = 0x0024;
constexpr Msg icon_erase_background = 0x0027;
constexpr Msg next_dialog_control = 0x0028;
constexpr Msg draw_item = 0x002B;
constexpr Msg measure_item = 0x002C;
constexpr Msg set_font = 0x0030;
constexpr Msg get_font = 0x0031;
constexpr Msg query_drag_icon = 0x0037;
constexpr Msg window_pos_changing = 0x0046;
constexpr Msg window_pos_changed = 0x0047;
constexpr Msg comm_notify = 0x0044;
constexpr Msg notify = 0x004E;
constexpr Msg help = 0x0053;
constexpr Msg context_menu = 0x007B;
constexpr Msg get_icon = 0x007F;
constexpr Msg set_icon = 0x0080;
constexpr Msg nc_create = 0x0081;
constexpr Msg nc_destroy = 0x0082;
constexpr Msg nc_calc_size = 0x0083;
constexpr Msg nc_hit_test = 0x0084;
constexpr Msg nc_paint = 0x0085;
constexpr Msg nc_activate = 0x0086;
constexpr Msg get_dlg_code = 0x0087;
constexpr Msg nc_mouse_move = 0x00A0;
constexpr Msg nc_lbutton_down = 0x00A1;
constexpr Msg nc_lbutton_up = 0x00A2;
constexpr Msg nc_lbutton_dblclk = 0x00A3;
constexpr Msg nc_rbutton_down = 0x00A4;
constexpr Msg nc_rbutton_up = 0x00A5;
constexpr Msg key_down = 0x0100;
constexpr Msg key_up = 0x0101;
// The trailing underscore keeps the name off the C++ keyword char; vk::return_ and vk::delete_ do
// the same.
constexpr Msg char_ = 0x0102;
constexpr Msg sys_key_down = 0x0104;
constexpr Msg sys_key_up = 0x0105;
constexpr Msg sys_char = 0x0106;
constexpr Msg init_dialog = 0x0110;
constexpr Msg command = 0x0111;
constexpr Msg sys_command = 0x0112;
constexpr Msg timer = 0x0113;
constexpr Msg hscroll = 0x0114;
constexpr Msg vscroll = 0x0115;
constexpr Msg init_menu = 0x0116;
constexpr Msg init_menu_popup = 0x0117;
constexpr Msg menu_select = 0x011F;
constexpr Msg menu_char = 0x0120;
constexpr Msg enter_idle = 0x0121;
// Keyboard cues (ui_state): first parameter the action (ui_action) in the low word and the cues
// (ui_state bits) in the high word. change_ui_state asks the top-level window to change them;
// it tells itself and every descendant with update_ui_state; query_ui_state answers the cues
// hidden now.
constexpr Msg change_ui_state = 0x0127;
constexpr Msg update_ui_state = 0x0128;
constexpr Msg query_ui_state = 0x0129;
constexpr Msg ctl_color_msgbox = 0x0132;
constexpr Msg ctl_color_edit = 0x0133;
constexpr Msg ctl_color_listbox = 0x0134;
constexpr Msg ctl_color_btn = 0x0135;
constexpr Msg ctl_color_dlg = 0x0136;
constexpr Msg ctl_color_scrollbar = 0x0137;
constexpr Msg ctl_color_static = 0x0138;
// mouse_first and mouse_last bound the client-area mouse messages inclusively: any m with
// mouse_first <= m <= mouse_last is one of mouse_move through mouse_wheel. The nc_ mouse messages
// (0x00A0 to 0x00A5), parent_notify, mouse_hover and mouse_leave lie outside that range.
constexpr Msg mouse_first = 0x0200;
constexpr Msg mouse_move = 0x0200;
constexpr Msg lbutton_down = 0x0201;
constexpr Msg lbutton_up = 0x0202;
constexpr Msg lbutton_dblclk = 0x0203;
constexpr Msg rbutton_down = 0x0204;
constexpr Msg rbutton_up = 0x0205;
constexpr Msg rbutton_dblclk = 0x0206;
constexpr Msg mbutton_down = 0x0207;
constexpr Msg mbutton_up = 0x0208;
constexpr Msg mbutton_dblclk = 0x0209;
constexpr Msg mouse_wheel = 0x020A;
constexpr Msg mouse_last = 0x020A;
constexpr Msg parent_notify = 0x0210;
constexpr Msg enter_menu_loop = 0x0211;
constexpr Msg exit_menu_loop = 0x0212;
constexpr Msg sizing = 0x0214;
constexpr Msg capture_changed = 0x0215;
constexpr Msg moving = 0x0216;
constexpr Msg drop_files = 0x0233;
constexpr Msg mouse_hover = 0x02A1;
constexpr Msg mouse_leave = 0x02A3;
constexpr Msg cut = 0x0300;
constexpr Msg copy = 0x0301;
constexpr Msg paste = 0x0302;
constexpr Msg clear = 0x0303;
constexpr Msg undo = 0x0304;
constexpr Msg query_new_palette = 0x030F;
constexpr Msg palette_changed = 0x0311;
// The highest number in this namespace; every message defined above it is below 0x0400.
constexpr Msg user = 0x0400;
} // namespace msg

namespace ui_state {
// The cue bits combine by OR: hide_focus | hide_accel is 0x3 and names both cues.
constexpr std::uint32_t hide_focus = 0x1; // focus rectangles are not drawn
constexpr std::uint32_t hide_accel = 0x2; // hot-key underlines are not drawn
} // namespace ui_state
namespace ui_action {
constexpr std::uint32_t set = 1;   // hide the cues
constexpr std::uint32_t clear = 2; // show the cues
} // namespace ui_action
// Puts the action in the low word and the cues in the high word, the layout change_ui_state and
// update_ui_state use. Example: set (1) with hide_focus | hide_accel (3) gives 0x00030001. Unlike
// command_wparam, neither part is masked, so the action has to stay below 0x10000 or it lands in
// the cue word.
constexpr WParam ui_state_wparam(std::uint32_t action, std::uint32_t cues) {
    return static_cast<WParam>(action | (cues << 16));
}

namespace style {
// overlapped is zero, so an overlapped window is one with neither popup nor child set; s &
// overlapped is always zero and cannot serve as a test.
constexpr std::uint32_t overlapped = 0x00000000;
constexpr std::uint32_t popup = 0x80000000;
constexpr std::uint32_t child = 0x40000000;
constexpr std::uint32_t minimize = 0x20000000;
constexpr std::uint32_t visible = 0x10000000;
constexpr std::uint32_t disabled = 0x08000000;
constexpr std::uint32_t clip_siblings = 0x04000000;
constexpr std::uint32_t clip_children = 0x02000000;
constexpr std::uint32_t maximize = 0x01000000;
// caption is two bits, border (0x00800000) and dlg_frame (0x00400000). Checking for a caption
// needs (s & caption) == caption, because s & caption is also nonzero for a bare border.
constexpr std::uint32_t caption = 0x00C00000; // border | dialog frame
constexpr std::uint32_t border = 0x00800000;
constexpr std::uint32_t dlg_frame = 0x00400000;
constexpr std::uint32_t vscroll = 0x00200000;
constexpr std::uint32_t hscroll = 0x00100000;
constexpr std::uint32_t sys_menu = 0x00080000;
constexpr std::uint32_t thick_frame = 0x00040000;
constexpr std::uint32_t group = 0x00020000;
constexpr std::uint32_t tab_stop = 0x00010000;
// minimize_box reuses the bit of group, and maximize_box reuses the bit of tab_stop, so the style
// value alone cannot tell the two meanings of either bit apart.
constexpr std::uint32_t minimize_box = 0x00020000;
constexpr std::uint32_t maximize_box = 0x00010000;
// The OR of caption, sys_menu, thick_frame, minimize_box and maximize_box: 0x00C00000 | 0x00080000
// | 0x00040000 | 0x00020000 | 0x00010000 = 0x00CF0000.
constexpr std::uint32_t overlapped_window = 0x00CF0000;
} // namespace style

namespace ex_style {
constexpr std::uint32_t dlg_modal_frame = 0x00000001;
constexpr std::uint32_t topmost = 0x00000008;
constexpr std::uint32_t accept_files = 0x00000010;
constexpr std::uint32_t transparent = 0x00000020;
constexpr std::uint32_t tool_window = 0x00000080;
constexpr std::uint32_t window_edge = 0x00000100;
constexpr std::uint32_t client_edge = 0x00000200;
constexpr std::uint32_t control_parent = 0x00010000;
constexpr std::uint32_t no_activate = 0x08000000;
} // namespace ex_style

namespace class_style {
constexpr std::uint32_t vredraw = 0x0001;
constexpr std::uint32_t hredraw = 0x0002;
constexpr std::uint32_t dblclks = 0x0008;
constexpr std::uint32_t own_dc = 0x0020;
constexpr std::uint32_t save_bits = 0x0800;
constexpr std::uint32_t global_class = 0x4000;
constexpr std::uint32_t drop_shadow = 0x00020000;
} // namespace class_style

// Indexes of the window words and class words.
namespace window_long {
// These indexes and class_long's are separate sets: -8 is parent here but menu_name there, and
// -12, -16 and -20 also differ. An index has meaning only with the accessor it belongs to.
constexpr int wnd_proc = -4;
constexpr int instance = -6;
constexpr int parent = -8;
constexpr int id = -12;
constexpr int style = -16;
constexpr int ex_style = -20;
constexpr int user_data = -21;
} // namespace window_long

namespace class_long {
constexpr int menu_name = -8;
constexpr int background = -10;
constexpr int cursor = -12;
constexpr int icon = -14;
constexpr int module = -16;
constexpr int wnd_extra = -18;
constexpr int cls_extra = -20;
constexpr int wnd_proc = -24;
constexpr int style = -26;
constexpr int atom = -32;
constexpr int small_icon = -34;
} // namespace class_long

namespace show {
constexpr int hide = 0;
constexpr int normal = 1;
constexpr int minimized = 2;
constexpr int maximized = 3;
constexpr int no_activate = 4;
constexpr int show = 5;
constexpr int minimize = 6;
constexpr int min_no_active = 7;
constexpr int na = 8;
constexpr int restore = 9;
constexpr int show_default = 10;
} // namespace show

namespace size_type {
constexpr int restored = 0;
constexpr int minimized = 1;
constexpr int maximized = 2;
} // namespace size_type

namespace swp {
// The flags combine by OR: no_size | no_move | no_zorder is 0x0007. show_window and hide_window
// are separate bits, so one value can carry both.
constexpr std::uint32_t no_size = 0x0001;
constexpr std::uint32_t no_move = 0x0002;
constexpr std::uint32_t no_zorder = 0x0004;
constexpr std::uint32_t no_redraw = 0x0008;
constexpr std::uint32_t no_activate = 0x0010;
constexpr std::uint32_t frame_changed = 0x0020;
constexpr std::uint32_t show_window = 0x0040;
constexpr std::uint32_t hide_window = 0x0080;
constexpr std::uint32_t no_owner_zorder = 0x0200;
} // namespace swp

// Special window handles for the z-order argument of set_window_pos.
constexpr Handle hwnd_top = 0;
// hwnd_top, just above, shares 0 with the handle message_box takes as no owner, so in the z-order
// argument 0 means the top rather than no window.
constexpr Handle hwnd_bottom = 1;
constexpr Handle hwnd_topmost = 0xFFFFFFFF;   // -1
constexpr Handle hwnd_notopmost = 0xFFFFFFFE; // -2
constexpr Handle hwnd_broadcast = 0xFFFF;

namespace sys_command {
constexpr std::uint32_t size = 0xF000;
constexpr std::uint32_t move = 0xF010;
constexpr std::uint32_t minimize = 0xF020;
constexpr std::uint32_t maximize = 0xF030;
constexpr std::uint32_t next_window = 0xF040;
constexpr std::uint32_t close = 0xF060;
constexpr std::uint32_t key_menu = 0xF100;
constexpr std::uint32_t mouse_menu = 0xF090;
constexpr std::uint32_t restore = 0xF120;
} // namespace sys_command

namespace hit {
// error and transparent are negative, below nowhere (0). Codes 10 through 17 are the edges and
// corners in one run, so 10 <= h && h <= 17 picks any of them. No name here uses 4 or 19.
constexpr int error = -2;
constexpr int transparent = -1;
constexpr int nowhere = 0;
constexpr int client = 1;
constexpr int caption = 2;
constexpr int sys_menu = 3;
constexpr int menu = 5;
constexpr int hscroll = 6;
constexpr int vscroll = 7;
constexpr int min_button = 8;
constexpr int max_button = 9;
constexpr int left = 10;
constexpr int right = 11;
constexpr int top = 12;
constexpr int top_left = 13;
constexpr int top_right = 14;
constexpr int bottom = 15;
constexpr int bottom_left = 16;
constexpr int bottom_right = 17;
constexpr int border = 18;
constexpr int close = 20;
} // namespace hit

// Key flags carried by mouse messages in their first parameter.
namespace mk {
// The flags combine by OR: the left button with Ctrl held gives 0x0009, and with Shift as well it
// gives 0x000D.
constexpr std::uint32_t lbutton = 0x0001;
constexpr std::uint32_t rbutton = 0x0002;
constexpr std::uint32_t shift = 0x0004;
constexpr std::uint32_t control = 0x0008;
constexpr std::uint32_t mbutton = 0x0010;
} // namespace mk

// Virtual-key codes.
namespace vk {
// vk::mbutton is 0x04, the value of mk::shift, and mk::mbutton is 0x10, the value of vk::shift.
// Key codes and mouse key flags are separate sets and must not be mixed.
constexpr int lbutton = 0x01;
constexpr int rbutton = 0x02;
constexpr int cancel = 0x03;
constexpr int mbutton = 0x04;
constexpr int back = 0x08;
constexpr int tab = 0x09;
constexpr int clear = 0x0C;
constexpr int return_ = 0x0D;
constexpr int shift = 0x10;
constexpr int control = 0x11;
constexpr int menu = 0x12; // Alt
constexpr int pause = 0x13;
constexpr int capital = 0x14;
constexpr int escape = 0x1B;
constexpr int space = 0x20;
constexpr int prior = 0x21;
constexpr int next = 0x22;
constexpr int end = 0x23;
constexpr int home = 0x24;
constexpr int left = 0x25;
constexpr int up = 0x26;
constexpr int right = 0x27;
constexpr int down = 0x28;
constexpr int snapshot = 0x2C;
constexpr int insert = 0x2D;
constexpr int delete_ = 0x2E;
// f1 to f12 run without a gap from 0x70, so function key n has code 0x6F + n; for example, f5 is
// 0x74.
constexpr int f1 = 0x70;
constexpr int f2 = 0x71;
constexpr int f3 = 0x72;
constexpr int f4 = 0x73;
constexpr int f5 = 0x74;
constexpr int f6 = 0x75;
constexpr int f7 = 0x76;
constexpr int f8 = 0x77;
constexpr int f9 = 0x78;
constexpr int f10 = 0x79;
constexpr int f11 = 0x7A;
constexpr int f12 = 0x7B;
constexpr int numlock = 0x90;
constexpr int scroll = 0x91;
// The left and right variants come in pairs in the order shift, control, menu, so the generic code
// of any of them is 0x10 + (v - 0xA0) / 2. For example, rmenu 0xA5 gives 0x10 + 2 = 0x12, which is
// menu.
constexpr int lshift = 0xA0;
constexpr int rshift = 0xA1;
constexpr int lcontrol = 0xA2;
constexpr int rcontrol = 0xA3;
constexpr int lmenu = 0xA4;
constexpr int rmenu = 0xA5;
} // namespace vk

// Mouse-tracking requests (track_mouse_event).
namespace tme {
// cancel is the top bit, apart from the request bits, so it can be ORed with hover or leave in one
// value.
constexpr std::uint32_t hover = 0x00000001;
constexpr std::uint32_t leave = 0x00000002;
constexpr std::uint32_t cancel = 0x80000000;
} // namespace tme

// Error codes of the last-error slot.
namespace error {
constexpr std::uint32_t success = 0;
constexpr std::uint32_t invalid_handle = 6;
constexpr std::uint32_t not_enough_memory = 8;
constexpr std::uint32_t invalid_parameter = 87;
constexpr std::uint32_t invalid_window_handle = 1400;
constexpr std::uint32_t invalid_menu_handle = 1401;
constexpr std::uint32_t tlw_with_child = 1406;
constexpr std::uint32_t cannot_find_class = 1407;
constexpr std::uint32_t class_already_exists = 1410;
constexpr std::uint32_t class_does_not_exist = 1411;
constexpr std::uint32_t class_has_windows = 1412;
constexpr std::uint32_t window_creation_refused = 1421;
constexpr std::uint32_t resource_name_not_found = 1814;
constexpr std::uint32_t invalid_accel_handle = 1403;
constexpr std::uint32_t timer_not_found = 1402;
constexpr std::uint32_t handle_limit = 1158;
} // namespace error

} // namespace korvel::platform
