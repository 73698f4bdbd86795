// Menus: the model (menu.cpp: menus, entries, lookups, a window's menu bar and system menu), how
// they look (menu_draw.cpp, with menu_draw.h shared by the drawing and the tracking loop), the
// modal tracking loop and the menu bar (menu_track.cpp), and menu resources (menu_resource.cpp).
// Their public calls are menu.h and menu_resource.h. This header holds the menus' internal state,
// shared by the menu files and the few places of the window system that meet menus (the default
// window procedure, the non-client painting, window destruction, accelerators). Nothing outside
// source/platform includes this header.
#pragma once

#include "platform/handles.h"
#include "platform/menu.h"
#include "platform/window_system.h"

#include <string>
#include <vector>

namespace korvel::platform::detail {

struct MenuEntry {
    std::uint32_t type = 0;  // menu_flag type bits
    std::uint32_t state = 0; // menu_flag state bits
    std::uint32_t id = 0;    // command id; a submenu opener's is the submenu handle
    Handle submenu = 0;
    Handle bitmap = 0;
    std::uint64_t item_data = 0;
    std::string text;

    bool is_separator() const { return (type & menu_flag::separator) != 0; }
    bool opens_submenu() const { return (type & menu_flag::popup) != 0; }
    bool is_owner_drawn() const { return (type & menu_flag::owner_draw) != 0; }
    bool is_inactive() const { return (state & (menu_flag::grayed | menu_flag::disabled)) != 0; }
};

struct MenuObject {
    bool popup = false;
    std::vector<MenuEntry> entries;
    Handle system_of = 0; // the window whose system menu this is
};

MenuObject* menu_object(Handle menu);

// An entry found by command id (depth-first through the submenus) or by position.
struct EntryRef {
    Handle menu = 0;
    std::size_t index = 0;
};
std::optional<EntryRef> find_entry(Handle menu, std::uint32_t item, std::uint32_t flags);
MenuEntry* entry_at(const EntryRef& ref);

// The character after the first single "&" of a text, case-folded; 0 when there is none.
char32_t mnemonic_of(std::string_view text);

// ---- hooks of the window system ------------------------------------------------------------
// The strip of a top-level window's menu bar, in window coordinates (empty without a bar).
Rect menu_bar_rect(Handle window);
// Paints the menu bar of `window` into `dc` (a DC of the whole window).
void paint_menu_bar(Handle window, Handle dc);
// The default window procedure's share of system keys and system commands. Each answers true
// when it handled the message.
bool menu_system_key(Handle window, Msg message, WParam wparam, LParam lparam);
bool menu_system_command(Handle window, WParam command, LParam lparam);
bool menu_nc_button_down(Handle window, int hit_code, LParam screen_point);
// A window is being destroyed: its menu bar and system menu go with it.
void menu_window_destroyed(Handle window, Handle menu_bar);

} // namespace korvel::platform::detail
