// How menus look: measuring and drawing entries, and laying out popups and menu bars.
#include "platform/menus/menu_draw.h"

#include "platform/core/core_internal.h"

#include <algorithm>
#include <cctype>

namespace korvel::platform::menu_detail {

using namespace detail;

// ---- metrics of our own drawing ------------------------------------------------------------

int entry_height() {
    // The least height of a text entry, taken from a system metric.
    return system_metric(15);
}

ColorRef sys_colour(gfx::SystemColor c) {
    return gfx::system_color(c);
}

Handle menu_font() {
    return stock_object(stock::default_gui_font);
}

// Empty rectangles are skipped; a brush is made for each call and deleted right after it is used.
void fill(Handle dc, const Rect& r, ColorRef c) {
    if (r.empty()) return;
    Handle b = create_solid_brush(c);
    fill_rect(dc, r, b);
    delete_object(b);
}

// Measures with calc_rect starting from an empty rectangle. Empty text gives 0 by 0 without using
// the DC.
Size text_size(Handle dc, std::string_view text) {
    if (text.empty()) return {0, 0};
    Rect r{0, 0, 0, 0};
    draw_text(dc, text, &r, text_flags::calc_rect | text_flags::single_line);
    return {r.width(), r.height()};
}

// The text before the first tab, and the shortcut text after it.
std::pair<std::string_view, std::string_view> split_tab(std::string_view text) {
    // Only the first tab splits: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Text without a tab has
    // an empty shortcut.
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// 0 by 0 when bitmap_info fails for the handle.
Size bitmap_size(Handle bitmap) {
    std::optional<BitmapInfo> b = bitmap_info(bitmap);
    return b ? Size{b->width, b->height} : Size{0, 0};
}

// Asks the owner for an owner-drawn entry's size.
Size measure_owner_drawn(Handle owner, const MenuEntry& e) {
    // The owner fills in the size while it handles measure_item. Both sides are clamped to the
    // largest entry size, and a zero height is replaced by the callers.
    MeasureItemInfo info;
    info.control_type = owner_draw::control_menu;
    info.item_id = e.id;
    info.item_data = e.item_data;
    send_message(owner, msg::measure_item, 0, reinterpret_cast<LParam>(&info));
    return {static_cast<int>(std::min<std::uint32_t>(info.item_width, max_entry_width)),
            static_cast<int>(std::min<std::uint32_t>(info.item_height, max_entry_height))};
}

// ---- drawing entries -----------------------------------------------------------------------

std::uint32_t owner_draw_state(const MenuEntry& e, bool selected) {
    // Maps selection and the grayed, disabled and checked states to the owner-draw state bits.
    std::uint32_t s = 0;
    if (selected) s |= owner_draw::state_selected;
    if (e.state & menu_flag::grayed) s |= owner_draw::state_grayed;
    if (e.state & menu_flag::disabled) s |= owner_draw::state_disabled;
    if (e.state & menu_flag::checked) s |= owner_draw::state_checked;
    return s;
}

void draw_arrow(Handle dc, const Rect& r, ColorRef c);

// Hands an owner-drawn entry to its owner, the DC reset to the menu font and colours first and
// put back afterwards. The arrow of a submenu opener in a popup is ours to draw, in the text
// colour the owner drew with.
void draw_owner_entry(Handle owner, Handle menu, const MenuEntry& e, Handle dc, const Rect& r,
                      bool selected, std::uint32_t action, Arrow arrow) {
    // The DC is restored only if save_dc returned a nonzero level.
    const int saved = save_dc(dc);
    select_object(dc, menu_font());
    set_text_color(dc, sys_colour(gfx::SystemColor::MenuText));
    set_bk_color(dc, sys_colour(gfx::SystemColor::Menu));
    set_bk_mode(dc, opaque_mode);
    DrawItemInfo info;
    info.control_type = owner_draw::control_menu;
    info.item_id = e.id;
    info.item_action = action;
    info.item_state = owner_draw_state(e, selected);
    info.item_window = menu;
    info.dc = dc;
    info.item_rect = r;
    info.item_data = e.item_data;
    send_message(owner, msg::draw_item, 0, reinterpret_cast<LParam>(&info));
    // The arrow takes the text colour that is in the DC after the owner has drawn.
    if (arrow == Arrow::IfSubmenu && e.opens_submenu()) draw_arrow(dc, r, text_color(dc));
    if (saved) restore_dc(dc, saved);
}

void draw_check(Handle dc, const Rect& column, ColorRef c) {
    // A tick: a short stroke down to the right, then a long one up, three pixels thick.
    const int x = column.left + (column.width() - 7) / 2;
    const int y = column.top + (column.height() - 7) / 2;
    static const int drop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i)
        fill(dc, {x + i, y + drop[i], x + i + 1, y + drop[i] + 3}, c);
}

void draw_arrow(Handle dc, const Rect& r, ColorRef c) {
    // Four one-pixel columns, 12 pixels in from the right edge, of heights 7, 5, 3 and 1 (i = 0
    // covers cy-3 to cy+4), make a right-pointing triangle.
    const int x = r.right - 12;
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i)
        fill(dc, {x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, c);
}

// Draws text in an entry: grayed entries look etched unless they are selected.
void draw_entry_text(Handle dc, std::string_view text, Rect r, std::uint32_t format, ColorRef c,
                     bool etched) {
    if (text.empty()) return;
    set_bk_mode(dc, transparent_mode);
    // The etched look draws the text in the highlight colour one pixel down and to the right, then
    // in the shadow colour on top.
    if (etched) {
        set_text_color(dc, sys_colour(gfx::SystemColor::ButtonHighlight));
        Rect shifted = r.translated(1, 1);
        draw_text(dc, text, &shifted, format);
        set_text_color(dc, sys_colour(gfx::SystemColor::ButtonShadow));
    } else {
        set_text_color(dc, c);
    }
    draw_text(dc, text, &r, format);
}

// Our own drawing of a popup entry.
void draw_plain_entry(Handle dc, const MenuEntry& e, const Rect& r, bool selected) {
    const int saved = save_dc(dc);
    select_object(dc, menu_font());
    const bool inactive = e.is_inactive();
    const ColorRef back =
        selected ? sys_colour(gfx::SystemColor::Highlight) : sys_colour(gfx::SystemColor::Menu);
    if (e.is_separator()) {
        fill(dc, r, sys_colour(gfx::SystemColor::Menu));
        // Two one-pixel lines across the middle, shadow above highlight, with one pixel of margin
        // on each side.
        const int y = r.top + r.height() / 2 - 1;
        fill(dc, {r.left + 1, y, r.right - 1, y + 1}, sys_colour(gfx::SystemColor::ButtonShadow));
        fill(dc, {r.left + 1, y + 1, r.right - 1, y + 2},
             sys_colour(gfx::SystemColor::ButtonHighlight));
        if (saved) restore_dc(dc, saved);
        return;
    }
    fill(dc, r, back);
    // A selected inactive entry is drawn in gray text on the highlight; a selected active one is
    // drawn in highlight text.
    const ColorRef ink = selected && inactive ? sys_colour(gfx::SystemColor::GrayText)
                         : selected           ? sys_colour(gfx::SystemColor::HighlightText)
                                              : sys_colour(gfx::SystemColor::MenuText);
    const bool etched = inactive && !selected;
    // The check column runs from the entry's left edge to 2 pixels short of text_left.
    if (e.state & menu_flag::checked)
        draw_check(dc, {r.left, r.top, r.left + text_left - 2, r.bottom},
                   etched ? sys_colour(gfx::SystemColor::ButtonShadow) : ink);
    if (e.type & menu_flag::bitmap) {
        const Size b = bitmap_size(e.bitmap);
        // If no memory DC can be made or the bitmap cannot be selected, no bitmap is drawn, but
        // the background is already filled.
        if (Handle mem = create_compatible_dc(dc)) {
            Handle old = select_object(mem, e.bitmap);
            if (old) {
                bit_blt(dc, r.left + text_left, r.top + (r.height() - b.height) / 2, b.width,
                        b.height, mem, 0, 0, rop::src_copy);
                select_object(mem, old);
            }
            delete_dc(mem);
        }
    } else {
        auto [label, shortcut] = split_tab(e.text);
        // Both parts share one rectangle: the label is aligned left and the shortcut right.
        Rect tr{r.left + text_left, r.top, r.right - text_right, r.bottom};
        draw_entry_text(dc, label, tr, text_flags::single_line | text_flags::vcenter, ink, etched);
        draw_entry_text(dc, shortcut, tr,
                        text_flags::single_line | text_flags::vcenter | text_flags::right, ink,
                        etched);
    }
    if (e.opens_submenu())
        draw_arrow(dc, r, etched ? sys_colour(gfx::SystemColor::ButtonShadow) : ink);
    if (saved) restore_dc(dc, saved);
}

void draw_bar_entry(Handle dc, const MenuEntry& e, const Rect& r, bool selected) {
    // Separators and empty rectangles draw nothing on a bar; bar entries show only the label,
    // centred, without the shortcut.
    if (e.is_separator() || r.empty()) return;
    const int saved = save_dc(dc);
    select_object(dc, menu_font());
    const bool inactive = e.is_inactive();
    fill(dc, r,
         selected ? sys_colour(gfx::SystemColor::Highlight) : sys_colour(gfx::SystemColor::Menu));
    const ColorRef ink = selected && inactive ? sys_colour(gfx::SystemColor::GrayText)
                         : selected           ? sys_colour(gfx::SystemColor::HighlightText)
                                              : sys_colour(gfx::SystemColor::MenuText);
    if (e.type & menu_flag::bitmap) {
        const Size b = bitmap_size(e.bitmap);
        if (Handle mem = create_compatible_dc(dc)) {
            Handle old = select_object(mem, e.bitmap);
            if (old) {
                bit_blt(dc, r.left + (r.width() - b.width) / 2, r.top + (r.height() - b.height) / 2,
                        b.width, b.height, mem, 0, 0, rop::src_copy);
                select_object(mem, old);
            }
            delete_dc(mem);
        }
    } else {
        draw_entry_text(dc, split_tab(e.text).first, r,
                        text_flags::single_line | text_flags::vcenter | text_flags::center, ink,
                        inactive && !selected);
    }
    if (saved) restore_dc(dc, saved);
}

// ---- layout --------------------------------------------------------------------------------

std::optional<PopupLayout> layout_popup(Handle owner, Handle menu) {
    // First every entry is measured, then the entries are placed in columns that start at each
    // break.
    MenuObject* m = menu_object(menu);
    if (!m) return std::nullopt;
    std::vector<Size> sizes;
    std::vector<bool> breaks;
    {
        MeasureDc mdc;
        for (std::size_t i = 0;; ++i) {
            // The entry is looked up again on each turn and copied, not referenced, because an
            // owner answering measure_item may change or destroy the menu. If the menu is
            // destroyed, the result is nullopt.
            m = menu_object(menu); // the owner may change the menu while it measures
            if (!m) return std::nullopt;
            if (i >= m->entries.size()) break;
            const MenuEntry e = m->entries[i];
            Size s;
            if (e.is_owner_drawn()) {
                // Owner-drawn separators too: the owner decides their height (a 2007-style
                // separator is 10 pixels high).
                s = measure_owner_drawn(owner, e);
                // The check allowance is added to the owner's width; a zero height falls back to
                // the separator height or the entry height.
                s.width += check_allowance;
                if (s.height == 0) s.height = e.is_separator() ? separator_height : entry_height();
            } else if (e.is_separator()) {
                s = {0, separator_height};
            } else if (e.type & menu_flag::bitmap) {
                const Size b = bitmap_size(e.bitmap);
                s = {text_left + b.width + text_right, std::max(entry_height(), b.height + 2)};
            } else {
                auto [label, shortcut] = split_tab(e.text);
                const Size l = text_size(mdc.dc(), label);
                const Size k = text_size(mdc.dc(), shortcut);
                s.width = text_left + l.width + (shortcut.empty() ? 0 : accelerator_gap + k.width) +
                          text_right;
                s.height = std::max({entry_height(), l.height + 4, k.height + 4});
            }
            sizes.push_back(s);
            // A break on the first entry is ignored, because there is no column before it to
            // close.
            breaks.push_back(i > 0 && (e.type & (menu_flag::menu_break | menu_flag::bar_break)));
        }
    }
    PopupLayout out;
    out.rects.resize(sizes.size());
    int x = popup_frame, y = popup_frame, column_width = 0, bottom = popup_frame;
    std::size_t column_start = 0;
    // Gives every entry in the closing column the width of its widest entry, then moves x past the
    // column.
    auto close_column = [&](std::size_t end) {
        for (std::size_t k = column_start; k < end; ++k)
            out.rects[k].right = out.rects[k].left + column_width;
        x += column_width;
        column_width = 0;
        column_start = end;
    };
    // Example: widths 50 and 80, then a break, then 60. The first column spans popup_frame to
    // popup_frame+80, and the second column starts there at y = popup_frame.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (breaks[i]) {
            close_column(i);
            y = popup_frame;
        }
        out.rects[i] = {x, y, x, y + sizes[i].height};
        column_width = std::max(column_width, sizes[i].width);
        y += sizes[i].height;
        bottom = std::max(bottom, y);
    }
    close_column(sizes.size());
    // The width runs to the end of the last column, the height to the bottom of the tallest
    // column, each with the frame added.
    out.size = {x + popup_frame, bottom + popup_frame};
    return out;
}

// Entry rectangles of a window's menu bar, in window coordinates.
std::vector<Rect> layout_bar(Handle window_handle, Handle menu) {
    // One row across the window's bar strip, without wrapping. Nothing is laid out when the strip
    // is empty or the menu is dead, and the result is empty if the menu is destroyed while it is
    // being measured.
    const Rect strip = menu_bar_rect(window_handle);
    std::vector<Rect> rects;
    if (strip.empty() || !menu_object(menu)) return rects;
    std::vector<int> widths;
    std::size_t right_from = SIZE_MAX;
    {
        MeasureDc mdc;
        for (std::size_t i = 0;; ++i) {
            MenuObject* m = menu_object(menu);
            if (!m) return {};
            if (i >= m->entries.size()) break;
            const MenuEntry e = m->entries[i];
            int w = 0;
            if (e.is_owner_drawn())
                w = measure_owner_drawn(window_handle, e).width;
            else if (e.is_separator())
                w = 0;
            else if (e.type & menu_flag::bitmap)
                w = bitmap_size(e.bitmap).width + bar_item_padding;
            else
                w = text_size(mdc.dc(), split_tab(e.text).first).width + 2 * bar_item_padding;
            widths.push_back(w);
            // The first entry with the help flag, and every entry after it, is pushed to the right
            // end of the strip.
            if ((e.type & menu_flag::help) && right_from == SIZE_MAX) right_from = i;
        }
    }
    int x = strip.left;
    int tail = 0;
    // When no entry has the help flag, right_from stays SIZE_MAX and this loop does not run.
    for (std::size_t i = right_from; i < widths.size(); ++i)
        tail += widths[i];
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The help group never moves left of where it would otherwise start. For a strip from 0 to
        // 400 with widths 50, 60 and 40 and help at index 2, tail is 40, so x = max(110, 360) =
        // 360.
        if (i == right_from) x = std::max(x, strip.right - tail);
        rects.push_back({x, strip.top, x + widths[i], strip.bottom});
        x += widths[i];
    }
    return rects;
}

} // namespace korvel::platform::menu_detail
