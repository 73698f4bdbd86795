// Showing menus: the popup windows, the modal tracking loop, the menu bar of top-level windows
// and the system keys and clicks that open menus. How entries look is in menu_draw.cpp.
// The file runs a little over 900 lines because its sections (popups, the bar, input, the loop)
// are the steps of one state machine acting on the file-local Tracker; split, they would have to
// share it through a header for no reader's gain.
#include "platform/core/core_internal.h"
#include "platform/gdi.h"
#include "platform/gfx/case_fold.h"
#include "platform/gfx/system_colors.h"
#include "platform/menu.h"
#include "platform/menus/menu_draw.h"
#include "platform/menus/menu_internal.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace korvel::platform {

using namespace detail;
using namespace menu_detail;

namespace {

// ---- tracking state ------------------------------------------------------------------------

struct Level {
    Handle menu = 0;
    Handle window = 0;
    std::vector<Rect> rects; // entry rectangles in the popup's coordinates
    std::optional<std::size_t> selected;
    Rect screen; // the popup on the screen
};

struct Tracker {
    Handle owner = 0;
    std::uint32_t flags = 0;
    bool notify = true;
    bool system = false; // a system menu: the choice becomes a system command
    // Tracking that started from the window's menu bar.
    Handle bar = 0;
    std::vector<Rect> bar_rects; // window coordinates
    std::optional<std::size_t> bar_selected;
    std::vector<Level> levels;
    bool done = false;
    std::optional<std::uint32_t> chosen;
    // A release chooses only once the pointer has moved or a button went down during tracking,
    // so that the release of the click that opened the menu chooses nothing.
    bool armed = false;
    Point start;
    Point choice_point;
    Handle old_capture = 0;
};

Tracker* current = nullptr;

// The window that holds the Alt key pressed alone, until it is released, and the count of
// other keys pressed when it went down: a key in between, even one a control took without the
// default processing seeing it (Alt+Down on a combo box), means Alt was not alone.
Handle alt_alone = 0;
std::uint64_t alt_alone_keys = 0;
bool f10_down = false;

bool still_valid(const Tracker& t) {
    if (!is_window(t.owner)) return false;
    if (t.bar && window_menu(t.owner) != t.bar) return false;
    for (const Level& l : t.levels)
        if (!is_menu(l.menu) || !is_window(l.window)) return false;
    return true;
}

const MenuEntry* level_entry(const Level& l, std::size_t i) {
    MenuObject* m = menu_object(l.menu);
    if (!m || i >= m->entries.size() || i >= l.rects.size()) return nullptr;
    return &m->entries[i];
}

const MenuEntry* bar_entry(const Tracker& t, std::size_t i) {
    MenuObject* m = menu_object(t.bar);
    if (!m || i >= m->entries.size()) return nullptr;
    return &m->entries[i];
}

std::uint32_t select_flags(const Tracker& t, const MenuEntry& e, bool by_mouse) {
    std::uint32_t f = (e.type | e.state | menu_flag::highlight) & 0xFFFF;
    if (by_mouse) f |= menu_flag::mouse_select;
    if (t.system) f |= menu_flag::sys_menu;
    return f & 0xFFFF;
}

void notify_select(const Tracker& t, Handle menu, std::size_t index, const MenuEntry& e,
                   bool by_mouse) {
    if (!t.notify) return;
    const std::uint32_t item = e.opens_submenu() ? static_cast<std::uint32_t>(index) : e.id;
    send_message(t.owner, msg::menu_select,
                 static_cast<WParam>(make_long(static_cast<int>(item & 0xFFFF),
                                               static_cast<int>(select_flags(t, e, by_mouse)))),
                 static_cast<LParam>(menu));
}

void paint_entry(const Tracker& t, const Level& l, std::size_t i, Handle dc, std::uint32_t action) {
    const MenuEntry* e = level_entry(l, i);
    if (!e) return;
    const MenuEntry copy = *e;
    const bool selected = l.selected == i && !copy.is_separator();
    if (copy.is_owner_drawn())
        draw_owner_entry(t.owner, l.menu, copy, dc, l.rects[i], selected, action, Arrow::IfSubmenu);
    else
        draw_plain_entry(dc, copy, l.rects[i], selected);
}

void paint_level(const Tracker& t, const Level& l, Handle dc) {
    const Rect all{0, 0, l.screen.width(), l.screen.height()};
    fill(dc, all, sys_colour(gfx::SystemColor::Menu));
    Rect frame = all;
    draw_edge(dc, &frame, edge::raised, edge_side::rect);
    for (std::size_t i = 0; i < l.rects.size(); ++i)
        paint_entry(t, l, i, dc, owner_draw::action_draw_entire);
}

void repaint_entries(const Tracker& t, std::size_t level,
                     std::initializer_list<std::size_t> which) {
    if (level >= t.levels.size()) return;
    const Handle w = t.levels[level].window;
    Handle dc = get_dc(w);
    if (!dc) return;
    for (std::size_t i : which)
        if (level < t.levels.size() && t.levels[level].window == w)
            paint_entry(t, t.levels[level], i, dc, owner_draw::action_select);
    release_dc(w, dc);
}

void repaint_bar(Handle window_handle) {
    if (menu_bar_rect(window_handle).empty()) return;
    Handle dc = get_window_dc(window_handle);
    if (!dc) return;
    paint_menu_bar(window_handle, dc);
    release_dc(window_handle, dc);
}

// ---- popup windows -------------------------------------------------------------------------

LResult popup_proc(Handle w, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::nc_hit_test:
        return hit::client;
    case msg::mouse_activate:
        return 3; // never activate
    case msg::erase_background:
        return 1;
    case msg::paint: {
        PaintInfo info;
        Handle dc = begin_paint(w, &info);
        if (dc && current)
            for (const Level& l : current->levels)
                if (l.window == w) {
                    paint_level(*current, l, dc);
                    break;
                }
        end_paint(w, info);
        return 0;
    }
    default:
        return def_window_proc(w, m, wp, lp);
    }
}

bool ensure_popup_class() {
    if (class_info(system_class::menu_popup)) return true;
    WindowClassInfo c;
    c.name = std::string(system_class::menu_popup);
    c.proc = register_window_proc(&popup_proc);
    c.style = class_style::save_bits | class_style::drop_shadow;
    return register_class(c) != 0;
}

// Where a popup of `size` goes: at `at`, or, when it would leave the screen, flipped to the other
// side of `flip_x` / `flip_y`, and finally pushed inside the screen.
Point place_popup(Size size, Point at, int flip_x, int flip_y) {
    const Size screen = screen_size();
    Point p = at;
    if (p.x + size.width > screen.width) p.x = flip_x - size.width;
    if (p.y + size.height > screen.height) p.y = flip_y - size.height;
    p.x = std::clamp(p.x, 0, std::max(0, screen.width - size.width));
    p.y = std::clamp(p.y, 0, std::max(0, screen.height - size.height));
    return p;
}

void close_levels(Tracker& t, std::size_t keep) {
    while (t.levels.size() > keep) {
        const Handle w = t.levels.back().window;
        t.levels.pop_back();
        if (is_window(w)) destroy_window(w);
    }
}

std::optional<std::size_t> first_selectable(const Level& l) {
    for (std::size_t i = 0; i < l.rects.size(); ++i)
        if (const MenuEntry* e = level_entry(l, i); e && !e->is_separator()) return i;
    return std::nullopt;
}

void select_in_level(Tracker& t, std::size_t level, std::optional<std::size_t> index,
                     bool by_mouse) {
    if (level >= t.levels.size() || t.levels[level].selected == index) return;
    const std::optional<std::size_t> old = t.levels[level].selected;
    t.levels[level].selected = index;
    if (old) repaint_entries(t, level, {*old});
    if (index && level < t.levels.size()) {
        repaint_entries(t, level, {*index});
        if (const MenuEntry* e = level_entry(t.levels[level], *index)) {
            const MenuEntry copy = *e;
            notify_select(t, t.levels[level].menu, *index, copy, by_mouse);
        }
    }
}

// Opens `menu` as the next level with its top-left corner at `at`; the init-popup message and
// the measuring come first.
bool open_level(Tracker& t, Handle menu, std::uint32_t position, Point at, int flip_x, int flip_y,
                std::uint32_t align) {
    if (t.notify)
        send_message(t.owner, msg::init_menu_popup, menu,
                     make_long(static_cast<int>(position & 0xFFFF), t.system ? 1 : 0));
    if (!still_valid(t) || !is_menu(menu) || t.done) return false;
    std::optional<PopupLayout> layout = layout_popup(t.owner, menu);
    if (!layout || layout->rects.empty() || !still_valid(t) || t.done) return false;
    if (!ensure_popup_class()) return false;
    // Alignment of the popup around the point.
    if (align & track_flag::right_align)
        at.x -= layout->size.width;
    else if (align & track_flag::center_align)
        at.x -= layout->size.width / 2;
    if (align & track_flag::bottom_align)
        at.y -= layout->size.height;
    else if (align & track_flag::vcenter_align)
        at.y -= layout->size.height / 2;
    const Point p = place_popup(layout->size, at, flip_x, flip_y);
    CreateWindowArgs a;
    a.class_name = system_class::menu_popup;
    a.style = style::popup | style::clip_siblings;
    a.ex_style = ex_style::topmost | ex_style::tool_window | ex_style::no_activate;
    a.x = p.x;
    a.y = p.y;
    a.width = layout->size.width;
    a.height = layout->size.height;
    a.parent = t.owner;
    const Handle w = create_window(a);
    if (!w) return false;
    Level l;
    l.menu = menu;
    l.window = w;
    l.rects = std::move(layout->rects);
    l.screen = {p.x, p.y, p.x + layout->size.width, p.y + layout->size.height};
    t.levels.push_back(std::move(l));
    show_window(w, show::na);
    update_window(w);
    return true;
}

// Opens the submenu of the entry selected at `level`.
bool open_submenu(Tracker& t, std::size_t level, bool select_first) {
    if (level >= t.levels.size() || !t.levels[level].selected) return false;
    const std::size_t index = *t.levels[level].selected;
    const MenuEntry* e = level_entry(t.levels[level], index);
    if (!e || !e->opens_submenu() || e->is_inactive() || !is_menu(e->submenu)) return false;
    if (t.levels.size() > level + 1 && t.levels[level + 1].menu == e->submenu) {
        if (select_first && !t.levels[level + 1].selected)
            select_in_level(t, level + 1, first_selectable(t.levels[level + 1]), false);
        return true;
    }
    close_levels(t, level + 1);
    const Level& parent = t.levels[level];
    const Rect r = parent.rects[index].translated(parent.screen.left, parent.screen.top);
    const Point at{parent.screen.right - submenu_overlap, r.top - popup_frame};
    if (!open_level(t, e->submenu, static_cast<std::uint32_t>(index), at,
                    parent.screen.left + submenu_overlap, r.bottom + popup_frame, 0))
        return false;
    if (select_first)
        select_in_level(t, t.levels.size() - 1, first_selectable(t.levels.back()), false);
    return true;
}

// ---- the menu bar --------------------------------------------------------------------------

Rect bar_entry_on_screen(const Tracker& t, std::size_t i) {
    const Rect w = window_rect(t.owner);
    return i < t.bar_rects.size() ? t.bar_rects[i].translated(w.left, w.top) : Rect{};
}

void select_bar(Tracker& t, std::optional<std::size_t> index, bool by_mouse) {
    if (t.bar_selected == index) return;
    t.bar_selected = index;
    repaint_bar(t.owner);
    if (index)
        if (const MenuEntry* e = bar_entry(t, *index)) {
            const MenuEntry copy = *e;
            notify_select(t, t.bar, *index, copy, by_mouse);
        }
}

// Opens the popup of the selected bar entry.
bool open_bar_popup(Tracker& t, bool select_first) {
    close_levels(t, 0);
    if (!t.bar_selected) return false;
    const MenuEntry* e = bar_entry(t, *t.bar_selected);
    if (!e || !e->opens_submenu() || e->is_inactive() || !is_menu(e->submenu)) return false;
    const Rect r = bar_entry_on_screen(t, *t.bar_selected);
    if (!open_level(t, e->submenu, static_cast<std::uint32_t>(*t.bar_selected), {r.left, r.bottom},
                    r.right, r.top, 0))
        return false;
    if (select_first) select_in_level(t, 0, first_selectable(t.levels[0]), false);
    return true;
}

void choose(Tracker& t, const MenuEntry& e) {
    t.chosen = e.id;
    t.done = true;
}

// The entry was picked (Enter, a click, its mnemonic): a submenu opens, an enabled command is
// chosen, anything else only stays selected.
void act_on(Tracker& t, std::size_t level, std::size_t index) {
    if (level >= t.levels.size()) return;
    const MenuEntry* e = level_entry(t.levels[level], index);
    if (!e || e->is_separator()) return;
    if (e->opens_submenu()) {
        open_submenu(t, level, true);
        return;
    }
    if (!e->is_inactive()) choose(t, *e);
}

void act_on_bar(Tracker& t, std::size_t index) {
    const MenuEntry* e = bar_entry(t, index);
    if (!e || e->is_separator()) return;
    select_bar(t, index, false);
    if (!(e = bar_entry(t, index))) return;
    if (e->opens_submenu())
        open_bar_popup(t, true);
    else if (!e->is_inactive())
        choose(t, *e);
}

// ---- input during tracking -----------------------------------------------------------------

struct Spot {
    enum Kind { Outside, Popup, Bar } kind = Outside;
    std::size_t level = 0;
    std::optional<std::size_t> entry;
};

Spot locate(const Tracker& t, Point screen) {
    for (std::size_t k = t.levels.size(); k-- > 0;) {
        const Level& l = t.levels[k];
        if (!l.screen.contains(screen)) continue;
        Spot s{Spot::Popup, k, std::nullopt};
        const Point local{screen.x - l.screen.left, screen.y - l.screen.top};
        for (std::size_t i = 0; i < l.rects.size(); ++i)
            if (l.rects[i].contains(local)) {
                if (const MenuEntry* e = level_entry(l, i); e && !e->is_separator()) s.entry = i;
                break;
            }
        return s;
    }
    if (t.bar) {
        const Rect w = window_rect(t.owner);
        const Rect strip = menu_bar_rect(t.owner).translated(w.left, w.top);
        if (strip.contains(screen)) {
            Spot s{Spot::Bar, 0, std::nullopt};
            for (std::size_t i = 0; i < t.bar_rects.size(); ++i)
                if (bar_entry_on_screen(t, i).intersected(strip).contains(screen)) {
                    if (const MenuEntry* e = bar_entry(t, i); e && !e->is_separator()) s.entry = i;
                    break;
                }
            return s;
        }
    }
    return {};
}

// The pointer is on an entry: it becomes the selection, and its submenu (if any) the only one
// open below it.
void point_at(Tracker& t, std::size_t level, std::size_t index) {
    select_in_level(t, level, index, true);
    if (t.done || level >= t.levels.size()) return;
    const MenuEntry* e = level_entry(t.levels[level], index);
    if (e && e->opens_submenu())
        open_submenu(t, level, false);
    else
        close_levels(t, level + 1);
}

void pointer_moved(Tracker& t, Point screen) {
    if (screen != t.start) t.armed = true;
    const Spot s = locate(t, screen);
    if (s.kind == Spot::Popup) {
        if (s.entry) point_at(t, s.level, *s.entry);
        return;
    }
    if (s.kind == Spot::Bar) {
        if (s.entry && s.entry != t.bar_selected) {
            const bool was_open = !t.levels.empty();
            close_levels(t, 0);
            select_bar(t, s.entry, true);
            if (was_open) open_bar_popup(t, false);
        }
        return;
    }
    // Outside every menu: the deepest popup loses its selection unless it opened a submenu.
    if (!t.levels.empty()) {
        const std::size_t deepest = t.levels.size() - 1;
        select_in_level(t, deepest, std::nullopt, true);
    }
}

void button_down(Tracker& t, Point screen, bool right) {
    t.armed = true;
    const Spot s = locate(t, screen);
    if (s.kind == Spot::Outside) {
        t.done = true; // a click elsewhere closes the menu and is used up
        return;
    }
    if (right && !t.bar && !(t.flags & track_flag::right_button)) return;
    if (s.kind == Spot::Bar) {
        if (!s.entry) return;
        if (s.entry == t.bar_selected && !t.levels.empty()) {
            t.done = true; // a second click on the open entry closes the menu
            return;
        }
        close_levels(t, 0);
        select_bar(t, s.entry, true);
        open_bar_popup(t, false);
        return;
    }
    if (s.entry) point_at(t, s.level, *s.entry);
}

void button_up(Tracker& t, Point screen, bool right) {
    if (!t.armed) return;
    if (right && !t.bar && !(t.flags & track_flag::right_button)) return;
    const Spot s = locate(t, screen);
    if (s.kind == Spot::Popup && s.entry) {
        const MenuEntry* e = level_entry(t.levels[s.level], *s.entry);
        if (e && !e->opens_submenu() && !e->is_inactive()) {
            t.choice_point = screen;
            choose(t, *e);
        }
        return;
    }
    if (s.kind == Spot::Bar && s.entry && s.entry == t.bar_selected) {
        const MenuEntry* e = bar_entry(t, *s.entry);
        if (e && !e->opens_submenu() && !e->is_inactive()) {
            t.choice_point = screen;
            choose(t, *e);
        }
    }
}

// The next entry from `from` in direction `step` that is not a separator, wrapping around.
std::optional<std::size_t> step_selection(std::size_t count, std::optional<std::size_t> from,
                                          int step,
                                          const std::function<bool(std::size_t)>& selectable) {
    if (count == 0) return std::nullopt;
    std::size_t i = from ? *from : (step > 0 ? count - 1 : 0);
    for (std::size_t n = 0; n < count; ++n) {
        i = step > 0 ? (i + 1) % count : (i + count - 1) % count;
        if (selectable(i)) return i;
    }
    return from;
}

void move_bar(Tracker& t, int step) {
    MenuObject* m = menu_object(t.bar);
    if (!m) return;
    const bool was_open = !t.levels.empty();
    auto next = step_selection(m->entries.size(), t.bar_selected, step, [&](std::size_t i) {
        const MenuEntry* e = bar_entry(t, i);
        return e && !e->is_separator();
    });
    if (next == t.bar_selected) return;
    close_levels(t, 0);
    select_bar(t, next, false);
    if (was_open) open_bar_popup(t, true);
}

void key_down(Tracker& t, int vkey) {
    const bool in_popup = !t.levels.empty();
    const std::size_t deepest = in_popup ? t.levels.size() - 1 : 0;
    switch (vkey) {
    case vk::escape:
        if (t.levels.size() > 1)
            close_levels(t, t.levels.size() - 1);
        else if (in_popup && t.bar)
            close_levels(t, 0); // back to the bar, still selected
        else
            t.done = true;
        return;
    case vk::menu:
    case vk::f10:
        t.done = true;
        return;
    case vk::f1:
        post_message(t.owner, help_in_menu_message, 0, 0);
        return;
    case vk::up:
    case vk::down: {
        if (!in_popup) {
            if (t.bar && vkey == vk::down) open_bar_popup(t, true);
            return;
        }
        const Level& l = t.levels[deepest];
        auto next = step_selection(l.rects.size(), l.selected, vkey == vk::down ? 1 : -1,
                                   [&](std::size_t i) {
                                       const MenuEntry* e = level_entry(l, i);
                                       return e && !e->is_separator();
                                   });
        select_in_level(t, deepest, next, false);
        return;
    }
    case vk::right:
        if (in_popup) {
            const Level& l = t.levels[deepest];
            const MenuEntry* e = l.selected ? level_entry(l, *l.selected) : nullptr;
            if (e && e->opens_submenu() && !e->is_inactive()) {
                open_submenu(t, deepest, true);
                return;
            }
        }
        if (t.bar) move_bar(t, 1);
        return;
    case vk::left:
        if (t.levels.size() > 1) {
            close_levels(t, t.levels.size() - 1);
            return;
        }
        if (t.bar) move_bar(t, -1);
        return;
    case vk::return_:
        if (in_popup) {
            if (t.levels[deepest].selected) act_on(t, deepest, *t.levels[deepest].selected);
        } else if (t.bar && t.bar_selected) {
            act_on_bar(t, *t.bar_selected);
        }
        return;
    default:
        return;
    }
}

void typed(Tracker& t, char32_t ch) {
    if (ch < 0x20) return;
    const char32_t want = gfx::fold_case(ch);
    const bool on_bar = t.levels.empty();
    if (on_bar && !t.bar) return;
    const Handle menu = on_bar ? t.bar : t.levels.back().menu;
    const std::size_t level = on_bar ? 0 : t.levels.size() - 1;
    MenuObject* m = menu_object(menu);
    if (!m) return;
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < m->entries.size(); ++i) {
        const MenuEntry& e = m->entries[i];
        if (!e.is_separator() && !e.is_owner_drawn() && !(e.type & menu_flag::bitmap) &&
            mnemonic_of(e.text) == want)
            matches.push_back(i);
    }
    auto current_index = on_bar ? t.bar_selected : t.levels[level].selected;
    if (matches.size() == 1) {
        if (on_bar)
            act_on_bar(t, matches[0]);
        else {
            select_in_level(t, level, matches[0], false);
            act_on(t, level, matches[0]);
        }
        return;
    }
    if (matches.size() > 1) {
        // Several entries share the letter: each press selects the next one.
        std::size_t pick = matches[0];
        for (std::size_t i : matches)
            if (current_index && i > *current_index) {
                pick = i;
                break;
            }
        if (on_bar) {
            close_levels(t, 0);
            select_bar(t, pick, false);
        } else {
            select_in_level(t, level, pick, false);
        }
        return;
    }
    if (!t.notify) return;
    // No plain entry has the letter: the owner decides (owner-drawn entries have no text of
    // their own to look at).
    std::uint32_t flags = on_bar ? 0 : menu_flag::popup;
    if (t.system) flags |= menu_flag::sys_menu;
    const std::size_t depth = t.levels.size();
    // The character goes in the low word: one past U+FFFF does not fit and goes as U+FFFD.
    const int low = ch <= 0xFFFF ? static_cast<int>(ch) : 0xFFFD;
    const LResult answer = send_message(
        t.owner, msg::menu_char, static_cast<WParam>(make_long(low, static_cast<int>(flags))),
        static_cast<LParam>(menu));
    if (!still_valid(t) || t.done) return;
    const int what = hi_word(static_cast<std::uint64_t>(answer));
    if (what == menu_char_answer::close) {
        t.done = true;
        return;
    }
    // The menu may have moved on while the owner answered; then the answer no longer applies.
    if (t.levels.size() != depth || (!on_bar && t.levels.back().menu != menu)) return;
    const std::size_t pos = lo_word(static_cast<std::uint64_t>(answer));
    m = menu_object(menu);
    if (!m || pos >= m->entries.size() || m->entries[pos].is_separator()) return;
    if (what == menu_char_answer::execute) {
        if (on_bar) {
            act_on_bar(t, pos);
        } else {
            select_in_level(t, level, pos, false);
            act_on(t, level, pos);
        }
    } else if (what == menu_char_answer::select) {
        if (on_bar)
            select_bar(t, pos, false);
        else
            select_in_level(t, level, pos, false);
    }
}

bool is_mouse_message(Msg m) {
    return (m >= msg::mouse_first && m <= msg::mouse_last) ||
           (m >= msg::nc_mouse_move && m <= 0x00A9);
}

// The modal loop: input goes to the menu, everything else is dispatched as usual.
void run_loop(Tracker& t) {
    Message m;
    while (!t.done) {
        if (!still_valid(t)) break;
        if (!get_message(&m)) {
            // A quit request ends the menu; the caller's loop must still see it.
            post_quit_message(static_cast<int>(m.wparam));
            break;
        }
        if (is_mouse_message(m.message)) {
            switch (m.message) {
            case msg::mouse_move:
            case msg::nc_mouse_move:
                pointer_moved(t, m.pt);
                break;
            case msg::lbutton_down:
            case msg::lbutton_dblclk:
            case msg::nc_lbutton_down:
            case msg::nc_lbutton_dblclk:
            case msg::mbutton_down:
                button_down(t, m.pt, false);
                break;
            case msg::rbutton_down:
            case msg::rbutton_dblclk:
            case msg::nc_rbutton_down:
                button_down(t, m.pt, true);
                break;
            case msg::lbutton_up:
            case msg::nc_lbutton_up:
                button_up(t, m.pt, false);
                break;
            case msg::rbutton_up:
            case msg::nc_rbutton_up:
                button_up(t, m.pt, true);
                break;
            default:
                break;
            }
            continue;
        }
        switch (m.message) {
        case msg::key_down:
        case msg::sys_key_down:
            key_down(t, static_cast<int>(m.wparam & 0xFF));
            // The key's character is for the menu only while it stays open: the Enter or Esc
            // that closed it types nothing into the window that gets the focus back.
            if (!t.done) translate_message(m);
            continue;
        case msg::char_:
        case msg::sys_char:
            typed(t, static_cast<char32_t>(m.wparam));
            continue;
        case msg::key_up:
        case msg::sys_key_up:
            continue;
        default:
            dispatch_message(m);
        }
    }
}

// Starts a tracking: the tracker becomes the current one, the owner captures the pointer and
// hears that a menu loop begins. False when the owner went away meanwhile.
bool begin(Tracker& t, Handle first_menu) {
    current = &t;
    alt_alone = 0;
    t.old_capture = get_capture();
    set_capture(t.owner);
    if (t.notify) {
        send_message(t.owner, msg::enter_menu_loop, t.bar ? 0 : 1, 0);
        if (still_valid(t)) send_message(t.owner, msg::init_menu, first_menu, 0);
    }
    return still_valid(t);
}

// Runs the loop (unless the tracking is already over), closes everything, sends the closing
// notifications and posts the chosen command.
std::uint32_t finish(Tracker& t) {
    if (!t.done) run_loop(t);
    close_levels(t, 0);
    const bool had_bar = t.bar != 0;
    t.bar_selected.reset();
    current = nullptr;
    alt_alone = 0;
    f10_down = false;
    if (get_capture() == t.owner) {
        if (t.old_capture && t.old_capture != t.owner && is_window(t.old_capture))
            set_capture(t.old_capture);
        else
            release_capture();
    }
    if (!is_window(t.owner)) return 0;
    if (had_bar) repaint_bar(t.owner);
    if (t.notify) {
        send_message(t.owner, msg::menu_select, make_long(0, 0xFFFF), 0);
        if (is_window(t.owner)) send_message(t.owner, msg::exit_menu_loop, t.bar ? 0 : 1, 0);
    }
    if (!t.chosen) return 0;
    const std::uint32_t id = *t.chosen;
    if (!(t.flags & track_flag::return_command) && is_window(t.owner)) {
        if (t.system)
            post_message(t.owner, msg::sys_command, id,
                         make_long(t.choice_point.x, t.choice_point.y));
        else
            post_message(t.owner, msg::command, id & 0xFFFF, 0);
    }
    return id;
}

void refresh_system_menu_states(Handle window_handle, Handle menu) {
    Window* w = window(window_handle);
    if (!w) return;
    const bool minimised = w->show_state == ShowState::Minimized;
    const bool maximised = w->show_state == ShowState::Maximized;
    auto set = [&](std::uint32_t cmd, bool gray) {
        enable_menu_item(menu, cmd, gray ? menu_flag::grayed : menu_flag::enabled);
    };
    set(sys_command::restore, !minimised && !maximised);
    set(sys_command::move, maximised);
    set(sys_command::size, minimised || maximised || !(w->style & style::thick_frame));
    set(sys_command::minimize, minimised || !(w->style & style::minimize_box));
    set(sys_command::maximize, maximised || !(w->style & style::maximize_box));
}

void track_system_menu(Handle window_handle, bool keyboard) {
    const Handle menu = system_menu(window_handle);
    if (!menu || current) return;
    refresh_system_menu_states(window_handle, menu);
    Tracker t;
    t.owner = window_handle;
    t.system = true;
    t.armed = true;
    t.start = cursor_pos();
    const Rect wr = window_rect(window_handle);
    const Window* w = window(window_handle);
    const int ce = w && (w->ex_style & ex_style::client_edge) ? 2 : 0;
    const Rect bar = menu_bar_rect(window_handle);
    const int below_caption = w ? w->client.top - ce - bar.height() : 0;
    const Point at{wr.left + (w ? w->client.left - ce : 0), wr.top + below_caption};
    t.choice_point = at;
    if (!begin(t, menu) || !open_level(t, menu, 0, at, at.x, at.y, 0))
        t.done = true;
    else if (keyboard)
        select_in_level(t, 0, first_selectable(t.levels[0]), false);
    finish(t);
}

// Starts tracking the window's menu bar: from a click (`at` on the screen) or from the keyboard
// (Alt or F10 with `letter` 0, Alt+letter otherwise).
void track_bar(Handle window_handle, std::optional<Point> at, char32_t letter) {
    const Handle bar = window_menu(window_handle);
    if (!bar || !is_menu(bar) || current) return;
    Tracker t;
    t.owner = window_handle;
    t.bar = bar;
    t.armed = true;
    t.start = at.value_or(cursor_pos());
    if (!begin(t, bar)) {
        t.done = true;
        finish(t);
        return;
    }
    t.bar_rects = layout_bar(window_handle, bar);
    if (at) {
        const Spot s = locate(t, *at);
        if (s.kind == Spot::Bar && s.entry) {
            select_bar(t, s.entry, true);
            open_bar_popup(t, false);
        } else {
            t.done = true;
        }
    } else if (letter) {
        typed(t, letter);
        // No entry with that letter: there is no menu to be in.
        if (!t.bar_selected && t.levels.empty()) t.done = true;
    } else if (MenuObject* m = menu_object(bar)) {
        select_bar(t,
                   step_selection(m->entries.size(), std::nullopt, 1,
                                  [&](std::size_t i) {
                                      const MenuEntry* e = bar_entry(t, i);
                                      return e && !e->is_separator();
                                  }),
                   false);
    }
    finish(t);
}

} // namespace

// ---- public calls --------------------------------------------------------------------------

std::optional<std::uint32_t> track_popup_menu(Handle menu, std::uint32_t flags, Point screen,
                                              Handle owner) {
    if (!is_menu(menu) || !is_window(owner)) {
        if (System* s = sys_if_running())
            s->last_error =
                is_menu(menu) ? error::invalid_window_handle : error::invalid_menu_handle;
        return std::nullopt;
    }
    if (current) return std::nullopt; // one menu at a time
    Tracker t;
    t.owner = owner;
    t.flags = flags;
    t.notify = !(flags & track_flag::no_notify);
    t.system = menu_object(menu)->system_of != 0;
    t.start = cursor_pos();
    t.choice_point = screen;
    // An empty menu, or one that goes away while it opens, shows nothing and chooses nothing.
    if (!begin(t, menu) || !open_level(t, menu, 0, screen, screen.x, screen.y, flags))
        t.done = true;
    return finish(t);
}

bool end_menu() {
    if (!current) return false;
    current->done = true;
    current->chosen.reset();
    // Wakes the loop in case it is waiting for input.
    post_message(0, msg::null, 0, 0);
    return true;
}

Handle menu_tracking_owner() {
    return current ? current->owner : 0;
}

namespace detail {

Rect menu_bar_rect(Handle window_handle) {
    Window* w = window(window_handle);
    if (!w || w->is_child() || w->menu == 0) return {};
    const int ce = (w->ex_style & ex_style::client_edge) ? 2 : 0;
    const int vs = (w->style & style::vscroll) ? 16 : 0;
    const int bottom = w->client.top - ce;
    const int height = std::min(entry_height(), bottom);
    return {w->client.left - ce, bottom - height, w->client.right + ce + vs, bottom};
}

void paint_menu_bar(Handle window_handle, Handle dc) {
    const Rect strip = menu_bar_rect(window_handle);
    if (strip.empty()) return;
    fill(dc, strip, sys_colour(gfx::SystemColor::Menu));
    const Handle bar = window_menu(window_handle);
    if (!is_menu(bar)) return;
    std::vector<Rect> rects = layout_bar(window_handle, bar);
    const int saved = save_dc(dc);
    intersect_clip_rect(dc, strip.left, strip.top, strip.right, strip.bottom);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        MenuObject* m = menu_object(bar);
        if (!m || i >= m->entries.size()) break;
        const MenuEntry e = m->entries[i];
        const bool tracked = current && current->owner == window_handle && current->bar == bar &&
                             current->bar_selected == i;
        const bool selected = tracked || (e.state & menu_flag::highlight);
        const Rect r = rects[i].intersected(strip);
        if (r.empty()) continue;
        if (e.is_owner_drawn())
            draw_owner_entry(window_handle, bar, e, dc, rects[i], selected,
                             owner_draw::action_draw_entire, Arrow::None);
        else
            draw_bar_entry(dc, e, rects[i], selected);
    }
    if (saved) restore_dc(dc, saved);
}

bool menu_system_key(Handle window_handle, Msg message, WParam wparam, LParam lparam) {
    // Alt alone and F10 open the menus of the top-level window. Alt+letter is first the
    // business of the window that has the focus (a control may answer it: a folder page selects
    // a tab), so the system command goes to that window, whose default processing hands it on to
    // the menus of its top-level window.
    const Handle focus_window = window_handle;
    window_handle = get_ancestor_root(window_handle);
    if (!window_handle) return false;
    const int vkey = static_cast<int>(wparam & 0xFF);
    const bool repeat = (static_cast<std::uint64_t>(lparam) & (1u << 30)) != 0;
    switch (message) {
    case msg::sys_key_down:
        if (vkey == vk::menu || vkey == vk::lmenu || vkey == vk::rmenu) {
            if (!repeat) {
                alt_alone = window_handle;
                alt_alone_keys = sys().other_keys_taken;
            }
        } else {
            alt_alone = 0;
        }
        f10_down = vkey == vk::f10;
        return false;
    case msg::sys_key_up:
        if ((vkey == vk::menu || vkey == vk::lmenu || vkey == vk::rmenu) &&
            alt_alone == window_handle && alt_alone_keys == sys().other_keys_taken) {
            alt_alone = 0;
            send_message(window_handle, msg::sys_command, sys_command::key_menu, 0);
            return true;
        }
        if (vkey == vk::f10 && f10_down) {
            f10_down = false;
            send_message(window_handle, msg::sys_command, sys_command::key_menu, 0);
            return true;
        }
        return false;
    case msg::sys_char:
        alt_alone = 0;
        // Alt+letter; the context bit says Alt was down.
        if (!(static_cast<std::uint64_t>(lparam) & (1u << 29))) return false;
        if (wparam < 0x20 || wparam > 0x10FFFF) return false;
        send_message(focus_window, msg::sys_command, sys_command::key_menu,
                     static_cast<LParam>(wparam));
        return true;
    default:
        return false;
    }
}

bool menu_system_command(Handle window_handle, WParam command, LParam lparam) {
    const std::uint32_t cmd = static_cast<std::uint32_t>(command) & 0xFFF0;
    if (cmd == sys_command::mouse_menu) {
        const Point at{static_cast<std::int16_t>(lo_word(static_cast<std::uint64_t>(lparam))),
                       static_cast<std::int16_t>(hi_word(static_cast<std::uint64_t>(lparam)))};
        if (static_cast<int>(command & 0xF) == hit::sys_menu)
            track_system_menu(window_handle, false);
        else
            track_bar(window_handle, at, 0);
        return true;
    }
    if (cmd == sys_command::key_menu) {
        // The character typed with Alt, a code point.
        const auto letter = static_cast<char32_t>(static_cast<std::uint64_t>(lparam) & 0x1FFFFF);
        Window* w = window(window_handle);
        Handle top = w && w->is_child() ? get_ancestor_root(window_handle) : window_handle;
        if (letter == ' ') {
            track_system_menu(top, true);
            return true;
        }
        if (window_menu(top)) track_bar(top, std::nullopt, letter);
        return true;
    }
    return false;
}

bool menu_nc_button_down(Handle window_handle, int hit_code, LParam screen_point) {
    if (hit_code != hit::menu && hit_code != hit::sys_menu) return false;
    send_message(window_handle, msg::sys_command,
                 sys_command::mouse_menu | static_cast<std::uint32_t>(hit_code), screen_point);
    return true;
}

} // namespace detail

} // namespace korvel::platform
