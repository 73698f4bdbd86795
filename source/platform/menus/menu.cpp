// The menu model: menus and their entries, lookups, the window's menu bar and system menu.
#include "platform/menu.h"

#include "platform/core/core_internal.h"
#include "platform/gfx/case_fold.h"
#include "platform/menus/menu_internal.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace korvel::platform {

using namespace detail;

namespace {

HandleTable<MenuObject>& menus() {
    // The handle space must outlive this table, whose destruction gives handles back.
    (void)live_handle_count(ObjectKind::Menu);
    static HandleTable<MenuObject> t{ObjectKind::Menu};
    return t;
}

// Each window's copy of the system menu.
std::unordered_map<Handle, Handle>& system_menus() {
    static std::unordered_map<Handle, Handle> m;
    return m;
}

// Nesting deeper than this is refused; it keeps every walk over a menu tree bounded.
constexpr int max_depth = 64;

void set_error(std::uint32_t code) {
    if (System* s = sys_if_running()) s->last_error = code;
}

// Depth-first search in entry order, which goes down into each submenu before it looks at later
// entries of the same menu, so the first match wins. For example, with entries [popup P holding id
// 7, item id 7], a search for 7 returns the entry inside P. A popup entry's own id is tested
// before its submenu, so searching for a submenu's handle finds the entry that opens it.
bool search(Handle menu, std::uint32_t id, int depth, EntryRef* out) {
    MenuObject* m = menu_object(menu);
    // The depth limit ends the walk after max_depth + 1 levels even if the tree does loop back on
    // itself.
    if (!m || depth > max_depth) return false;
    for (std::size_t i = 0; i < m->entries.size(); ++i) {
        const MenuEntry& e = m->entries[i];
        if (e.id == id) {
            *out = {menu, i};
            return true;
        }
        if (e.opens_submenu() && search(e.submenu, id, depth + 1, out)) return true;
    }
    return false;
}

// Whether `target` can be reached from `menu` through submenus (or is `menu` itself).
bool reaches(Handle menu, Handle target, int depth) {
    // This test comes before the handle lookup, so a dead handle still "reaches" itself.
    if (menu == target) return true;
    MenuObject* m = menu_object(menu);
    if (!m || depth > max_depth) return false;
    for (const MenuEntry& e : m->entries)
        if (e.opens_submenu() && reaches(e.submenu, target, depth + 1)) return true;
    return false;
}

// Returns the deepest level reached, where `depth` is the level of `menu` itself. For example,
// depth_below(sub, 1) is 2 when sub opens one submenu that opens none. A result above max_depth
// makes the callers refuse to attach the tree.
int depth_below(Handle menu, int depth) {
    MenuObject* m = menu_object(menu);
    if (!m || depth > max_depth) return depth;
    int deepest = depth;
    for (const MenuEntry& e : m->entries)
        if (e.opens_submenu()) deepest = std::max(deepest, depth_below(e.submenu, depth + 1));
    return deepest;
}

// Builds an entry from the flags of an append/insert/modify call. Fails for a submenu that is
// not a menu, or whose tree holds `menu` (a menu may not open itself).
std::optional<MenuEntry> make_entry(Handle menu, std::uint32_t flags, std::uint64_t id_or_submenu,
                                    std::string_view text, Handle bitmap) {
    // Only the type and state bits of `flags` are kept; other bits, such as by_position, are
    // dropped here.
    MenuEntry e;
    e.type = flags & menu_flag::type_mask;
    e.state = flags & menu_flag::state_mask;
    // For a popup, id_or_submenu carries the submenu handle, which must fit in 32 bits. The
    // submenu is refused if it is dead, if it could reach `menu` (this would make a cycle), or if
    // attaching it would nest too deeply.
    if (e.type & menu_flag::popup) {
        const Handle sub = static_cast<Handle>(id_or_submenu);
        if (id_or_submenu > 0xFFFFFFFFu || !menu_object(sub) || reaches(sub, menu, 0) ||
            depth_below(sub, 1) > max_depth) {
            set_error(error::invalid_menu_handle);
            return std::nullopt;
        }
        e.submenu = sub;
        // The entry's id is the submenu handle, so a search by command can find the entry that
        // opens that submenu.
        e.id = sub;
    } else {
        e.id = static_cast<std::uint32_t>(id_or_submenu);
    }
    // Separators drop the bitmap and popup bits and keep no text. The submenu checks above have
    // already run, so popup|separator with a bad handle still fails.
    if (e.type & menu_flag::separator) {
        e.type &= ~(menu_flag::bitmap | menu_flag::popup);
        e.submenu = 0;
        return e;
    }
    // The bitmap is stored only when the bitmap type bit is set. The text is copied in either
    // case.
    if (e.type & menu_flag::bitmap) e.bitmap = bitmap;
    e.text = std::string(text);
    return e;
}

// Also catches bars that show `menu` only as a nested submenu, because reaches follows the whole
// tree.
void refresh_bars_showing(Handle menu) {
    // A change to a menu bar shows at the next paint of the windows that carry it.
    System* s = sys_if_running();
    if (!s) return;
    for (const auto& [h, w] : s->windows.all())
        if (w && !w->is_child() && w->menu != 0 && reaches(w->menu, menu, 0)) w->frame_dirty = true;
}

// `seen` keeps a submenu that is shared by several entries from being removed twice. Submenus are
// collected before the menu is removed, because `m` is not used after the removal, and each one is
// destroyed even if another menu still opens it.
void destroy_tree(Handle menu, std::unordered_set<Handle>& seen) {
    if (!seen.insert(menu).second) return;
    MenuObject* m = menu_object(menu);
    if (!m) return;
    std::vector<Handle> subs;
    for (const MenuEntry& e : m->entries)
        if (e.opens_submenu()) subs.push_back(e.submenu);
    // The map entry is cleared only while it still points at this menu, so a newer system menu of
    // the same window is left in place.
    if (m->system_of) {
        auto it = system_menus().find(m->system_of);
        if (it != system_menus().end() && it->second == menu) system_menus().erase(it);
    }
    menus().remove(menu);
    for (Handle sub : subs)
        destroy_tree(sub, seen);
}

} // namespace

namespace detail {

MenuObject* menu_object(Handle menu) {
    return menus().get(menu);
}

// By position, the index refers to `menu` alone. By command, the whole tree is searched, so the
// returned ref may name a submenu and an index in it.
std::optional<EntryRef> find_entry(Handle menu, std::uint32_t item, std::uint32_t flags) {
    MenuObject* m = menu_object(menu);
    if (!m) return std::nullopt;
    if (flags & menu_flag::by_position) {
        if (item >= m->entries.size()) return std::nullopt;
        return EntryRef{menu, item};
    }
    EntryRef ref;
    if (search(menu, item, 0, &ref)) return ref;
    return std::nullopt;
}

// The ref is checked again because the menu may have been destroyed or shortened since it was
// found; null then.
MenuEntry* entry_at(const EntryRef& ref) {
    MenuObject* m = menu_object(ref.menu);
    if (!m || ref.index >= m->entries.size()) return nullptr;
    return &m->entries[ref.index];
}

// The hot key is case-folded so that mnemonic matches ignore case; text without a hot key gives 0.
char32_t mnemonic_of(std::string_view text) {
    return gfx::fold_case(gfx::hot_key_of(text).value_or(0));
}

} // namespace detail

// ---- menus ---------------------------------------------------------------------------------

Handle create_menu() {
    return menus().add(std::make_shared<MenuObject>());
}

Handle create_popup_menu() {
    auto m = std::make_shared<MenuObject>();
    m->popup = true;
    return menus().add(std::move(m));
}

// Destroys the whole tree of submenus under `menu`. Windows whose bar handle is this menu keep
// that handle.
bool destroy_menu(Handle menu) {
    if (!menu_object(menu)) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    std::unordered_set<Handle> seen;
    destroy_tree(menu, seen);
    return true;
}

bool is_menu(Handle handle) {
    return menu_object(handle) != nullptr;
}

// ---- entries -------------------------------------------------------------------------------

bool append_menu(Handle menu, std::uint32_t flags, std::uint64_t id_or_submenu,
                 std::string_view text, Handle bitmap) {
    MenuObject* m = menu_object(menu);
    if (!m) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    std::optional<MenuEntry> e = make_entry(menu, flags, id_or_submenu, text, bitmap);
    if (!e) return false;
    m = menu_object(menu);
    m->entries.push_back(std::move(*e));
    refresh_bars_showing(menu);
    return true;
}

// By position, an index past the end appends: with 3 entries, item 10 gives at = 3.
bool insert_menu(Handle menu, std::uint32_t item, std::uint32_t flags, std::uint64_t id_or_submenu,
                 std::string_view text, Handle bitmap) {
    MenuObject* m = menu_object(menu);
    if (!m) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    std::optional<MenuEntry> e =
        make_entry(menu, flags & ~menu_flag::by_position, id_or_submenu, text, bitmap);
    if (!e) return false;
    if (flags & menu_flag::by_position) {
        m = menu_object(menu);
        const std::size_t at = std::min<std::size_t>(item, m->entries.size());
        m->entries.insert(m->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(*e));
    } else {
        // Before the entry with that command, in whichever submenu holds it.
        std::optional<EntryRef> ref = find_entry(menu, item, 0);
        if (!ref) {
            set_error(error::invalid_menu_handle);
            return false;
        }
        const EntryRef where = *ref;
        // An entry whose submenu reaches where.menu would make where.menu open itself once it is
        // inserted there.
        if (where.menu != menu && reaches(e->submenu, where.menu, 0)) {
            set_error(error::invalid_menu_handle);
            return false;
        }
        MenuObject* target = menu_object(where.menu);
        target->entries.insert(target->entries.begin() + static_cast<std::ptrdiff_t>(where.index),
                               std::move(*e));
    }
    refresh_bars_showing(menu);
    return true;
}

bool modify_menu(Handle menu, std::uint32_t item, std::uint32_t flags, std::uint64_t id_or_submenu,
                 std::string_view text, Handle bitmap) {
    // make_entry is given the menu that holds the entry, so the cycle check covers the menu the
    // entry actually lives in.
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    std::optional<MenuEntry> e =
        make_entry(ref->menu, flags & ~menu_flag::by_position, id_or_submenu, text, bitmap);
    if (!e) return false;
    MenuEntry* old = entry_at(*ref);
    if (!old) return false;
    // The caller's item_data survives the replacement. A submenu that the old entry opened is not
    // destroyed.
    e->item_data = old->item_data;
    *old = std::move(*e);
    refresh_bars_showing(menu);
    return true;
}

// Removes only the entry; a submenu that it opened stays alive, unlike with delete_menu.
bool remove_menu(Handle menu, std::uint32_t item, std::uint32_t flags) {
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    MenuObject* m = menu_object(ref->menu);
    m->entries.erase(m->entries.begin() + static_cast<std::ptrdiff_t>(ref->index));
    refresh_bars_showing(menu);
    return true;
}

bool delete_menu(Handle menu, std::uint32_t item, std::uint32_t flags) {
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    // The submenu is read before the entry is removed, and removal is done by position in the menu
    // that holds it, because the entry is gone afterwards.
    const Handle sub = entry_at(*ref)->opens_submenu() ? entry_at(*ref)->submenu : 0;
    remove_menu(ref->menu, static_cast<std::uint32_t>(ref->index), menu_flag::by_position);
    if (sub) destroy_menu(sub);
    return true;
}

// Only the grayed and disabled bits of `flags` are applied, and the earlier bits are returned. For
// example, a grayed entry enabled with flags 0 returns grayed. Bars are refreshed only if the bits
// changed.
std::optional<std::uint32_t> enable_menu_item(Handle menu, std::uint32_t item,
                                              std::uint32_t flags) {
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) return std::nullopt;
    MenuEntry* e = entry_at(*ref);
    const std::uint32_t mask = menu_flag::grayed | menu_flag::disabled;
    const std::uint32_t previous = e->state & mask;
    e->state = (e->state & ~mask) | (flags & mask);
    if (previous != (e->state & mask)) refresh_bars_showing(menu);
    return previous;
}

// Returns the earlier checked bit. Unlike enable_menu_item, this never marks any bar for
// repainting.
std::optional<std::uint32_t> check_menu_item(Handle menu, std::uint32_t item, std::uint32_t flags) {
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) return std::nullopt;
    MenuEntry* e = entry_at(*ref);
    const std::uint32_t previous = e->state & menu_flag::checked;
    e->state = (e->state & ~menu_flag::checked) | (flags & menu_flag::checked);
    return previous;
}

bool hilite_menu_item(Handle window, Handle menu, std::uint32_t item, std::uint32_t flags) {
    if (!is_window(window)) return false;
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) return false;
    MenuEntry* e = entry_at(*ref);
    if (flags & menu_flag::highlight)
        e->state |= menu_flag::highlight;
    else
        e->state &= ~menu_flag::highlight;
    // The bar is redrawn only when `menu` is the window's bar itself, not when it is one of the
    // bar's submenus.
    if (window_menu(window) == menu) draw_menu_bar(window);
    return true;
}

std::optional<std::uint32_t> menu_state(Handle menu, std::uint32_t item, std::uint32_t flags) {
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) return std::nullopt;
    const MenuEntry* e = entry_at(*ref);
    const std::uint32_t bits = e->type | e->state;
    if (e->opens_submenu()) {
        const MenuObject* sub = menu_object(e->submenu);
        const std::uint32_t count = sub ? static_cast<std::uint32_t>(sub->entries.size()) : 0;
        // For a popup entry, the submenu's entry count goes in bits 8 to 15, capped at 255, over
        // the low byte of the flags. A submenu with 300 entries and bits 0x10 gives 0xFF10.
        return (std::min<std::uint32_t>(count, 0xFF) << 8) | (bits & 0xFF);
    }
    return bits;
}

std::optional<std::string> menu_string(Handle menu, std::uint32_t item, std::uint32_t flags) {
    std::optional<EntryRef> ref = find_entry(menu, item, flags);
    if (!ref) return std::nullopt;
    const MenuEntry* e = entry_at(*ref);
    // Separators and bitmap entries report an empty string even when text is stored.
    if (e->is_separator() || (e->type & menu_flag::bitmap)) return std::string();
    return e->text;
}

std::optional<int> menu_item_count(Handle menu) {
    const MenuObject* m = menu_object(menu);
    if (!m) return std::nullopt;
    return static_cast<int>(m->entries.size());
}

std::optional<std::uint32_t> menu_item_id(Handle menu, int position) {
    const MenuObject* m = menu_object(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->entries.size())
        return std::nullopt;
    const MenuEntry& e = m->entries[static_cast<std::size_t>(position)];
    // A popup entry has no command id here; its stored id is the submenu handle.
    if (e.opens_submenu()) return std::nullopt;
    return e.id;
}

Handle sub_menu(Handle menu, int position) {
    const MenuObject* m = menu_object(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->entries.size()) return 0;
    const MenuEntry& e = m->entries[static_cast<std::size_t>(position)];
    return e.opens_submenu() && menu_object(e.submenu) ? e.submenu : 0;
}

std::optional<MenuItemInfo> menu_item_info(Handle menu, std::uint32_t item, ItemBy by) {
    std::optional<EntryRef> ref =
        find_entry(menu, item, by == ItemBy::Position ? menu_flag::by_position : 0);
    if (!ref) return std::nullopt;
    const MenuEntry* e = entry_at(*ref);
    MenuItemInfo info;
    info.type = e->type;
    info.state = e->state;
    info.id = e->id;
    info.submenu = e->submenu;
    info.bitmap = e->bitmap;
    info.item_data = e->item_data;
    info.text = e->text;
    return info;
}

bool set_menu_item_info(Handle menu, std::uint32_t item, ItemBy by, const MenuItemInfo& info,
                        std::uint32_t fields) {
    std::optional<EntryRef> ref =
        find_entry(menu, item, by == ItemBy::Position ? menu_flag::by_position : 0);
    if (!ref) {
        set_error(error::invalid_menu_handle);
        return false;
    }
    // Edits a copy and writes it back only after every check has passed, so a refused submenu
    // leaves the entry as it was.
    MenuEntry changed = *entry_at(*ref);
    // The submenu field is handled before the type field, so the popup bit kept at 441 follows the
    // new submenu. A nonzero submenu sets the popup bit and makes the id the handle, and 0 clears
    // the popup bit.
    if (fields & item_field::submenu) {
        if (info.submenu != 0 &&
            (!menu_object(info.submenu) || reaches(info.submenu, ref->menu, 0) ||
             depth_below(info.submenu, 1) > max_depth)) {
            set_error(error::invalid_menu_handle);
            return false;
        }
        changed.submenu = info.submenu;
        if (info.submenu) {
            changed.type |= menu_flag::popup;
            changed.id = info.submenu;
        } else {
            changed.type &= ~menu_flag::popup;
        }
    }
    if (fields & item_field::type) {
        const std::uint32_t keep_popup = changed.type & menu_flag::popup;
        // The type field can never set or clear the popup bit; only the submenu field decides it.
        changed.type = (info.type & menu_flag::type_mask & ~menu_flag::popup) | keep_popup;
    }
    if (fields & item_field::state) changed.state = info.state & menu_flag::state_mask;
    // Ignored for popup entries, whose id has to stay the submenu handle.
    if ((fields & item_field::id) && !changed.opens_submenu()) changed.id = info.id;
    if (fields & item_field::data) changed.item_data = info.item_data;
    if (fields & item_field::text) changed.text = info.text;
    if (fields & item_field::bitmap) changed.bitmap = info.bitmap;
    *entry_at(*ref) = std::move(changed);
    refresh_bars_showing(menu);
    return true;
}

// ---- windows -------------------------------------------------------------------------------

bool set_menu(Handle window_handle, Handle menu) {
    Window* w = window(window_handle);
    // Child windows cannot carry a menu; a menu of 0 takes the bar away.
    if (!w || w->is_child() || (menu != 0 && !menu_object(menu))) {
        set_error(w ? error::invalid_menu_handle : error::invalid_window_handle);
        return false;
    }
    // The same menu again returns before the frame is recalculated.
    if (w->menu == menu) return true;
    w->menu = menu;
    // The bar's strip comes or goes: the client area changes.
    set_window_pos(window_handle, 0, 0, 0, 0, 0,
                   swp::no_move | swp::no_size | swp::no_zorder | swp::no_activate |
                       swp::frame_changed);
    return true;
}

Handle window_menu(Handle window_handle) {
    Window* w = window(window_handle);
    return w && !w->is_child() ? w->menu : 0;
}

bool draw_menu_bar(Handle window_handle) {
    Window* w = window(window_handle);
    if (!w) return false;
    // Child windows and windows without a bar succeed without doing anything.
    if (w->is_child() || w->menu == 0) return true;
    w->frame_dirty = true;
    return true;
}

Handle system_menu(Handle window_handle, SystemMenuRequest request) {
    if (!is_window(window_handle)) return 0;
    auto& map = system_menus();
    auto it = map.find(window_handle);
    // Revert destroys the window's copy. destroy_tree also erases the map entry through system_of.
    if (request == SystemMenuRequest::Revert) {
        if (it != map.end()) destroy_menu(it->second);
        return 0;
    }
    // A map entry whose menu has since been destroyed falls through, and a new copy is built.
    if (it != map.end() && menu_object(it->second)) return it->second;
    const Handle m = create_popup_menu();
    if (!m) return 0;
    // system_of lets destroy_tree find and erase this map entry when the copy is destroyed by any
    // route.
    menu_object(m)->system_of = window_handle;
    append_menu(m, 0, sys_command::restore, "&Restore");
    append_menu(m, 0, sys_command::move, "&Move");
    append_menu(m, 0, sys_command::size, "&Size");
    append_menu(m, 0, sys_command::minimize, "Mi&nimize");
    append_menu(m, 0, sys_command::maximize, "Ma&ximize");
    append_menu(m, menu_flag::separator, 0);
    append_menu(m, 0, sys_command::close, "&Close\tAlt+F4");
    map[window_handle] = m;
    return m;
}

namespace detail {

// The system-menu entry is erased before destroy_menu runs, and the window's bar is destroyed with
// all its submenus.
void menu_window_destroyed(Handle window_handle, Handle menu_bar) {
    auto& map = system_menus();
    auto it = map.find(window_handle);
    if (it != map.end()) {
        const Handle m = it->second;
        map.erase(it);
        destroy_menu(m);
    }
    if (menu_bar && menu_object(menu_bar)) destroy_menu(menu_bar);
}

} // namespace detail

} // namespace korvel::platform
