// Accelerator tables: key combinations that become command messages.
#include "platform/wm_internal.h"

namespace korvel::platform {

using namespace detail;

namespace {

struct AccelTable {
    std::vector<Accelerator> entries;
};

// Every accelerator table lives in this one function-local handle table, which hands out and
// resolves their handles.
HandleTable<AccelTable>& tables() {
    static HandleTable<AccelTable> t{ObjectKind::AccelTable};
    return t;
}

constexpr std::uint8_t f_virtkey = 0x01;
constexpr std::uint8_t f_shift = 0x04;
constexpr std::uint8_t f_control = 0x08;
constexpr std::uint8_t f_alt = 0x10;

// A key counts as held when bit 0x8000 of its reported state is set.
bool down(int vkey) {
    return (get_key_state(vkey) & 0x8000) != 0;
}

} // namespace

Handle create_accelerator_table(const std::vector<Accelerator>& entries) {
    // An empty list makes no table and returns handle 0.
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
    // An unknown handle gives an empty list, like an empty table.
    return t ? t->entries : std::vector<Accelerator>{};
}

bool translate_accelerator(Handle window, Handle table, const Message& m) {
    AccelTable* t = tables().get(table);
    if (!t || !is_window(window)) return false;
    const bool key_msg = m.message == msg::key_down || m.message == msg::sys_key_down;
    const bool char_msg = m.message == msg::char_ || m.message == msg::sys_char;
    if (!key_msg && !char_msg) return false;
    // The modifiers are read once from the current key state, not from the message.
    const bool shift = down(vk::shift), ctrl = down(vk::control), alt = down(vk::menu);
    for (const Accelerator& a : t->entries) {
        // Virtual-key entries match only key-down messages and need all three modifiers exactly:
        // Ctrl+S (0x09, 'S') is skipped when Shift is also down.
        if (a.flags & f_virtkey) {
            if (!key_msg || a.key != (m.wparam & 0xFFFF)) continue;
            if (((a.flags & f_shift) != 0) != shift || ((a.flags & f_control) != 0) != ctrl ||
                ((a.flags & f_alt) != 0) != alt)
                continue;
        } else {
            // Character entries match only character messages and check only Alt.
            if (!char_msg || a.key != (m.wparam & 0xFFFF)) continue;
            if (((a.flags & f_alt) != 0) != alt) continue;
        }
        // The first matching entry in table order wins; wparam carries 1 in its high word and the
        // command in its low word.
        send_message(window, msg::command, (WParam{1} << 16) | a.command, 0);
        return true;
    }
    return false;
}

} // namespace korvel::platform
