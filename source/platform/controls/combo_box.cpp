// The combo box ("COMBOBOX", combo_box.h): a field, a button and a "LISTBOX" that drops down.
#include "platform/combo_box.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/utf8.h"
#include "platform/list_box.h"
#include "platform/menu.h"
#include "platform/scroll_bar.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace korvel::platform {

namespace {

// The class name registered at the end of this file.
constexpr std::string_view combo_class = "COMBOBOX";
constexpr int edge_width = 2;    // the sunken edge around the field
constexpr int button_width = 16; // a scroll bar's width

std::uint32_t style_of(Handle h) {
    return static_cast<std::uint32_t>(get_window_long(h, window_long::style));
}

// Signed 16-bit halves: a point left of or above the combo box comes out negative.
Point point_of(LParam lp) {
    const auto v = static_cast<std::uint64_t>(lp);
    return {static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
}

// Packs a point back; negative coordinates travel as their 16-bit two's complement and point_of
// restores them.
LParam lparam_of(Point p) {
    return static_cast<LParam>(
        make_long(static_cast<std::uint16_t>(p.x), static_cast<std::uint16_t>(p.y)));
}

Handle usable_font(Handle font) {
    return font && object_type(font) == GdiType::Font ? font : stock_object(stock::system_font);
}

// Measures in a memory dc; when the metrics fail it assumes 16 pixels, and it never answers less
// than 1.
int font_line_height(Handle font) {
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, usable_font(font));
    TextMetricsInfo tm;
    const int h = get_text_metrics(dc, &tm) ? tm.height : 16;
    select_object(dc, old);
    delete_dc(dc);
    return std::max(1, h);
}

// Per-combo state, keyed by window in combos(): it is made at nc_create, filled at create and
// erased at nc_destroy.
struct ComboData {
    Handle list = 0;
    // 0 for a drop-down list, which draws its text itself.
    Handle edit = 0;
    // Kept raw; usable_font checks it wherever it is drawn or measured.
    Handle font = 0;
    // Window height at creation less the field height; 0 when the window was created no taller
    // than the field, and even then drop shows one row.
    int drop_height = 0; // the list's height when dropped (at most)
    bool dropped = false;
    bool pressed_open = false; // dropped by a press on the combo box; its release keeps it open
    // Escape or a press outside the combo box and its list goes back to this row; -1 clears the
    // selection.
    int saved = -1;            // the selection when the list dropped
    // Compared with the field's new text to tell a deletion from a change that should complete.
    std::string typed;         // what the user typed in the field, without the completion
    // Set around the combo box's own writes to the field, so field_changed ignores the change
    // notices they cause.
    bool completing = false;
    std::string shown;         // the field's text when the combo box last handled a change
};

std::unordered_map<Handle, ComboData>& combos() {
    static std::unordered_map<Handle, ComboData> c;
    return c;
}
// The pointer stays valid while other combo boxes are added or erased, because unordered_map keeps
// its elements in place; it dies only when this entry is erased.
ComboData* combo_of(Handle h) {
    auto it = combos().find(h);
    return it == combos().end() ? nullptr : &it->second;
}
// Field -> its combo box and its own procedure (kept here: the field may outlive the combo
// box's data while the windows are destroyed).
struct Field {
    Handle combo = 0;
    // The field's procedure before field_proc replaced it; field_proc passes messages on to it.
    Handle own = 0;
};
std::unordered_map<Handle, Field>& fields() {
    static std::unordered_map<Handle, Field> f;
    return f;
}

// The low two style bits pick the kind, so simple and drop_down both count as editable.
bool editable(Handle h) {
    return (style_of(h) & 0x3) != combo_box_style::drop_down_list;
}

// A font with 16-pixel lines gives a 24-pixel field.
int field_height(const ComboData& d) {
    return font_line_height(d.font) + 8;
}

// The right-hand square inside the edge: with a 100-pixel client it spans x 82 to 98, over the
// full height less the edges.
Rect button_rect(Handle h) {
    const Rect c = client_rect(h);
    return {c.right - edge_width - button_width, edge_width, c.right - edge_width,
            c.bottom - edge_width};
}
Rect text_rect(Handle h) {
    const Rect c = client_rect(h);
    return {edge_width, edge_width, c.right - edge_width - button_width, c.bottom - edge_width};
}

void notify(Handle h, std::uint32_t code) {
    if (const Handle parent = get_parent(h))
        send_message(parent, msg::command, command_wparam(dialog_control_id(h), code), h);
}

// -1 when there is no list or the list has no selection.
int current(const ComboData& d) {
    return d.list ? static_cast<int>(send_message(d.list, list_box_msg::get_cur_sel, 0, 0)) : -1;
}

// Shows the selected row's text in the field.
void show_selection(Handle h, ComboData& d) {
    const int i = current(d);
    // No selection, or a row whose text cannot be read, shows an empty text.
    const std::string text = i >= 0 ? list_box_text(d.list, i).value_or("") : std::string();
    // def_window_proc stores the text directly; combo_proc's own set_text would look the row up
    // again.
    def_window_proc(h, msg::set_text, 0, reinterpret_cast<LParam>(text.c_str()));
    if (d.edit) {
        d.completing = true;
        set_window_text(d.edit, text);
        // Selects the whole field text, from 0 to -1, with completing still set.
        send_message(d.edit, edit_msg::set_sel, 0, static_cast<LParam>(-1));
        d.completing = false;
        d.typed = text;
    }
    invalidate_rect(h, nullptr, true);
}

// The selection moved through the user: the field follows, the parent hears of it.
void selection_moved(Handle h, ComboData& d) {
    show_selection(h, d);
    notify(h, combo_box_notify::sel_change);
}

void select(Handle h, ComboData& d, int index, bool by_user) {
    if (!d.list) return;
    const int before = current(d);
    send_message(d.list, list_box_msg::set_cur_sel, static_cast<WParam>(index), 0);
    // A selection that did not move changes nothing, except that clearing with a negative index
    // when nothing was selected still refreshes the field.
    if (current(d) == before && !(before < 0 && index < 0)) return;
    if (by_user)
        selection_moved(h, d);
    else
        show_selection(h, d);
}

void drop(Handle h, ComboData& d) {
    // Only a visible combo box with a list drops, and only once.
    if (d.dropped || !d.list || !is_visible(h)) return;
    // The parent hears drop_down before the list is measured, so it may still fill the list; its
    // handler may also destroy either window.
    notify(h, combo_box_notify::drop_down);
    if (!is_window(h) || !is_window(d.list)) return;
    d.saved = current(d);
    const int rh = static_cast<int>(send_message(d.list, list_box_msg::get_item_height, 0, 0));
    const int count = static_cast<int>(send_message(d.list, list_box_msg::get_count, 0, 0));
    // With drop_height 100, 16-pixel rows and 10 rows: (100 - 2) / 16 = 6 rows; with 3 rows, 3; an
    // empty list still gets 1.
    const int rows = std::clamp((d.drop_height - 2) / std::max(1, rh), 1, std::max(1, count));
    // The list's frame (border: 1 pixel each side) plus a pixel above and below the rows.
    const int height = rows * rh + 4;
    const Rect w = window_rect(h);
    // Under the field; above it when the screen ends before the list would.
    const int y =
        w.bottom + height > screen_size().height && w.top - height >= 0 ? w.top - height : w.bottom;
    // Topmost and as wide as the combo box, shown without activation, so the focus stays with the
    // combo box or its field.
    set_window_pos(d.list, hwnd_topmost, w.left, y, w.width(), height,
                   swp::no_activate | swp::show_window);
    // A saved row out of view becomes the last visible row: saved 10 with 6 rows and top 0 sets
    // the top to 5.
    if (d.saved >= 0) {
        const int top = static_cast<int>(send_message(d.list, list_box_msg::get_top_index, 0, 0));
        if (d.saved < top || d.saved >= top + rows)
            send_message(d.list, list_box_msg::set_top_index,
                         static_cast<WParam>(std::max(0, d.saved - rows + 1)), 0);
    }
    d.dropped = true;
    // Capture lets the combo box see presses outside it and moves over the list.
    set_capture(h);
    invalidate_rect(h, nullptr, true);
}

enum class Close { keep, restore };

void close_up(Handle h, ComboData& d, Close how) {
    if (!d.dropped) return;
    // The flags are cleared before the capture is released, so the capture_changed that release
    // causes finds the list closed and does not close it again.
    d.dropped = false;
    d.pressed_open = false;
    if (d.list) show_window(d.list, show::hide);
    if (get_capture() == h) release_capture();
    invalidate_rect(h, nullptr, true);
    // close_up goes out before the selection is settled; sel_end_ok or sel_end_cancel follows.
    notify(h, combo_box_notify::close_up);
    if (!is_window(h)) return;
    if (how == Close::restore) {
        // Going back to the saved row counts as a user move and sends sel_change; a saved -1
        // clears the selection.
        if (current(d) != d.saved) {
            send_message(d.list, list_box_msg::set_cur_sel, static_cast<WParam>(d.saved), 0);
            selection_moved(h, d);
        }
        notify(h, combo_box_notify::sel_end_cancel);
    } else {
        notify(h, combo_box_notify::sel_end_ok);
    }
}

void toggle(Handle h, ComboData& d) {
    if (d.dropped)
        close_up(h, d, Close::keep);
    else
        drop(h, d);
}

// The field's text changed: complete it to the first row starting with it when it grew.
void field_changed(Handle h, ComboData& d) {
    if (d.completing || !d.edit) return;
    const std::string text = window_text(d.edit);
    // A second notice of the same text (the field tells of a change the combo box made or saw
    // already) changes nothing.
    if (text == d.shown && !d.shown.empty()) return;
    d.shown = text;
    // A deletion leaves a beginning of what was typed before: it completes nothing.
    const bool deleted = text.size() < d.typed.size() && d.typed.compare(0, text.size(), text) == 0;
    // Any other difference, including replacing text of the same length, completes.
    const bool grew = !deleted && text != d.typed;
    d.typed = text;
    def_window_proc(h, msg::set_text, 0, reinterpret_cast<LParam>(text.c_str()));
    std::optional<int> found;
    if (!text.empty() && d.list) {
        // Starting from -1 searches the whole list for the first row that begins with the text.
        const LResult r = send_message(d.list, list_box_msg::find_string, static_cast<WParam>(-1),
                                       reinterpret_cast<LParam>(text.c_str()));
        if (r >= 0) found = static_cast<int>(r);
    }
    // The list's selection follows the text and is cleared when no row matches; no sel_change is
    // sent for it.
    if (d.list)
        send_message(d.list, list_box_msg::set_cur_sel, static_cast<WParam>(found.value_or(-1)), 0);
    if (found && grew) {
        const std::string row = list_box_text(d.list, *found).value_or(text);
        // The typed characters keep their case; the rest comes from the row.
        std::string done = text + row.substr(std::min(row.size(), text.size()));
        d.completing = true;
        set_window_text(d.edit, done);
        // Selects only the completed part, from the typed length to the end, so typing on replaces
        // it.
        send_message(d.edit, edit_msg::set_sel, text.size(), static_cast<LParam>(done.size()));
        d.completing = false;
        // Recorded so a later notice of the same text is ignored.
        d.shown = done;
        def_window_proc(h, msg::set_text, 0, reinterpret_cast<LParam>(done.c_str()));
    }
    notify(h, combo_box_notify::edit_change);
}

// Keys that the combo box takes whichever of its windows has the focus. True when taken.
bool combo_key(Handle h, ComboData& d, Msg m, WParam wp) {
    const int key = static_cast<int>(wp);
    // Alt counts when it comes as a sys_key_down or when the Alt key is down now.
    const bool alt = m == msg::sys_key_down || (get_key_state(vk::menu) & 0x8000) != 0;
    if (key == vk::f4 && m == msg::key_down) {
        toggle(h, d);
        return true;
    }
    if (alt && (key == vk::down || key == vk::up)) {
        toggle(h, d);
        return true;
    }
    // Any other key counts only as a plain key_down; other system keys go on to default handling.
    if (m != msg::key_down) return false;
    if (d.dropped) {
        switch (key) {
        case vk::return_:
            close_up(h, d, Close::keep);
            return true;
        case vk::escape:
            close_up(h, d, Close::restore);
            return true;
        case vk::up:
        case vk::down:
        case vk::prior:
        case vk::next:
        case vk::home:
        case vk::end: {
            const int before = current(d);
            // The list moves its own selection; a move sends sel_change and the field follows.
            send_message(d.list, msg::key_down, wp, 0);
            if (current(d) != before) selection_moved(h, d);
            return true;
        }
        default:
            return false;
        }
    }
    switch (key) {
    case vk::up:
    case vk::down:
    case vk::prior:
    case vk::next:
        break;
    case vk::home:
    case vk::end:
        if (d.edit) return false; // the field's own
        break;
    default:
        return false;
    }
    const int before = current(d);
    // With no selection, Up selects the first row; the other keys go to the list.
    if (before < 0 && key == vk::up) {
        select(h, d, 0, true);
        return true;
    }
    send_message(d.list, msg::key_down, wp, 0);
    if (current(d) != before) selection_moved(h, d);
    return true;
}

// The field's procedure goes through this one first: it hands the combo box its keys.
LResult field_proc(Handle h, Msg m, WParam wp, LParam lp) {
    const auto it = fields().find(h);
    const Handle combo = it == fields().end() ? 0 : it->second.combo;
    const Handle own = it == fields().end() ? 0 : it->second.own;
    ComboData* d = combo ? combo_of(combo) : nullptr;
    // Passes to the field's saved procedure, or to default handling when none is known.
    auto pass = [&] {
        return own ? call_window_proc(own, h, m, wp, lp) : def_window_proc(h, m, wp, lp);
    };
    // Once the combo box's data is gone, the field only passes messages on and drops its own entry
    // at nc_destroy.
    if (!d) {
        if (m != msg::nc_destroy) return pass();
        const LResult r = pass();
        fields().erase(h);
        return r;
    }
    switch (m) {
    case msg::key_down:
    case msg::sys_key_down:
        // Keys the combo box takes do not reach the field.
        if (combo_key(combo, *d, m, wp)) return 0;
        break;
    case msg::char_:
        // Enter and Escape closing the list are not characters of the field.
        if (d->dropped && (wp == '\r' || wp == 0x1B)) return 0;
        break;
    case msg::get_dlg_code: {
        const LResult code = pass();
        // Arrows always, and every key while dropped, so the keys for the open list reach
        // combo_key.
        return d->dropped ? code | dialog_code::want_all_keys : code | dialog_code::want_arrows;
    }
    case msg::set_focus:
        // While the list is dropped, the parent hears no set_focus from the field.
        if (!d->dropped) notify(combo, combo_box_notify::set_focus);
        break;
    case msg::kill_focus: {
        const LResult r = pass();
        // The field handles the loss first; the list closes keeping the selection unless the focus
        // went to the combo box itself.
        if (is_window(combo) && d->dropped && static_cast<Handle>(wp) != combo)
            close_up(combo, *d, Close::keep);
        notify(combo, combo_box_notify::kill_focus);
        return r;
    }
    case msg::nc_destroy: {
        const LResult r = pass();
        fields().erase(h);
        return r;
    }
    default:
        break;
    }
    return pass();
}

void arrow_down(Handle dc, Rect box, bool pushed) {
    // A filled triangle 8 pixels wide and 4 high around the box centre, moved one pixel down and
    // right when pushed.
    const int cx = (box.left + box.right) / 2 + (pushed ? 1 : 0);
    const int cy = (box.top + box.bottom) / 2 + (pushed ? 1 : 0);
    const std::array<Point, 3> p{Point{cx - 4, cy - 2}, Point{cx + 4, cy - 2}, Point{cx, cy + 2}};
    const Handle old_brush = select_object(dc, sys_color_brush(gfx::SystemColor::ButtonText));
    const Handle pen = create_pen(0, 1, sys_color(18));
    const Handle old_pen = select_object(dc, pen);
    polygon(dc, p);
    select_object(dc, old_pen);
    select_object(dc, old_brush);
    delete_object(pen);
}

void paint_combo(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    ComboData* d = combo_of(h);
    Rect c = client_rect(h);
    set_text_color(dc, sys_color(8));
    set_bk_color(dc, sys_color(5));
    const Handle parent = get_parent(h);
    // The parent may supply the background brush; an answer of 0 or a non-brush falls back to the
    // window brush.
    Handle brush =
        parent ? static_cast<Handle>(send_message(parent, msg::ctl_color_listbox, dc, h)) : 0;
    if (!brush || object_type(brush) != GdiType::Brush)
        brush = sys_color_brush(gfx::SystemColor::Window);
    // The text colour as the parent's handler left it, used when the field is not lit.
    const ColorRef text_colour = text_color(dc);
    fill_rect(dc, c, brush);
    draw_edge(dc, &c, edge::sunken, edge_side::rect);
    Rect button = button_rect(h);
    const bool pushed = d && d->dropped;
    fill_rect(dc, button, sys_color_brush(gfx::SystemColor::ButtonFace));
    if (pushed) {
        const Handle frame = create_solid_brush(sys_color(16)); // the shadow colour
        frame_rect(dc, button, frame);
        delete_object(frame);
    } else {
        Rect b = button;
        draw_edge(dc, &b, edge::raised, edge_side::rect);
    }
    arrow_down(dc, button, pushed);
    // Only a drop-down list draws text; an editable combo box shows its field child.
    if (d && !d->edit) {
        const Rect field = text_rect(h);
        const Rect inner{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
        // Lit only while the combo box itself has the focus and the list is closed.
        const bool lit = get_focus() == h && !d->dropped;
        if (lit) fill_rect(dc, inner, sys_color_brush(gfx::SystemColor::Highlight));
        const Handle old = select_object(dc, usable_font(d->font));
        set_bk_mode(dc, transparent_mode);
        set_text_color(dc, lit ? sys_color(14) : text_colour);
        Rect text{inner.left + 2, inner.top, inner.right - 2, inner.bottom};
        draw_text(dc, window_text(h), &text,
                  text_flags::single_line | text_flags::vcenter | text_flags::no_prefix);
        select_object(dc, old);
        if (lit) draw_focus_rect(dc, inner);
    }
    end_paint(h, pi);
}

// Sizes the field to its height and the field child to the text area.
void lay_out(Handle h, ComboData& d) {
    const Rect w = window_rect(h);
    const int fh = field_height(d);
    // The window is held to the field's height plus its frame: a window 150 high with a 148-pixel
    // client and a 24-pixel field becomes 26 high.
    if (w.height() != fh) {
        const Rect c = client_rect(h);
        const int frame = w.height() - c.height();
        // The resulting size message runs lay_out again, but the height then matches, so it stops
        // there.
        set_window_pos(h, 0, 0, 0, w.width(), fh + frame,
                       swp::no_move | swp::no_zorder | swp::no_activate);
    }
    if (d.edit) {
        const Rect t = text_rect(h);
        // The field sits one pixel inside the text area on each side.
        set_window_pos(d.edit, 0, t.left + 1, t.top + 1, t.width() - 2, t.height() - 2,
                       swp::no_zorder | swp::no_activate);
    }
}

// The row messages the combo box hands to its list, by their list equivalents.
std::optional<Msg> list_message(Msg m) {
    // Messages not listed here get their own case in combo_proc or go to default handling.
    switch (m) {
    case combo_box_msg::add_string:
        return list_box_msg::add_string;
    case combo_box_msg::delete_string:
        return list_box_msg::delete_string;
    case combo_box_msg::get_count:
        return list_box_msg::get_count;
    case combo_box_msg::get_cur_sel:
        return list_box_msg::get_cur_sel;
    case combo_box_msg::get_lb_text:
        return list_box_msg::get_text;
    case combo_box_msg::get_lb_text_len:
        return list_box_msg::get_text_len;
    case combo_box_msg::insert_string:
        return list_box_msg::insert_string;
    case combo_box_msg::find_string:
        return list_box_msg::find_string;
    case combo_box_msg::find_string_exact:
        return list_box_msg::find_string_exact;
    case combo_box_msg::get_item_data:
        return list_box_msg::get_item_data;
    case combo_box_msg::set_item_data:
        return list_box_msg::set_item_data;
    case combo_box_msg::get_item_height:
        return list_box_msg::get_item_height;
    case combo_box_msg::set_item_height:
        return list_box_msg::set_item_height;
    case combo_box_msg::get_top_index:
        return list_box_msg::get_top_index;
    case combo_box_msg::set_top_index:
        return list_box_msg::set_top_index;
    default:
        return std::nullopt;
    }
}

void create_parts(Handle h, ComboData& d) {
    const Rect w = window_rect(h);
    // The drop height comes from the creation height, so this must run before lay_out shrinks the
    // window to the field.
    d.drop_height = std::max(0, w.height() - field_height(d));
    const std::uint32_t st = style_of(h);
    CreateWindowArgs la;
    la.class_name = "LISTBOX";
    // Without list_box_style::notify: its owner is the top-level window, and the combo box
    // sees every change it makes itself.
    la.style = style::popup | style::border | style::vscroll | list_box_style::type_ahead |
               ((st & combo_box_style::sort) ? list_box_style::sort : 0) |
               ((st & combo_box_style::owner_draw_fixed) ? list_box_style::owner_draw_fixed : 0);
    la.ex_style = ex_style::topmost | ex_style::no_activate;
    la.width = std::max(1, w.width());
    // Created one pixel high; drop sizes and shows it.
    la.height = 1;
    la.parent = h; // the owner
    // Creation may fail and leave 0; the code tests d.list before using the list.
    d.list = create_window(la);
    if (editable(h)) {
        CreateWindowArgs ea;
        ea.class_name = "EDIT";
        ea.style = style::child | style::visible | edit_style::auto_hscroll;
        ea.parent = h;
        ea.menu_or_id = static_cast<std::uint64_t>(combo_box_edit_id);
        d.edit = create_window(ea);
        if (d.edit) {
            // Subclasses the field: the old procedure is stored before field_proc replaces it, so
            // messages can be passed on.
            fields()[d.edit] = {
                h, static_cast<Handle>(get_window_long(d.edit, window_long::wnd_proc))};
            set_window_long(d.edit, window_long::wnd_proc,
                            static_cast<LParam>(register_window_proc(&field_proc)));
        }
    }
    lay_out(h, d);
}

LResult combo_proc(Handle h, Msg m, WParam wp, LParam lp) {
    ComboData* d = combo_of(h);
    switch (m) {
    case msg::nc_create:
        // Made at nc_create so that create and everything after it find the data.
        combos().try_emplace(h);
        break;
    case msg::create:
        if (d) create_parts(h, *d);
        break;
    case msg::nc_destroy:
        if (d) {
            // The popup list is destroyed before the data that holds its handle goes.
            if (d->list && is_window(d->list)) destroy_window(d->list);
            combos().erase(h);
        }
        break;
    case msg::get_dlg_code:
        return dialog_code::want_arrows | dialog_code::want_chars |
               (d && d->dropped ? dialog_code::want_all_keys : 0);
    case msg::set_font:
        if (d) {
            // The font goes to the list and the field too; the relayout follows because the field
            // height depends on the font.
            d->font = static_cast<Handle>(wp);
            if (d->list) send_message(d->list, msg::set_font, wp, 0);
            if (d->edit) send_message(d->edit, msg::set_font, wp, 0);
            lay_out(h, *d);
        }
        if (lo_word(static_cast<std::uint64_t>(lp))) invalidate_rect(h, nullptr, true);
        return 0;
    case msg::get_font:
        return d ? d->font : 0;
    case msg::set_text: {
        if (!d) break;
        const char* text = reinterpret_cast<const char*>(lp);
        // The field gets the text with completing set, so setting it never completes.
        if (d->edit) {
            d->completing = true;
            set_window_text(d->edit, text ? text : "");
            d->completing = false;
            d->typed = text ? text : "";
            return def_window_proc(h, m, wp, lp);
        }
        // A drop-down list shows a row: the text selects the row it names exactly.
        const LResult r = text ? send_message(d->list, list_box_msg::find_string_exact,
                                              static_cast<WParam>(-1), lp)
                               : combo_box_err;
        if (r < 0) return 0;
        select(h, *d, static_cast<int>(r), false);
        return 1;
    }
    case msg::size:
        if (d && d->edit) lay_out(h, *d);
        invalidate_rect(h, nullptr, true);
        break;
    case msg::erase_background:
        return 1;
    case msg::paint:
        paint_combo(h);
        return 0;
    case msg::ctl_color_static:
    case msg::ctl_color_edit: {
        // The field is white like the list, whatever kind of text view it is.
        set_text_color(static_cast<Handle>(wp), sys_color(8));
        set_bk_color(static_cast<Handle>(wp), sys_color(5));
        return sys_color_brush(gfx::SystemColor::Window);
    }
    case msg::command:
        if (!d) return 0;
        if (static_cast<Handle>(lp) == d->edit && d->edit) {
            // Of the field's notices only change matters; the others are answered 0.
            if (hi_word(wp) == edit_notify::change) field_changed(h, *d);
        }
        return 0;
    case msg::draw_item:
        // Rows of an owner-drawn combo box are drawn by its parent.
        if (const Handle parent = get_parent(h)) {
            // The control id is rewritten to the combo box's own before the info goes to the
            // parent.
            auto* di = reinterpret_cast<DrawItemInfo*>(lp);
            if (di) di->control_id = static_cast<std::uint32_t>(dialog_control_id(h));
            return send_message(parent, m, static_cast<WParam>(dialog_control_id(h)), lp);
        }
        return 0;
    case msg::set_focus:
        if (d && d->edit) {
            // The focus passes to the field with all of its text selected; the field reports
            // set_focus itself.
            set_focus(d->edit);
            send_message(d->edit, edit_msg::set_sel, 0, static_cast<LParam>(-1));
            return 0;
        }
        invalidate_rect(h, nullptr, true);
        notify(h, combo_box_notify::set_focus);
        return 0;
    case msg::kill_focus:
        // An editable combo box handles focus loss in field_proc.
        if (d && !d->edit) {
            if (d->dropped) close_up(h, *d, Close::keep);
            invalidate_rect(h, nullptr, true);
            notify(h, combo_box_notify::kill_focus);
        }
        return 0;
    case msg::lbutton_down:
    case msg::lbutton_dblclk: {
        if (!d) return 0;
        const Point p = point_of(lp);
        if (d->dropped) {
            // The pointer is captured: a press outside the combo box and its list cancels.
            const Point screen = client_to_screen(h, p);
            const Rect lr = window_rect(d->list);
            const Rect c = client_rect(h);
            const bool on_combo = p.x >= 0 && p.y >= 0 && p.x < c.width() && p.y < c.height();
            if (screen.x >= lr.left && screen.x < lr.right && screen.y >= lr.top &&
                screen.y < lr.bottom) {
                return 0; // taken on release
            }
            // A press on the combo box closes keeping the selection; one anywhere else restores
            // it.
            close_up(h, *d, on_combo ? Close::keep : Close::restore);
            return 0;
        }
        // The press gives the focus to the field or to the combo box itself.
        const Handle target = d->edit ? d->edit : h;
        if (get_focus() != target) set_focus(target);
        const Rect b = button_rect(h);
        const bool on_button = p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
        // A drop-down list drops on a press anywhere; an editable one only on the button.
        if (!d->edit || on_button) {
            drop(h, *d);
            // True only when the drop took place.
            d->pressed_open = d->dropped;
        }
        return 0;
    }
    case msg::mouse_move:
    case msg::lbutton_up: {
        // Moves and releases matter only while the list is dropped and the pointer is captured.
        if (!d || !d->dropped) return 0;
        const Point screen = client_to_screen(h, point_of(lp));
        const Point in_list = screen_to_client(d->list, screen);
        const Rect lc = client_rect(d->list);
        const bool over =
            in_list.x >= 0 && in_list.y >= 0 && in_list.x < lc.width() && in_list.y < lc.height();
        if (over) {
            const auto r = static_cast<std::uint64_t>(
                send_message(d->list, list_box_msg::item_from_point, 0, lparam_of(in_list)));
            // Only a result with a zero high word counts as a row hit; its low word is the row.
            if (!hi_word(r)) {
                const int before = current(*d);
                send_message(d->list, list_box_msg::set_cur_sel, lo_word(r), 0);
                if (current(*d) != before) selection_moved(h, *d);
                // A release over a row closes the list keeping that row.
                if (m == msg::lbutton_up) close_up(h, *d, Close::keep);
            }
        } else if (m == msg::lbutton_up && !d->pressed_open) {
            // released elsewhere after a drag from the list: nothing
        }
        if (m == msg::lbutton_up) d->pressed_open = false;
        return 0;
    }
    case msg::mouse_wheel:
        if (d && d->dropped) return send_message(d->list, m, wp, lp);
        if (d && d->list) {
            // Closed, each wheel message moves one row: up for a positive delta, down otherwise.
            const int delta = static_cast<std::int16_t>(hi_word(wp));
            const int before = current(*d);
            send_message(d->list, msg::key_down, delta > 0 ? vk::up : vk::down, 0);
            if (current(*d) != before) selection_moved(h, *d);
        }
        return 0;
    case msg::capture_changed:
        // Capture lost to another window closes the list keeping the selection.
        if (d && d->dropped && static_cast<Handle>(lp) != h) close_up(h, *d, Close::keep);
        break;
    case msg::key_down:
    case msg::sys_key_down:
        if (d && combo_key(h, *d, m, wp)) return 0;
        break;
    case msg::char_:
        if (d && d->list && !d->edit) {
            // Enter and Escape are not typed ahead.
            if (wp == '\r' || wp == 0x1B) return 0;
            const int before = current(*d);
            // The list's type-ahead picks the row; a move sends sel_change.
            send_message(d->list, msg::char_, wp, lp);
            if (current(*d) != before) selection_moved(h, *d);
        }
        return 0;
    case combo_box_msg::set_cur_sel: {
        if (!d || !d->list) return combo_box_err;
        const auto index = static_cast<std::int32_t>(wp);
        const LResult r = send_message(d->list, list_box_msg::set_cur_sel, wp, 0);
        show_selection(h, *d);
        // A negative index clears the selection and answers combo_box_err whatever the list
        // answered; the field follows either way.
        return index < 0 ? combo_box_err : r;
    }
    case combo_box_msg::select_string: {
        if (!d || !d->list) return combo_box_err;
        const LResult r = send_message(d->list, list_box_msg::select_string, wp, lp);
        if (r >= 0) show_selection(h, *d);
        return r;
    }
    case combo_box_msg::reset_content:
        if (d && d->list) {
            send_message(d->list, list_box_msg::reset_content, 0, 0);
            // A drop-down list's field empties with the list; an editable field keeps its text.
            if (!d->edit) show_selection(h, *d);
        }
        return 0;
    case combo_box_msg::delete_string: {
        if (!d || !d->list) return combo_box_err;
        const LResult r = send_message(d->list, list_box_msg::delete_string, wp, 0);
        if (!d->edit) show_selection(h, *d);
        return r;
    }
    case combo_box_msg::show_drop_down:
        if (d) {
            if (wp)
                drop(h, *d);
            else
                close_up(h, *d, Close::keep);
        }
        // Answers 1 whether or not anything changed.
        return 1;
    case combo_box_msg::get_dropped_state:
        return d && d->dropped ? 1 : 0;
    case combo_box_msg::get_dropped_control_rect:
        if (d && lp) {
            const Rect w = window_rect(h);
            *reinterpret_cast<Rect*>(lp) = {w.left, w.top, w.right, w.bottom + d->drop_height};
            return 1;
        }
        return combo_box_err;
    case combo_box_msg::get_edit_sel:
        if (d && d->edit) return send_message(d->edit, edit_msg::get_sel, 0, 0);
        return combo_box_err;
    case combo_box_msg::set_edit_sel:
        if (d && d->edit) {
            const auto v = static_cast<std::uint64_t>(lp);
            // Signed halves, so an end of -1 reaches the field as -1.
            const auto start = static_cast<std::int16_t>(lo_word(v));
            const auto end = static_cast<std::int16_t>(hi_word(v));
            send_message(d->edit, edit_msg::set_sel,
                         static_cast<WParam>(static_cast<LParam>(start)), static_cast<LParam>(end));
            return 1;
        }
        return combo_box_err;
    default:
        if (const std::optional<Msg> lm = list_message(m)) {
            if (!d || !d->list) return combo_box_err;
            // Forwarded unchanged; without a list the answer is combo_box_err.
            return send_message(d->list, *lm, wp, lp);
        }
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

namespace detail {
void register_combo_box_class() {
    // No extra window bytes: the state lives in combos().
    register_control_class(combo_class, &combo_proc);
}
} // namespace detail

Handle combo_box_list(Handle combo) {
    // A handle that is no longer a window gives 0, even if stale data remains.
    const ComboData* d = is_window(combo) ? combo_of(combo) : nullptr;
    return d ? d->list : 0;
}

Handle combo_box_edit(Handle combo) {
    const ComboData* d = is_window(combo) ? combo_of(combo) : nullptr;
    return d ? d->edit : 0;
}

} // namespace korvel::platform
