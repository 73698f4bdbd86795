// The read-only text view ("EDIT"); the list and the combo box are in list_box.cpp and
// combo_box.cpp.
#include "platform/text_controls.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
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

// ---- the text view -----------------------------------------------------------------------------

constexpr std::string_view edit_class = "EDIT";
constexpr int edit_pad = 2;
constexpr int column_step = 8;

struct EditData {
    Handle font = 0;
    int top_line = 0; // the first line shown
    int x_offset = 0; // pixels scrolled to the left
    int sel_start = 0;
    int sel_end = 0;
};

std::unordered_map<Handle, EditData>& edits() {
    static std::unordered_map<Handle, EditData> e;
    return e;
}
EditData* edit_of(Handle h) {
    auto it = edits().find(h);
    return it == edits().end() ? nullptr : &it->second;
}

bool wraps(Handle h) {
    const std::uint32_t st = style_of(h);
    return (st & edit_style::multi_line) && !(st & style::hscroll) &&
           !(st & edit_style::auto_hscroll);
}

std::uint32_t edit_format(Handle h) {
    std::uint32_t f = text_flags::no_prefix | text_flags::expand_tabs;
    if (!(style_of(h) & edit_style::multi_line)) f |= text_flags::single_line;
    if (wraps(h)) f |= text_flags::word_break;
    return f;
}

// The text's extent as drawn: its width and its number of lines.
std::pair<int, int> edit_extent(Handle h, const EditData& d) {
    const std::string text = window_text(h);
    const Rect c = client_rect(h);
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, usable_font(d.font));
    Rect r{0, 0, std::max(1, c.width() - 2 * edit_pad), 0};
    if (!text.empty()) draw_text(dc, text, &r, edit_format(h) | text_flags::calc_rect);
    select_object(dc, old);
    delete_dc(dc);
    const int lh = line_height(d.font);
    return {text.empty() ? 0 : r.width(), text.empty() ? 0 : (r.height() + lh - 1) / lh};
}

ScrollState edit_vertical(Handle h, const EditData& d) {
    const int lines = edit_extent(h, d).second;
    const int page = std::max(1, client_rect(h).height() / line_height(d.font));
    return {d.top_line, lines, page};
}
ScrollState edit_horizontal(Handle h, const EditData& d) {
    const int width = edit_extent(h, d).first;
    return {d.x_offset, width, std::max(1, client_rect(h).width() - 2 * edit_pad)};
}

void edit_clamp(Handle h, EditData& d) {
    d.top_line = std::clamp(d.top_line, 0, edit_vertical(h, d).max_pos());
    d.x_offset = std::clamp(d.x_offset, 0, edit_horizontal(h, d).max_pos());
}

void edit_changed(Handle h) {
    if (EditData* d = edit_of(h)) edit_clamp(h, *d);
    invalidate_rect(h, nullptr, true);
    send_message(h, msg::nc_paint, 1, 0);
}

void paint_edit(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    EditData* d = edit_of(h);
    const Rect c = client_rect(h);
    set_text_color(dc, sys_color(8));
    set_bk_color(dc, sys_color(5));
    const Handle parent = get_parent(h);
    Handle brush =
        parent ? static_cast<Handle>(send_message(parent, msg::ctl_color_static, dc, h)) : 0;
    if (!brush || object_type(brush) != GdiType::Brush)
        brush = sys_color_brush(gfx::SystemColor::ButtonFace);
    fill_rect(dc, c, brush);
    if (d && is_window(h)) {
        const Handle old = select_object(dc, usable_font(d->font));
        set_bk_mode(dc, transparent_mode);
        const int lh = line_height(d->font);
        // A margin at the sides only: the lines use the whole height.
        Rect r{edit_pad - d->x_offset, -d->top_line * lh, c.width() - edit_pad, c.height() + lh};
        if (!wraps(h)) r.right = std::max(r.right, r.left + (1 << 15));
        draw_text(dc, window_text(h), &r, edit_format(h));
        select_object(dc, old);
    }
    end_paint(h, pi);
}

void edit_scroll(Handle h, bool vertical, int request) {
    EditData* d = edit_of(h);
    if (!d) return;
    if (vertical)
        d->top_line = scrolled(edit_vertical(h, *d), request, 1);
    else
        d->x_offset = scrolled(edit_horizontal(h, *d), request, column_step);
    edit_changed(h);
}

LResult edit_proc(Handle h, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::nc_create:
        edits().try_emplace(h);
        break;
    case msg::nc_destroy:
        edits().erase(h);
        break;
    case msg::get_dlg_code:
        return dialog_code::want_arrows | dialog_code::want_chars | dialog_code::has_set_sel;
    case msg::set_font:
        if (EditData* d = edit_of(h)) d->font = static_cast<Handle>(wp);
        if (lo_word(static_cast<std::uint64_t>(lp))) edit_changed(h);
        return 0;
    case msg::get_font:
        if (EditData* d = edit_of(h)) return d->font;
        return 0;
    case msg::set_text: {
        const LResult r = def_window_proc(h, m, wp, lp);
        if (EditData* d = edit_of(h)) d->top_line = d->x_offset = d->sel_start = d->sel_end = 0;
        edit_changed(h);
        return r;
    }
    case msg::size:
        edit_changed(h);
        break;
    case msg::erase_background:
        return 1;
    case msg::paint:
        paint_edit(h);
        return 0;
    case msg::nc_paint: {
        const LResult r = def_window_proc(h, m, wp, lp);
        if (EditData* d = edit_of(h)) paint_bars(h, edit_vertical(h, *d), edit_horizontal(h, *d));
        return r;
    }
    case msg::nc_lbutton_down:
        if (static_cast<int>(wp) == hit::vscroll || static_cast<int>(wp) == hit::hscroll) {
            if (EditData* d = edit_of(h))
                click_bar(h, static_cast<int>(wp), point_of(lp), edit_vertical(h, *d),
                          edit_horizontal(h, *d));
            return 0;
        }
        break;
    case msg::vscroll:
    case msg::hscroll:
        edit_scroll(h, m == msg::vscroll, lo_word(wp));
        return 0;
    case msg::lbutton_down:
        if (get_focus() != h) set_focus(h);
        return 0;
    case msg::mouse_wheel: {
        const int delta = static_cast<std::int16_t>(hi_word(wp));
        for (int i = 0; i < 3; ++i)
            edit_scroll(h, true, delta > 0 ? scroll_request::line_up : scroll_request::line_down);
        return 0;
    }
    case msg::key_down:
        switch (static_cast<int>(wp)) {
        case vk::up:
            edit_scroll(h, true, scroll_request::line_up);
            return 0;
        case vk::down:
            edit_scroll(h, true, scroll_request::line_down);
            return 0;
        case vk::prior:
            edit_scroll(h, true, scroll_request::page_up);
            return 0;
        case vk::next:
            edit_scroll(h, true, scroll_request::page_down);
            return 0;
        case vk::home:
            edit_scroll(h, true, scroll_request::top);
            return 0;
        case vk::end:
            edit_scroll(h, true, scroll_request::bottom);
            return 0;
        case vk::left:
            edit_scroll(h, false, scroll_request::line_up);
            return 0;
        case vk::right:
            edit_scroll(h, false, scroll_request::line_down);
            return 0;
        default:
            break;
        }
        break;
    case msg::char_:
        return 0; // read-only
    case edit_msg::set_sel: {
        EditData* d = edit_of(h);
        if (!d) return 0;
        const int len = static_cast<int>(window_text(h).size());
        auto at = [len](std::int64_t v) {
            return v < 0 ? len : static_cast<int>(std::min<std::int64_t>(v, len));
        };
        d->sel_start = at(static_cast<std::int64_t>(wp));
        d->sel_end = at(lp);
        return 1;
    }
    case edit_msg::get_sel:
        if (EditData* d = edit_of(h)) return make_long(d->sel_start, d->sel_end);
        return 0;
    case edit_msg::line_scroll:
        if (EditData* d = edit_of(h)) {
            d->x_offset += static_cast<int>(static_cast<std::int64_t>(wp)) * column_step;
            d->top_line += static_cast<int>(lp);
            edit_changed(h);
            return 1;
        }
        return 0;
    case edit_msg::get_line_count:
        if (EditData* d = edit_of(h)) return std::max(1, edit_extent(h, *d).second);
        return 0;
    case edit_msg::get_first_visible_line:
        if (EditData* d = edit_of(h)) return d->top_line;
        return 0;
    case edit_msg::set_read_only:
        return 1;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

void register_text_controls() {
    detail::register_control_class(edit_class, &edit_proc);
    detail::register_list_box_class();
    detail::register_combo_box_class();
}

} // namespace korvel::platform
