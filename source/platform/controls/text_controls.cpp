// The list ("LISTBOX").
#include "platform/text_controls.h"

#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/case_fold.h"
#include "platform/gfx/utf8.h"
#include "platform/menu.h"
#include "platform/window_system.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>
#include <vector>

namespace korvel::platform {

namespace {

constexpr int bar = 16; // scroll-bar thickness, as the non-client layout reserves it

std::uint32_t style_of(Handle h) {
    return static_cast<std::uint32_t>(get_window_long(h, window_long::style));
}

Point point_of(LParam lp) {
    const auto v = static_cast<std::uint64_t>(lp);
    return {static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
}

// The line height of a font (the system font for 0 or a stale handle).
Handle usable_font(Handle font) {
    return font && object_type(font) == GdiType::Font ? font : stock_object(stock::system_font);
}

int line_height(Handle font) {
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, usable_font(font));
    TextMetricsInfo tm;
    const int h = get_text_metrics(dc, &tm) ? tm.height : 16;
    select_object(dc, old);
    delete_dc(dc);
    return std::max(1, h);
}

// ---- scroll bars in the non-client strips ------------------------------------------------------

struct ScrollState {
    int pos = 0;
    int range = 0; // everything there is
    int page = 0;  // what fits
    int max_pos() const { return std::max(0, range - page); }
};

// The strips in window coordinates.
Rect vertical_strip(Handle h) {
    const Rect w = window_rect(h);
    const Point c = client_to_screen(h, {0, 0});
    const Rect cr = client_rect(h);
    const int x = c.x - w.left + cr.width(), y = c.y - w.top;
    return {x, y, x + bar, y + cr.height()};
}
Rect horizontal_strip(Handle h) {
    const Rect w = window_rect(h);
    const Point c = client_to_screen(h, {0, 0});
    const Rect cr = client_rect(h);
    const int x = c.x - w.left, y = c.y - w.top + cr.height();
    return {x, y, x + cr.width(), y + bar};
}

void arrow(Handle dc, Rect box, int direction) { // 0 up, 1 down, 2 left, 3 right
    Rect face = box;
    fill_rect(dc, face, sys_color_brush(gfx::SystemColor::ButtonFace));
    draw_edge(dc, &face, edge::raised, edge_side::rect);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    std::array<Point, 3> p{};
    switch (direction) {
    case 0:
        p = {Point{cx - 4, cy + 2}, Point{cx + 4, cy + 2}, Point{cx, cy - 2}};
        break;
    case 1:
        p = {Point{cx - 4, cy - 2}, Point{cx + 4, cy - 2}, Point{cx, cy + 2}};
        break;
    case 2:
        p = {Point{cx + 2, cy - 4}, Point{cx + 2, cy + 4}, Point{cx - 2, cy}};
        break;
    default:
        p = {Point{cx - 2, cy - 4}, Point{cx - 2, cy + 4}, Point{cx + 2, cy}};
        break;
    }
    const Handle old_brush = select_object(dc, sys_color_brush(gfx::SystemColor::ButtonText));
    const Handle pen = create_pen(0, 1, sys_color(18));
    const Handle old_pen = select_object(dc, pen);
    polygon(dc, p);
    select_object(dc, old_pen);
    select_object(dc, old_brush);
    delete_object(pen);
}

// Where the thumb lies along a track of `length` pixels; empty when everything fits.
std::optional<std::pair<int, int>> thumb(const ScrollState& s, int length) {
    if (s.range <= s.page || s.page <= 0 || length <= 0) return std::nullopt;
    const int size = std::clamp(length * s.page / s.range, 8, length);
    const int start = (length - size) * std::clamp(s.pos, 0, s.max_pos()) / s.max_pos();
    return std::pair{start, size};
}

void paint_bar(Handle dc, Rect strip, bool vertical, const ScrollState& s) {
    if (strip.empty()) return;
    fill_rect(dc, strip, sys_color_brush(gfx::SystemColor::ScrollBar));
    const int len = vertical ? strip.height() : strip.width();
    const int arrow_len = std::min(bar, len / 2);
    if (vertical) {
        arrow(dc, {strip.left, strip.top, strip.right, strip.top + arrow_len}, 0);
        arrow(dc, {strip.left, strip.bottom - arrow_len, strip.right, strip.bottom}, 1);
    } else {
        arrow(dc, {strip.left, strip.top, strip.left + arrow_len, strip.bottom}, 2);
        arrow(dc, {strip.right - arrow_len, strip.top, strip.right, strip.bottom}, 3);
    }
    if (auto t = thumb(s, len - 2 * arrow_len)) {
        Rect r = vertical ? Rect{strip.left, strip.top + arrow_len + t->first, strip.right,
                                 strip.top + arrow_len + t->first + t->second}
                          : Rect{strip.left + arrow_len + t->first, strip.top,
                                 strip.left + arrow_len + t->first + t->second, strip.bottom};
        fill_rect(dc, r, sys_color_brush(gfx::SystemColor::ButtonFace));
        draw_edge(dc, &r, edge::raised, edge_side::rect);
    }
}

void paint_bars(Handle h, const ScrollState& v, const ScrollState& hz) {
    const std::uint32_t st = style_of(h);
    if (!(st & (style::vscroll | style::hscroll))) return;
    const Handle dc = get_window_dc(h);
    if (!dc) return;
    const Rect vs = vertical_strip(h), hs = horizontal_strip(h);
    if (st & style::vscroll) paint_bar(dc, vs, true, v);
    if (st & style::hscroll) paint_bar(dc, hs, false, hz);
    if ((st & style::vscroll) && (st & style::hscroll))
        fill_rect(dc, {vs.left, hs.top, vs.right, hs.bottom},
                  sys_color_brush(gfx::SystemColor::ButtonFace));
    release_dc(h, dc);
}

// A click in a scroll-bar area becomes the scroll request it stands for.
void click_bar(Handle h, int hit_code, Point screen, const ScrollState& v, const ScrollState& hz) {
    const Rect w = window_rect(h);
    const Point p{screen.x - w.left, screen.y - w.top};
    const bool vertical = hit_code == hit::vscroll;
    const Rect strip = vertical ? vertical_strip(h) : horizontal_strip(h);
    const ScrollState& s = vertical ? v : hz;
    const int at = vertical ? p.y - strip.top : p.x - strip.left;
    const int len = vertical ? strip.height() : strip.width();
    const int arrow_len = std::min(bar, len / 2);
    int request;
    if (at < arrow_len) {
        request = scroll_request::line_up;
    } else if (at >= len - arrow_len) {
        request = scroll_request::line_down;
    } else {
        const auto t = thumb(s, len - 2 * arrow_len);
        if (!t) return;
        const int in_track = at - arrow_len;
        if (in_track >= t->first && in_track < t->first + t->second) return;
        request = in_track < t->first ? scroll_request::page_up : scroll_request::page_down;
    }
    send_message(h, vertical ? msg::vscroll : msg::hscroll, static_cast<WParam>(request), 0);
}

int scrolled(const ScrollState& s, int request, int line) {
    switch (request) {
    case scroll_request::line_up:
        return s.pos - line;
    case scroll_request::line_down:
        return s.pos + line;
    case scroll_request::page_up:
        return s.pos - std::max(line, s.page);
    case scroll_request::page_down:
        return s.pos + std::max(line, s.page);
    case scroll_request::top:
        return 0;
    case scroll_request::bottom:
        return s.max_pos();
    default:
        return s.pos;
    }
}

// ---- the list ----------------------------------------------------------------------------------

constexpr std::string_view list_class = "LISTBOX";

struct ListRow {
    std::string text;
    std::uint64_t data = 0;
};

struct ListData {
    std::vector<ListRow> rows;
    int selected = -1;
    int top = 0;
    Handle font = 0;
};

std::unordered_map<Handle, ListData>& lists() {
    static std::unordered_map<Handle, ListData> l;
    return l;
}
ListData* list_of(Handle h) {
    auto it = lists().find(h);
    return it == lists().end() ? nullptr : &it->second;
}

int row_height(const ListData& d) {
    return line_height(d.font) + 2;
}
int visible_rows(Handle h, const ListData& d) {
    return std::max(1, (client_rect(h).height() - 2) / row_height(d));
}
ScrollState list_vertical(Handle h, const ListData& d) {
    return {d.top, static_cast<int>(d.rows.size()), visible_rows(h, d)};
}

void list_changed(Handle h) {
    if (ListData* d = list_of(h)) {
        const int rows = visible_rows(h, *d);
        const int count = static_cast<int>(d->rows.size());
        d->top = std::clamp(d->top, 0, std::max(0, count - rows));
    }
    invalidate_rect(h, nullptr, true);
    send_message(h, msg::nc_paint, 1, 0);
}

void ensure_visible(Handle h, ListData& d) {
    const int rows = visible_rows(h, d);
    if (d.selected >= 0) {
        if (d.selected < d.top) d.top = d.selected;
        if (d.selected >= d.top + rows) d.top = d.selected - rows + 1;
    }
}

void notify(Handle h, std::uint32_t code) {
    if (!(style_of(h) & list_box_style::notify)) return;
    if (const Handle parent = get_parent(h))
        send_message(parent, msg::command, command_wparam(dialog_control_id(h), code), h);
}

void select_row(Handle h, int index, bool by_user) {
    ListData* d = list_of(h);
    if (!d || d->rows.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(d->rows.size()) - 1);
    const bool changed = index != d->selected;
    d->selected = index;
    ensure_visible(h, *d);
    list_changed(h);
    if (changed && by_user) notify(h, list_box_notify::sel_change);
}

void paint_list(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    const Rect c = client_rect(h);
    set_text_color(dc, sys_color(8));
    set_bk_color(dc, sys_color(5));
    const Handle parent = get_parent(h);
    Handle brush =
        parent ? static_cast<Handle>(send_message(parent, msg::ctl_color_listbox, dc, h)) : 0;
    if (!brush || object_type(brush) != GdiType::Brush)
        brush = sys_color_brush(gfx::SystemColor::Window);
    const ColorRef row_text = text_color(dc);
    fill_rect(dc, c, brush);
    ListData* d = is_window(h) ? list_of(h) : nullptr;
    if (d) {
        const Handle old = select_object(dc, usable_font(d->font));
        set_bk_mode(dc, transparent_mode);
        const int rh = row_height(*d);
        const bool focused = get_focus() == h;
        const bool owner_drawn = (style_of(h) & list_box_style::owner_draw_fixed) != 0;
        for (int i = d->top, y = 1; i < static_cast<int>(d->rows.size()) && y < c.height();
             ++i, y += rh) {
            const Rect row{1, y, c.width() - 1, std::min(y + rh, c.height())};
            const bool sel = i == d->selected;
            const ListRow& entry = d->rows[static_cast<std::size_t>(i)];
            if (owner_drawn && parent) {
                DrawItemInfo di;
                di.control_type = owner_draw_list_box;
                di.control_id = static_cast<std::uint32_t>(dialog_control_id(h));
                di.item_id = static_cast<std::uint32_t>(i);
                di.item_action = owner_draw::action_draw_entire;
                di.item_state = (sel ? owner_draw::state_selected : 0) |
                                (sel && focused ? owner_draw::state_focus : 0);
                di.item_window = h;
                di.dc = dc;
                di.item_rect = row;
                di.item_data = entry.data;
                send_message(parent, msg::draw_item, di.control_id, reinterpret_cast<LParam>(&di));
                continue;
            }
            if (sel) fill_rect(dc, row, sys_color_brush(gfx::SystemColor::Highlight));
            set_text_color(dc, sel ? sys_color(14) : row_text);
            Rect text{row.left + 2, row.top + 1, row.right - 2, row.bottom};
            draw_text(dc, entry.text, &text,
                      text_flags::single_line | text_flags::no_prefix | text_flags::expand_tabs);
            if (sel && focused) draw_focus_rect(dc, row);
        }
        select_object(dc, old);
    }
    end_paint(h, pi);
}

LResult list_proc(Handle h, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::nc_create:
        lists().try_emplace(h);
        break;
    case msg::nc_destroy:
        lists().erase(h);
        break;
    case msg::get_dlg_code:
        // Letters are left to the dialog, where they reach the controls' mnemonics, unless the
        // list types ahead.
        return dialog_code::want_arrows |
               ((style_of(h) & list_box_style::type_ahead) ? dialog_code::want_chars : 0);
    case msg::set_font:
        if (ListData* d = list_of(h)) d->font = static_cast<Handle>(wp);
        if (lo_word(static_cast<std::uint64_t>(lp))) list_changed(h);
        return 0;
    case msg::get_font:
        if (ListData* d = list_of(h)) return d->font;
        return 0;
    case msg::size:
        list_changed(h);
        break;
    case msg::erase_background:
        return 1;
    case msg::paint:
        paint_list(h);
        return 0;
    case msg::nc_paint: {
        const LResult r = def_window_proc(h, m, wp, lp);
        if (ListData* d = list_of(h)) paint_bars(h, list_vertical(h, *d), {});
        return r;
    }
    case msg::nc_lbutton_down:
        if (static_cast<int>(wp) == hit::vscroll) {
            if (ListData* d = list_of(h))
                click_bar(h, hit::vscroll, point_of(lp), list_vertical(h, *d), {});
            return 0;
        }
        break;
    case msg::vscroll:
        if (ListData* d = list_of(h)) {
            d->top = scrolled(list_vertical(h, *d), lo_word(wp), 1);
            list_changed(h);
        }
        return 0;
    case msg::set_focus:
    case msg::kill_focus:
        invalidate_rect(h, nullptr, false);
        return 0;
    case msg::lbutton_down:
    case msg::lbutton_dblclk: {
        if (get_focus() != h) set_focus(h);
        ListData* d = list_of(h);
        if (!d) return 0;
        const Point p = point_of(lp);
        if (p.y < 1) return 0;
        const int index = d->top + (p.y - 1) / row_height(*d);
        if (index < static_cast<int>(d->rows.size())) {
            select_row(h, index, true);
            if (m == msg::lbutton_dblclk) notify(h, list_box_notify::dbl_clk);
        }
        return 0;
    }
    case msg::mouse_wheel:
        if (ListData* d = list_of(h)) {
            d->top -= static_cast<std::int16_t>(hi_word(wp)) / 40;
            list_changed(h);
        }
        return 0;
    case msg::key_down: {
        ListData* d = list_of(h);
        if (!d) return 0;
        const int rows = visible_rows(h, *d);
        int to = d->selected;
        switch (static_cast<int>(wp)) {
        case vk::up:
            to = d->selected - 1;
            break;
        case vk::down:
            to = d->selected + 1;
            break;
        case vk::prior:
            to = d->selected - rows;
            break;
        case vk::next:
            to = d->selected + rows;
            break;
        case vk::home:
            to = 0;
            break;
        case vk::end:
            to = static_cast<int>(d->rows.size()) - 1;
            break;
        default:
            return def_window_proc(h, m, wp, lp);
        }
        select_row(h, std::max(0, to), true);
        return 0;
    }
    case msg::char_: {
        // Type-ahead: the next row starting with the letter.
        ListData* d = list_of(h);
        if (!d || d->rows.empty()) return 0;
        const auto c = static_cast<char32_t>(wp);
        const int n = static_cast<int>(d->rows.size());
        for (int step = 1; step <= n; ++step) {
            const int i = (std::max(d->selected, 0) + step) % n;
            const std::string& t = d->rows[static_cast<std::size_t>(i)].text;
            if (!t.empty() && gfx::same_folded(gfx::decode_utf8(t, 0).code, c)) {
                select_row(h, i, true);
                break;
            }
        }
        return 0;
    }
    case list_box_msg::add_string: {
        ListData* d = list_of(h);
        if (!d) return -1;
        const char* text = reinterpret_cast<const char*>(lp);
        d->rows.push_back({text ? text : "", 0});
        list_changed(h);
        return static_cast<LResult>(d->rows.size()) - 1;
    }
    case list_box_msg::delete_string: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return -1;
        d->rows.erase(d->rows.begin() + static_cast<std::ptrdiff_t>(wp));
        const int index = static_cast<int>(wp);
        if (d->selected == index)
            d->selected = -1;
        else if (d->selected > index)
            --d->selected;
        list_changed(h);
        return static_cast<LResult>(d->rows.size());
    }
    case list_box_msg::reset_content:
        if (ListData* d = list_of(h)) {
            d->rows.clear();
            d->selected = -1;
            d->top = 0;
            list_changed(h);
        }
        return 0;
    case list_box_msg::set_cur_sel: {
        ListData* d = list_of(h);
        if (!d) return -1;
        const auto index = static_cast<std::int64_t>(wp);
        if (index < 0 || index >= static_cast<std::int64_t>(d->rows.size())) {
            d->selected = -1;
            list_changed(h);
            return -1;
        }
        select_row(h, static_cast<int>(index), false);
        return index;
    }
    case list_box_msg::get_cur_sel:
        if (ListData* d = list_of(h)) return d->selected;
        return -1;
    case list_box_msg::get_text_len: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return -1;
        return static_cast<LResult>(d->rows[wp].text.size());
    }
    case list_box_msg::get_item_height:
        if (ListData* d = list_of(h)) return row_height(*d);
        return 0;
    case list_box_msg::get_item_data: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return -1;
        return static_cast<LResult>(d->rows[wp].data);
    }
    case list_box_msg::set_item_data: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return -1;
        d->rows[wp].data = static_cast<std::uint64_t>(lp);
        if (style_of(h) & list_box_style::owner_draw_fixed) invalidate_rect(h, nullptr, false);
        return 1;
    }
    case list_box_msg::get_count:
        if (ListData* d = list_of(h)) return static_cast<LResult>(d->rows.size());
        return 0;
    case list_box_msg::get_top_index:
        if (ListData* d = list_of(h)) return d->top;
        return 0;
    case list_box_msg::set_top_index:
        if (ListData* d = list_of(h)) {
            d->top = static_cast<int>(std::min<WParam>(wp, 1u << 30));
            list_changed(h);
        }
        return 0;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

void register_text_controls() {
    register_edit_class();
    detail::register_control_class(list_class, &list_proc);
}

std::optional<std::string> list_box_text(Handle list, int index) {
    ListData* d = is_window(list) ? list_of(list) : nullptr;
    if (!d || index < 0 || index >= static_cast<int>(d->rows.size())) return std::nullopt;
    return d->rows[static_cast<std::size_t>(index)].text;
}

std::optional<int> list_box_selection(Handle list) {
    ListData* d = is_window(list) ? list_of(list) : nullptr;
    if (!d || d->selected < 0 || d->selected >= static_cast<int>(d->rows.size()))
        return std::nullopt;
    return d->selected;
}

} // namespace korvel::platform
