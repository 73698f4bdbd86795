// Menus of the Korvel windowing system: menu bars, popup menus and their entries, the modal
// tracking of a popup, the menu bar of top-level windows and each window's system menu.
//
// A menu is named by a handle from the common handle space (values from 0x10000), so a menu
// handle never equals a 16-bit command id. An entry that opens a submenu carries the submenu's
// handle as its id. Entries are addressed by command id (searched depth-first through the
// submenus) or, with menu_flag::by_position, by their 0-based position.
//
// While a menu is tracked its owner window receives, in this order: the init-popup message for
// each popup as it opens, a measure-item message for every owner-drawn entry, a draw-item
// message for every owner-drawn entry it paints (the device context reset to the menu font and
// colours first), a menu-select message whenever the selection changes, menu-char for a typed
// character no plain entry claims, and, when the menu closes, a menu-select with flags 0xFFFF and
// no menu. A chosen entry then posts the command message (the system-command message for a
// system menu). Other windows' paints and timers keep flowing while the loop runs.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// Entry flags, as the append/insert/modify calls take them and the state query reports them.
namespace menu_flag {
constexpr std::uint32_t string = 0x0000;
constexpr std::uint32_t by_command = 0x0000;
constexpr std::uint32_t enabled = 0x0000;
constexpr std::uint32_t unchecked = 0x0000;
constexpr std::uint32_t grayed = 0x0001;
constexpr std::uint32_t disabled = 0x0002;
constexpr std::uint32_t bitmap = 0x0004;
constexpr std::uint32_t checked = 0x0008;
constexpr std::uint32_t popup = 0x0010;
constexpr std::uint32_t bar_break = 0x0020;
constexpr std::uint32_t menu_break = 0x0040;
constexpr std::uint32_t highlight = 0x0080;
constexpr std::uint32_t owner_draw = 0x0100;
constexpr std::uint32_t by_position = 0x0400;
constexpr std::uint32_t separator = 0x0800;
constexpr std::uint32_t sys_menu = 0x2000;
constexpr std::uint32_t help = 0x4000; // right-justified on a menu bar
constexpr std::uint32_t mouse_select = 0x8000;
// The flags that describe what an entry is, and those that describe its state.
constexpr std::uint32_t type_mask =
    bitmap | popup | bar_break | menu_break | owner_draw | separator | help;
constexpr std::uint32_t state_mask = grayed | disabled | checked | highlight;
} // namespace menu_flag

// Flags of track_popup_menu.
namespace track_flag {
constexpr std::uint32_t left_align = 0x0000;
constexpr std::uint32_t top_align = 0x0000;
constexpr std::uint32_t right_button = 0x0002; // the right button chooses entries too
constexpr std::uint32_t center_align = 0x0004;
constexpr std::uint32_t right_align = 0x0008;
constexpr std::uint32_t vcenter_align = 0x0010;
constexpr std::uint32_t bottom_align = 0x0020;
constexpr std::uint32_t no_notify = 0x0080;      // no menu messages to the owner
constexpr std::uint32_t return_command = 0x0100; // answer the chosen id instead of posting it
} // namespace track_flag

// What the owner answers to the menu-char message, in the high word.
namespace menu_char_answer {
constexpr int ignore = 0;  // beep; the menu stays as it is
constexpr int close = 1;   // close the menu without a command
constexpr int execute = 2; // choose the entry at the position in the low word
constexpr int select = 3;  // select the entry at the position in the low word
} // namespace menu_char_answer

// The private message posted to the owner when F1 is pressed while a menu is open.
constexpr Msg help_in_menu_message = 0x080D;

// ---- owner-drawn entries -------------------------------------------------------------------
namespace owner_draw {
constexpr std::uint32_t control_menu = 1;
constexpr std::uint32_t action_draw_entire = 1;
constexpr std::uint32_t action_select = 2;
constexpr std::uint32_t action_focus = 4;
constexpr std::uint32_t state_selected = 0x0001;
constexpr std::uint32_t state_grayed = 0x0002;
constexpr std::uint32_t state_disabled = 0x0004;
constexpr std::uint32_t state_checked = 0x0008;
constexpr std::uint32_t state_focus = 0x0010;
} // namespace owner_draw

// Travels by address in the last parameter of the measure-item message; the owner writes
// item_width and item_height.
struct MeasureItemInfo {
    std::uint32_t control_type = 0; // owner_draw::control_menu for menu entries
    std::uint32_t control_id = 0;   // 0 for menus
    std::uint32_t item_id = 0;      // the entry's id
    std::uint32_t item_width = 0;
    std::uint32_t item_height = 0;
    std::uint64_t item_data = 0; // the entry's item data
};

// Travels by address in the last parameter of the draw-item message.
struct DrawItemInfo {
    std::uint32_t control_type = 0; // owner_draw::control_menu for menu entries
    std::uint32_t control_id = 0;   // 0 for menus
    std::uint32_t item_id = 0;      // the entry's id
    std::uint32_t item_action = 0;  // owner_draw::action_*
    std::uint32_t item_state = 0;   // owner_draw::state_*
    Handle item_window = 0;         // for menu entries: the menu that holds the entry
    Handle dc = 0;
    Rect item_rect; // where to draw, in the DC's coordinates
    std::uint64_t item_data = 0;
};

// ---- menus and entries ---------------------------------------------------------------------
Handle create_menu();       // an empty menu bar
Handle create_popup_menu(); // an empty popup menu
// Destroys the menu and every submenu its entries open.
bool destroy_menu(Handle menu);
bool is_menu(Handle handle);

// Adds an entry. With menu_flag::popup, `id_or_submenu` is the submenu's handle (which must be a
// menu that does not contain this one); otherwise it is the command id. `text` is used by text
// entries, `bitmap` by entries with menu_flag::bitmap; a separator ignores both.
bool append_menu(Handle menu, std::uint32_t flags, std::uint64_t id_or_submenu,
                 std::string_view text = {}, Handle bitmap = 0);
// Inserts before the entry named by `item` (command id, or position with by_position); a
// position past the end appends.
bool insert_menu(Handle menu, std::uint32_t item, std::uint32_t flags, std::uint64_t id_or_submenu,
                 std::string_view text = {}, Handle bitmap = 0);
// Replaces the entry named by `item`.
bool modify_menu(Handle menu, std::uint32_t item, std::uint32_t flags, std::uint64_t id_or_submenu,
                 std::string_view text = {}, Handle bitmap = 0);
// Takes the entry out; a submenu it opened stays alive (remove) or is destroyed (delete).
bool remove_menu(Handle menu, std::uint32_t item, std::uint32_t flags);
bool delete_menu(Handle menu, std::uint32_t item, std::uint32_t flags);

// Each answers the entry's previous state bits (grayed|disabled, or checked), nothing when the
// entry does not exist.
std::optional<std::uint32_t> enable_menu_item(Handle menu, std::uint32_t item, std::uint32_t flags);
std::optional<std::uint32_t> check_menu_item(Handle menu, std::uint32_t item, std::uint32_t flags);
// Highlights (menu_flag::highlight in flags) or unhighlights an entry of a window's menu bar.
bool hilite_menu_item(Handle window, Handle menu, std::uint32_t item, std::uint32_t flags);
// State and type flags of an entry; for a submenu opener the high byte holds the submenu's
// entry count.
std::optional<std::uint32_t> menu_state(Handle menu, std::uint32_t item, std::uint32_t flags);
std::optional<std::string> menu_string(Handle menu, std::uint32_t item, std::uint32_t flags);
std::optional<int> menu_item_count(Handle menu);
// The command id at a position; nothing for a submenu opener or a bad position.
std::optional<std::uint32_t> menu_item_id(Handle menu, int position);
// The submenu opened from a position, or 0.
Handle sub_menu(Handle menu, int position);

// Everything about one entry.
struct MenuItemInfo {
    std::uint32_t type = 0;  // menu_flag type bits
    std::uint32_t state = 0; // menu_flag state bits
    std::uint32_t id = 0;    // a submenu opener's id is its submenu's handle
    Handle submenu = 0;
    Handle bitmap = 0;
    std::uint64_t item_data = 0;
    std::string text;
};
// Which fields set_menu_item_info changes.
namespace item_field {
constexpr std::uint32_t state = 0x01;
constexpr std::uint32_t id = 0x02;
constexpr std::uint32_t submenu = 0x04;
constexpr std::uint32_t type = 0x10;
constexpr std::uint32_t data = 0x20;
constexpr std::uint32_t text = 0x40;
constexpr std::uint32_t bitmap = 0x80;
constexpr std::uint32_t all = 0xF7;
} // namespace item_field
enum class ItemBy { Command, Position };
std::optional<MenuItemInfo> menu_item_info(Handle menu, std::uint32_t item, ItemBy by);
bool set_menu_item_info(Handle menu, std::uint32_t item, ItemBy by, const MenuItemInfo& info,
                        std::uint32_t fields);

// ---- windows -------------------------------------------------------------------------------
// Attaches a menu bar to a top-level window (0 takes it away); the client area shrinks or grows
// by the bar's height. The window destroys its menu bar when it is destroyed.
bool set_menu(Handle window, Handle menu);
Handle window_menu(Handle window);
// Repaints the window's menu bar after its entries changed.
bool draw_menu_bar(Handle window);

// The window's own copy of the system menu (restore, move, size, minimise, maximise, close),
// made on first request. `Revert` destroys the copy and answers 0.
enum class SystemMenuRequest { Get, Revert };
Handle system_menu(Handle window, SystemMenuRequest request = SystemMenuRequest::Get);

// Shows a popup menu at a screen point and tracks it until the user chooses an entry or
// dismisses it. Answers nothing when it cannot run (bad menu or window, a menu already tracked),
// else the chosen command id (0 when dismissed). Without track_flag::return_command the command
// message is also posted to `owner`.
std::optional<std::uint32_t> track_popup_menu(Handle menu, std::uint32_t flags, Point screen,
                                              Handle owner);
// Closes the menu being tracked, as Esc would; false when none is.
bool end_menu();
// The window that owns the menu being tracked, or 0.
Handle menu_tracking_owner();

} // namespace korvel::platform
