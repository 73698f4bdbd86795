// Accelerator tables: key combinations that become command messages.
#include "platform/core/core_internal.h"
#include "platform/menus/menu_internal.h"

namespace korvel::platform {

using namespace detail;

namespace {

struct AccelTable {
    std::vector<Accelerator> entries;
};

HandleTable<AccelTable>& tables() {
    static HandleTable<AccelTable> t{ObjectKind::AccelTable};
    return t;
}

constexpr std::uint8_t f_virtkey = 0x01;
constexpr std::uint8_t f_shift = 0x04;
constexpr std::uint8_t f_control = 0x08;
constexpr std::uint8_t f_alt = 0x10;

bool down(int vkey) {
    return (get_key_state(vkey) & 0x8000) != 0;
}

// The command is that of a disabled or grayed entry of the window's menu bar (or of one of its
// submenus): the entry cannot be chosen, so its accelerator gives no command either.
bool disabled_in_menu(Handle window, std::uint32_t command) {
    const Handle bar = window_menu(window);
    if (!bar) return false;
    const std::optional<EntryRef> ref = find_entry(bar, command, 0);
    const MenuEntry* e = ref ? entry_at(*ref) : nullptr;
    return e && !e->opens_submenu() && e->is_inactive();
}

} // namespace

Handle create_accelerator_table(const std::vector<Accelerator>& entries) {
    if (entries.empty()) return 0;
    auto t = std::make_shared<AccelTable>();
    t->entries = entries;
    return tables().add(std::move(t));
}

bool destroy_accelerator_table(Handle table) {
    return tables().remove(table);
}

std::vector<Accelerator> accelerator_entries(Handle table) {
    AccelTable* t = tables().get(table);
    return t ? t->entries : std::vector<Accelerator>{};
}

bool translate_accelerator(Handle window, Handle table, const Message& m) {
    AccelTable* t = tables().get(table);
    if (!t || !is_window(window)) return false;
    const bool key_msg = m.message == msg::key_down || m.message == msg::sys_key_down;
    const bool char_msg = m.message == msg::char_ || m.message == msg::sys_char;
    if (!key_msg && !char_msg) return false;
    const bool shift = down(vk::shift), ctrl = down(vk::control), alt = down(vk::menu);
    for (const Accelerator& a : t->entries) {
        if (a.flags & f_virtkey) {
            if (!key_msg || a.key != (m.wparam & 0xFFFF)) continue;
            if (((a.flags & f_shift) != 0) != shift || ((a.flags & f_control) != 0) != ctrl ||
                ((a.flags & f_alt) != 0) != alt)
                continue;
        } else {
            // A character is its whole code point: one past U+FFFF is no key of the table.
            if (!char_msg || a.key != m.wparam) continue;
            if (((a.flags & f_alt) != 0) != alt) continue;
        }
        // The key is the accelerator's either way.
        if (!disabled_in_menu(window, a.command))
            send_message(window, msg::command, (WParam{1} << 16) | a.command, 0);
        return true;
    }
    return false;
}

} // namespace korvel::platform
