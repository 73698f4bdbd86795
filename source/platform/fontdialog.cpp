// The font dialog: faces from fontconfig, sizes, styles, effects and a colour, with a sample;
// and the colour dialog, a list of the standard colours. Their lists are a small private list
// class of this file.
#include "platform/dialog.h"

#include "platform/gfx/codepage.h"
#include "platform/wm_internal.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>

namespace korvel::platform {

using namespace detail;

namespace {

// ---- the list class ------------------------------------------------------------------------

constexpr std::string_view list_class = "KORVEL_CHOICELIST";
// Sent as the high word of the command message's first parameter, with the list's control id in
// the low word; font_dialog_proc checks for it on the faces, sizes and colors lists.
constexpr std::uint32_t sel_change = 1; // command notification: the selection changed
// Width in pixels of the scroll track on the right. rows_area leaves this strip out and paint_list
// draws the track there.
constexpr int scroll_width = 12;

// One row: the text that is drawn and typed ahead on, and a value the dialogs read back. For sizes
// it is the point size, for colours the ColorRef; faces leave it 0.
struct ListEntry {
    std::string text;
    std::uint64_t data = 0;
};

// Per-window state kept in lists(). It is created at nc_create and erased at nc_destroy, so
// list_of yields null outside that span and every helper checks for it.
struct ListData {
    std::vector<ListEntry> entries;
    // Index into entries, or -1 before anything is selected; select_row only ever stores an index
    // clamped into range.
    int selected = -1;
    // Index of the first row drawn; clamp_top keeps it between 0 and entries.size() minus the
    // visible rows.
    int top = 0;
    bool swatches = false; // entries carry a colour drawn before the text
    // Set through set_font; when it is 0 or no longer names a font, list_font falls back to the
    // stock system font.
    Handle font = 0;
};

// Function-local static, so the map is built on first use and shared by every list window of this
// class.
std::unordered_map<Handle, ListData>& lists() {
    static std::unordered_map<Handle, ListData> l;
    return l;
}

ListData* list_of(Handle h) {
    auto it = lists().find(h);
    return it == lists().end() ? nullptr : &it->second;
}

Handle list_font(const ListData& d) {
    return d.font && object_type(d.font) == GdiType::Font ? d.font
                                                          : stock_object(stock::system_font);
}

// Measures the font on a temporary memory DC each time it is called. It adds 2 pixels of spacing,
// falls back to 16 when there is no data or no metrics, and never returns less than 8.
int row_height(Handle h) {
    ListData* d = list_of(h);
    if (!d) return 16;
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, list_font(*d));
    TextMetricsInfo tm;
    const int height = get_text_metrics(dc, &tm) ? tm.height + 2 : 16;
    select_object(dc, old);
    delete_dc(dc);
    return std::max(8, height);
}

// The area that holds the rows, inside the sunken edge and left of the scroll track.
Rect rows_area(Handle h) {
    // The 2 pixels on each side match the sunken edge that paint_list draws.
    const Rect c = client_rect(h);
    return {c.left + 2, c.top + 2, c.right - 2 - scroll_width, c.bottom - 2};
}

// At least 1, so paging and clamping always move by a positive count even in a very short window.
int visible_rows(Handle h) {
    return std::max(1, rows_area(h).height() / row_height(h));
}

void clamp_top(Handle h, ListData& d) {
    const int rows = visible_rows(h);
    // Allows scrolling only until the last entry sits on the bottom row: with 20 entries and 5
    // rows, top stays within 0..15.
    const int max_top = std::max(0, static_cast<int>(d.entries.size()) - rows);
    d.top = std::clamp(d.top, 0, max_top);
}

// Scrolls just far enough to show the selection. With selected 12, top 0 and 5 rows, top becomes
// 12-5+1 = 8.
void ensure_visible(Handle h, ListData& d) {
    const int rows = visible_rows(h);
    if (d.selected >= 0) {
        if (d.selected < d.top) d.top = d.selected;
        if (d.selected >= d.top + rows) d.top = d.selected - rows + 1;
    }
    clamp_top(h, d);
}

// Does nothing for a list without a parent. The list's own handle goes in the last parameter.
void notify(Handle h) {
    if (const Handle parent = get_parent(h))
        send_message(parent, msg::command,
                     (static_cast<WParam>(sel_change) << 16) |
                         (static_cast<WParam>(dialog_control_id(h)) & 0xFFFF),
                     h);
}

// Does nothing on an empty list. index is clamped into range first, so callers may pass -1 or
// values past the end. tell=false selects without a notification, as fill_lists does while it sets
// the starting rows.
void select_row(Handle h, int index, bool tell) {
    ListData* d = list_of(h);
    if (!d || d->entries.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(d->entries.size()) - 1);
    const bool changed = index != d->selected;
    d->selected = index;
    ensure_visible(h, *d);
    invalidate_rect(h, nullptr, false);
    // A repeated selection of the same row still repaints and scrolls but sends no notification.
    if (changed && tell) notify(h);
}

// Paints the whole client area itself, since erase_background is answered without erasing.
void paint_list(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    ListData* d = list_of(h);
    Rect r = client_rect(h);
    // With the adjust flag r shrinks to the inside of the edge, so the fill that follows leaves
    // the border intact.
    draw_edge(dc, &r, edge::sunken, edge_side::rect | edge_side::adjust);
    fill_rect(dc, r, sys_color_brush(gfx::SystemColor::Window));
    if (d) {
        const Rect area = rows_area(h);
        const int rh = row_height(h);
        const Handle old_font = select_object(dc, list_font(*d));
        set_bk_mode(dc, transparent_mode);
        const bool focused = get_focus() == h;
        // Stops at the last entry or at the bottom of the area, whichever comes first; a partial
        // last row is clipped to area.bottom.
        for (int i = d->top, y = area.top;
             i < static_cast<int>(d->entries.size()) && y < area.bottom; ++i, y += rh) {
            const Rect row{area.left, y, area.right, std::min(y + rh, area.bottom)};
            const bool sel = i == d->selected;
            if (sel) fill_rect(dc, row, sys_color_brush(gfx::SystemColor::Highlight));
            set_text_color(dc, sys_color(sel ? 14 : 8));
            Rect text{row.left + 2, row.top + 1, row.right - 2, row.bottom};
            if (d->swatches) {
                // A brush is made and deleted for each swatch row. The colour is the row's data,
                // and the text then moves 28 pixels right to clear the 24-pixel box.
                const Handle swatch = create_solid_brush(
                    static_cast<ColorRef>(d->entries[static_cast<std::size_t>(i)].data));
                const Rect box{text.left, row.top + 2, text.left + 24, row.bottom - 2};
                fill_rect(dc, box, swatch);
                frame_rect(dc, box, sys_color_brush(gfx::SystemColor::WindowText));
                delete_object(swatch);
                text.left += 28;
            }
            draw_text(dc, d->entries[static_cast<std::size_t>(i)].text, &text,
                      text_flags::single_line | text_flags::no_prefix);
            if (sel && focused) draw_focus_rect(dc, row);
        }
        // Restores the previous font before the DC is released by end_paint.
        if (old_font) select_object(dc, old_font);
        // The scroll track with its thumb.
        const Rect track{area.right, area.top, area.right + scroll_width, area.bottom};
        fill_rect(dc, track, sys_color_brush(gfx::SystemColor::ButtonFace));
        const int count = static_cast<int>(d->entries.size());
        const int rows = visible_rows(h);
        // The thumb appears only when there are more entries than rows.
        if (count > rows) {
            const int span = track.height();
            // The thumb is proportional to the visible share and at least 8 pixels. With a
            // 100-pixel track, 5 rows and 20 entries it is 25 pixels; at top 15 it sits at 75, at
            // the bottom.
            const int thumb = std::max(8, span * rows / count);
            const int top = track.top + (span - thumb) * d->top / std::max(1, count - rows);
            Rect t{track.left, top, track.right, top + thumb};
            draw_edge(dc, &t, edge::raised, edge_side::rect | edge_side::middle);
        }
    }
    end_paint(h, pi);
}

// Window procedure of the list class. Anything it does not handle goes to def_window_proc.
LResult list_proc(Handle h, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::nc_create:
        lists().try_emplace(h);
        break;
    case msg::nc_destroy:
        lists().erase(h);
        break;
    // Asks the dialog manager to pass arrow keys and typed characters to the list instead of using
    // them for dialog navigation.
    case msg::get_dlg_code:
        return dialog_code::want_arrows | dialog_code::want_chars;
    case msg::set_font:
        if (ListData* d = list_of(h)) d->font = static_cast<Handle>(wp);
        return 0;
    case msg::get_font:
        if (ListData* d = list_of(h)) return d->font;
        return 0;
    case msg::erase_background:
        return 1;
    case msg::paint:
        paint_list(h);
        return 0;
    case msg::set_focus:
    case msg::kill_focus:
        invalidate_rect(h, nullptr, false);
        return 0;
    case msg::lbutton_down:
    // A double click arrives because the class has the dblclks style, and it is handled like a
    // single click.
    case msg::lbutton_dblclk: {
        if (get_focus() != h) set_focus(h);
        ListData* d = list_of(h);
        if (!d) return 0;
        const auto v = static_cast<std::uint64_t>(lp);
        // Coordinates are read as signed 16-bit values, so points left of or above the client stay
        // negative.
        const Point p{static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
        const Rect area = rows_area(h);
        // A click on the track pages by the visible row count, up when it is in the upper half and
        // down otherwise. It moves the view only, not the selection.
        if (p.x >= area.right) {
            // The track pages up or down.
            const int rows = visible_rows(h);
            d->top += p.y < area.top + area.height() / 2 ? -rows : rows;
            clamp_top(h, *d);
            invalidate_rect(h, nullptr, false);
            return 0;
        }
        if (!area.contains(p)) return 0;
        // Clicks below the last entry are ignored by the check that follows.
        const int index = d->top + (p.y - area.top) / row_height(h);
        if (index < static_cast<int>(d->entries.size())) select_row(h, index, true);
        return 0;
    }
    case msg::mouse_wheel: {
        ListData* d = list_of(h);
        if (!d) return 0;
        const int delta = static_cast<std::int16_t>(hi_word(wp));
        // Each 40 units of wheel delta is one row, so 120 scrolls three rows up; smaller deltas
        // are lost to integer division.
        d->top -= delta / 40;
        clamp_top(h, *d);
        invalidate_rect(h, nullptr, false);
        return 0;
    }
    case msg::key_down: {
        ListData* d = list_of(h);
        if (!d) return 0;
        const int rows = visible_rows(h);
        const int count = static_cast<int>(d->entries.size());
        int to = d->selected;
        // Other keys are left to def_window_proc. For a recognised key select_row clamps the upper
        // end and sends the notification.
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
            to = count - 1;
            break;
        default:
            return def_window_proc(h, m, wp, lp);
        }
        // Covers Up or Page Up from -1 or near the top. On an empty list End gives -1 here and
        // select_row then returns without effect.
        if (to < 0) to = 0;
        select_row(h, to, true);
        return 0;
    }
    case msg::char_: {
        // Type-ahead: the next entry starting with the character.
        ListData* d = list_of(h);
        if (!d || d->entries.empty()) return 0;
        // Only the low byte of the character is compared, and only against each entry's first
        // byte, both lowered.
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(wp & 0xFF)));
        const int n = static_cast<int>(d->entries.size());
        for (int step = 1; step <= n; ++step) {
            // Searches from the row after the selection (after row 0 when nothing is selected) and
            // wraps. Because the selection is checked last, repeated keys cycle through the rows
            // sharing a first letter.
            const int i = (std::max(d->selected, 0) + step) % n;
            const std::string& t = d->entries[static_cast<std::size_t>(i)].text;
            if (!t.empty() && std::tolower(static_cast<unsigned char>(t[0])) == c) {
                select_row(h, i, true);
                break;
            }
        }
        return 0;
    }
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

// Registers the class only when it is not yet known, so both dialogs may call it every time.
void ensure_list_class() {
    if (class_info(list_class)) return;
    WindowClassInfo c;
    c.name = std::string(list_class);
    c.proc = register_window_proc(&list_proc);
    c.style = class_style::dblclks;
    register_class(c);
}

// Ignored for a handle that is not a live list. Rows are appended in the order given, with no
// sorting.
void list_add(Handle h, std::string text, std::uint64_t data = 0) {
    if (ListData* d = list_of(h)) d->entries.push_back({std::move(text), data});
}

// Null when the list is unknown or nothing is selected.
const ListEntry* list_selected(Handle h) {
    ListData* d = list_of(h);
    if (!d || d->selected < 0 || d->selected >= static_cast<int>(d->entries.size())) return nullptr;
    return &d->entries[static_cast<std::size_t>(d->selected)];
}

// ---- the dialog ----------------------------------------------------------------------------

namespace id {
constexpr int face_label = 1088;
constexpr int size_label = 1089;
constexpr int color_label = 1091;
constexpr int sample_group = 1072;
constexpr int sample = 1092;
constexpr int faces = 1136;
constexpr int sizes = 1138;
constexpr int colors = 1139;
constexpr int bold = 1040;
constexpr int italic = 1041;
constexpr int underline = 1042;
constexpr int strike_out = 1043;
} // namespace id

// Lives on choose_font's stack for the whole modal dialog; its address goes in through init_dialog
// and is read back with state_of.
struct State {
    LogFont font;
    ColorRef color = 0;
    bool effects = false;
    // Owned here. update_sample replaces it, deleting the old one, and choose_font deletes the
    // last one after the dialog returns.
    Handle sample_font = 0;
    // Set only when OK is pressed.
    std::optional<ChosenFont> chosen;
};

struct NamedColor {
    const char* name;
    ColorRef color;
};
constexpr NamedColor named_colors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};
// Offered sizes; fill_lists inserts the starting size in order when it is not one of these.
constexpr int point_sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Points to a negative height in pixels at 96 per inch, rounded to nearest: 12 points gives
// -(1188/72) = -16.
int height_of_points(int points) {
    return -((points * 96 + 36) / 72);
}
// The inverse, accepting either sign: -16 gives 1200/96 = 12. A height of 0 is taken as 12 points,
// and the result is never below 1.
int points_of_height(int height) {
    const int pixels = height < 0 ? -height : height;
    return pixels == 0 ? 12 : std::max(1, (pixels * 72 + 48) / 96);
}

// Case-insensitive byte comparison, used both as the set order and for sorted inserts. Two names
// equal under it count as the same face.
bool less_nocase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The families fontconfig knows, in Windows-1252, sorted, without duplicates.
std::vector<std::string> font_families() {
    // The set keeps the first spelling it meets of names that differ only in case.
    std::set<std::string, decltype(&less_nocase)> names(&less_nocase);
    if (FcInit() == FcTrue) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        // FcFontList with a null configuration lists from the current default configuration. The
        // empty pattern matches every font, and only the family is returned.
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                    !family)
                    continue;
                std::string name = gfx::utf8_to_cp1252(reinterpret_cast<const char*>(family));
                // Skips converted names that are empty, longer than 31 bytes or containing '?'.
                if (name.empty() || name.size() > 31 || name.find('?') != std::string::npos)
                    continue;
                names.insert(std::move(name));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    return {names.begin(), names.end()};
}

// Starts from the initial LogFont so that fields the dialog does not show keep their values; the
// list selections and check boxes then override face, size, weight and style.
LogFont current_choice(Handle dlg, const State& s) {
    LogFont lf = s.font;
    if (const ListEntry* e = list_selected(dialog_item(dlg, id::faces))) lf.face_name = e->text;
    if (const ListEntry* e = list_selected(dialog_item(dlg, id::sizes)))
        lf.height = height_of_points(static_cast<int>(e->data));
    // Width 0 leaves the width to the font mapper for the chosen height.
    lf.width = 0;
    lf.weight = is_dialog_button_checked(dlg, id::bold) ? 700 : 400;
    lf.italic = is_dialog_button_checked(dlg, id::italic) != 0;
    // Without effects the boxes do not exist, so underline and strike-out stay as they were passed
    // in.
    if (s.effects) {
        lf.underline = is_dialog_button_checked(dlg, id::underline) != 0;
        lf.strike_out = is_dialog_button_checked(dlg, id::strike_out) != 0;
    }
    return lf;
}

// Without effects the colour is never chosen and stays the initial one.
ColorRef current_color(Handle dlg, const State& s) {
    if (!s.effects) return s.color;
    const ListEntry* e = list_selected(dialog_item(dlg, id::colors));
    return e ? static_cast<ColorRef>(e->data) : s.color;
}

void update_sample(Handle dlg, State& s) {
    const Handle sample = dialog_item(dlg, id::sample);
    if (!sample) return;
    const Handle font = create_font(current_choice(dlg, s));
    // The new font is given to the sample with redraw set before the old one is deleted, so the
    // control never holds a deleted font.
    send_message(sample, msg::set_font, font, 1);
    if (s.sample_font) delete_object(s.sample_font);
    s.sample_font = font;
}

// Null until init_dialog stores the State pointer.
State* state_of(Handle dlg) {
    return reinterpret_cast<State*>(get_window_long(dlg, dialog_long::user));
}

// Builds all three lists and sets the check boxes from the initial font and colour, selecting
// silently; init_dialog calls update_sample once afterwards.
void fill_lists(Handle dlg, State& s) {
    const Handle faces = dialog_item(dlg, id::faces);
    std::vector<std::string> families = font_families();
    std::string initial = s.font.face_name;
    // A requested face unknown to fontconfig is still listed at its sorted place, so that it can
    // be selected.
    if (!initial.empty() &&
        std::none_of(families.begin(), families.end(), [&](const std::string& f) {
            return !less_nocase(f, initial) && !less_nocase(initial, f);
        })) {
        families.insert(std::lower_bound(families.begin(), families.end(), initial, &less_nocase),
                        initial);
    }
    // Stays 0 (the first face) when the initial face is empty, since empty names are never listed.
    int face_index = 0;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (!less_nocase(families[i], initial) && !less_nocase(initial, families[i]))
            face_index = static_cast<int>(i);
        list_add(faces, families[i]);
    }
    select_row(faces, face_index, false);

    const Handle sizes = dialog_item(dlg, id::sizes);
    std::vector<int> points(std::begin(point_sizes), std::end(point_sizes));
    // Because this size is added when missing, the sizes list always gets a selection.
    const int initial_points = points_of_height(s.font.height);
    if (std::find(points.begin(), points.end(), initial_points) == points.end())
        points.insert(std::lower_bound(points.begin(), points.end(), initial_points),
                      initial_points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        list_add(sizes, std::to_string(points[i]), static_cast<std::uint64_t>(points[i]));
        if (points[i] == initial_points) select_row(sizes, static_cast<int>(i), false);
    }

    if (const Handle colors = dialog_item(dlg, id::colors)) {
        if (ListData* d = list_of(colors)) d->swatches = true;
        // A colour not among the named ones becomes a "Custom" row after the table, selected at
        // index 16.
        int color_index = -1;
        for (std::size_t i = 0; i < std::size(named_colors); ++i) {
            if (named_colors[i].color == s.color) color_index = static_cast<int>(i);
            list_add(colors, named_colors[i].name, named_colors[i].color);
        }
        if (color_index < 0) {
            color_index = static_cast<int>(std::size(named_colors));
            list_add(colors, "Custom", s.color);
        }
        select_row(colors, color_index, false);
    }
    // Bold is checked from weight 600 up, while current_choice writes back exactly 700 or 400.
    send_dialog_item_message(dlg, id::bold, button_msg::set_check, s.font.weight >= 600, 0);
    send_dialog_item_message(dlg, id::italic, button_msg::set_check, s.font.italic, 0);
    send_dialog_item_message(dlg, id::underline, button_msg::set_check, s.font.underline, 0);
    send_dialog_item_message(dlg, id::strike_out, button_msg::set_check, s.font.strike_out, 0);
}

// Dialog procedure of the font dialog; it answers 0 for messages it leaves to the dialog manager.
LResult font_dialog_proc(Handle dlg, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::init_dialog: {
        auto* s = reinterpret_cast<State*>(lp);
        // Stores the State pointer passed by choose_font so later messages can find it.
        set_window_long(dlg, dialog_long::user, lp);
        fill_lists(dlg, *s);
        update_sample(dlg, *s);
        return 1;
    }
    case msg::command: {
        State* s = state_of(dlg);
        if (!s) return 0;
        const int cmd = lo_word(wp);
        const std::uint32_t code = hi_word(wp);
        if (cmd == dialog_id::ok) {
            s->chosen = ChosenFont{current_choice(dlg, *s), current_color(dlg, *s)};
            end_dialog(dlg, dialog_id::ok);
        } else if (cmd == dialog_id::cancel) {
            end_dialog(dlg, dialog_id::cancel);
        } else if ((cmd == id::faces || cmd == id::sizes || cmd == id::colors) &&
                   code == sel_change) {
            // A new face, size or colour rebuilds the sample font; the invalidate with erase also
            // repaints the sample in a new colour.
            update_sample(dlg, *s);
            invalidate_rect(dialog_item(dlg, id::sample), nullptr, true);
        } else if (cmd == id::bold || cmd == id::italic || cmd == id::underline ||
                   cmd == id::strike_out) {
            // Check boxes change only the font, and update_sample's set_font already redraws the
            // sample.
            update_sample(dlg, *s);
        }
        return 1;
    }
    // Colours only the sample text, with the current colour on the button face; other statics get
    // 0 and the default colours.
    case msg::ctl_color_static:
        if (static_cast<Handle>(lp) == dialog_item(dlg, id::sample)) {
            State* s = state_of(dlg);
            const Handle dc = static_cast<Handle>(wp);
            set_text_color(dc, s ? current_color(dlg, *s) : 0);
            set_bk_color(dc, sys_color(15));
            return sys_color_brush(gfx::SystemColor::ButtonFace);
        }
        return 0;
    default:
        return 0;
    }
}

// Builds one child item. units is a rectangle in dialog units, converted to position and size.
DialogItemTemplate control(std::string_view cls, std::string text, int item_id, std::uint32_t st,
                           Rect units) {
    DialogItemTemplate i;
    i.style = st | style::child | style::visible;
    i.x = units.left;
    i.y = units.top;
    i.cx = units.width();
    i.cy = units.height();
    i.id = static_cast<std::uint16_t>(item_id);
    i.class_name.text = std::string(cls);
    i.text.text = std::move(text);
    return i;
}

// The extra 26 units of height hold the colour list when effects are on.
std::vector<std::uint8_t> font_dialog_template(bool effects) {
    DialogTemplate t;
    t.style = style::popup | style::caption | style::sys_menu | dialog_style::modal_frame |
              dialog_style::set_font | dialog_style::center;
    t.cx = 264;
    t.cy = effects ? 176 : 150;
    t.caption = "Font";
    t.point_size = 8;
    t.face_name = "MS Sans Serif";
    const std::string st(system_class::static_), bt(system_class::button);
    const std::string ls(list_class);
    const std::uint32_t stop = style::tab_stop | style::group;
    auto& items = t.items;
    items.push_back(control(st, "&Font:", id::face_label, 0, {7, 6, 100, 14}));
    items.push_back(control(ls, "", id::faces, stop, {7, 16, 110, 90}));
    items.push_back(control(st, "&Size:", id::size_label, 0, {117, 6, 160, 14}));
    items.push_back(control(ls, "", id::sizes, stop, {117, 16, 152, 90}));
    items.push_back(
        control(bt, "&Bold", id::bold, stop | button_style::auto_check_box, {160, 16, 210, 28}));
    items.push_back(control(bt, "&Italic", id::italic, stop | button_style::auto_check_box,
                            {160, 30, 210, 42}));
    if (effects) {
        items.push_back(control(bt, "&Underline", id::underline,
                                stop | button_style::auto_check_box, {160, 44, 215, 56}));
        items.push_back(control(bt, "Stri&keout", id::strike_out,
                                stop | button_style::auto_check_box, {160, 58, 215, 70}));
        items.push_back(control(st, "&Color:", id::color_label, 0, {7, 96, 60, 104}));
        items.push_back(control(ls, "", id::colors, stop, {7, 106, 110, 168}));
    }
    // With effects the colour list takes the lower left and the sample moves right.
    const int sample_top = 96;
    const int sample_left = effects ? 117 : 7;
    items.push_back(control(bt, "Sample", id::sample_group, button_style::group_box,
                            {sample_left, sample_top, 257, sample_top + 48}));
    items.push_back(
        control(st, "AaBbYyZz", id::sample,
                static_style::center | static_style::center_image | static_style::no_prefix,
                {sample_left + 6, sample_top + 10, 251, sample_top + 42}));
    items.push_back(
        control(bt, "OK", dialog_id::ok, stop | button_style::def_push_button, {217, 16, 257, 30}));
    items.push_back(control(bt, "Cancel", dialog_id::cancel, stop, {217, 34, 257, 48}));
    return build_dialog_template(t);
}

// ---- the colour dialog ---------------------------------------------------------------------

struct ColorState {
    ColorRef initial = 0;
    std::optional<ColorRef> chosen;
};

// Shares the colour-list filling of fill_lists: named colours, plus a "Custom" row for any other
// initial colour.
LResult color_dialog_proc(Handle dlg, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::init_dialog: {
        auto* s = reinterpret_cast<ColorState*>(lp);
        set_window_long(dlg, dialog_long::user, lp);
        const Handle colors = dialog_item(dlg, id::colors);
        if (ListData* d = list_of(colors)) d->swatches = true;
        int index = -1;
        for (std::size_t i = 0; i < std::size(named_colors); ++i) {
            if (named_colors[i].color == s->initial) index = static_cast<int>(i);
            list_add(colors, named_colors[i].name, named_colors[i].color);
        }
        if (index < 0) {
            index = static_cast<int>(std::size(named_colors));
            list_add(colors, "Custom", s->initial);
        }
        select_row(colors, index, false);
        return 1;
    }
    case msg::command: {
        auto* s = reinterpret_cast<ColorState*>(get_window_long(dlg, dialog_long::user));
        if (!s) return 0;
        const int cmd = lo_word(wp);
        if (cmd == dialog_id::ok) {
            const ListEntry* e = list_selected(dialog_item(dlg, id::colors));
            s->chosen = e ? static_cast<ColorRef>(e->data) : s->initial;
            end_dialog(dlg, dialog_id::ok);
        } else if (cmd == dialog_id::cancel) {
            end_dialog(dlg, dialog_id::cancel);
        }
        return 1;
    }
    default:
        return 0;
    }
}

std::vector<std::uint8_t> color_dialog_template() {
    DialogTemplate t;
    t.style = style::popup | style::caption | style::sys_menu | dialog_style::modal_frame |
              dialog_style::set_font | dialog_style::center;
    t.cx = 170;
    t.cy = 130;
    t.caption = "Color";
    t.point_size = 8;
    t.face_name = "MS Sans Serif";
    const std::string st(system_class::static_), bt(system_class::button);
    const std::uint32_t stop = style::tab_stop | style::group;
    auto& items = t.items;
    items.push_back(control(st, "&Color:", id::color_label, 0, {7, 6, 100, 14}));
    items.push_back(control(std::string(list_class), "", id::colors, stop, {7, 16, 120, 124}));
    items.push_back(
        control(bt, "OK", dialog_id::ok, stop | button_style::def_push_button, {126, 16, 164, 30}));
    items.push_back(control(bt, "Cancel", dialog_id::cancel, stop, {126, 34, 164, 48}));
    return build_dialog_template(t);
}

} // namespace

// An owner of 0 is allowed; a non-zero handle that is not a window makes the call fail before any
// dialog is built.
std::optional<ColorRef> choose_color(Handle owner, ColorRef initial) {
    if (owner && !is_window(owner)) return std::nullopt;
    ensure_list_class();
    ColorState s;
    // Only the low 24 bits are kept, so the initial colour can match a table entry.
    s.initial = initial & 0xFFFFFF;
    const std::vector<std::uint8_t> t = color_dialog_template();
    const std::optional<LResult> r = dialog_box_indirect(
        program_instance(), t, owner, &color_dialog_proc, reinterpret_cast<LParam>(&s));
    // A closed or cancelled dialog yields std::nullopt; the colour is reported only after OK.
    if (!r || *r != dialog_id::ok) return std::nullopt;
    return s.chosen;
}

std::optional<ChosenFont> choose_font(Handle owner, const LogFont& initial, ColorRef initial_color,
                                      std::uint32_t flags) {
    if (owner && !is_window(owner)) return std::nullopt;
    ensure_list_class();
    State s;
    s.font = initial;
    s.color = initial_color & 0xFFFFFF;
    s.effects = (flags & choose_font_flags::effects) != 0;
    const std::vector<std::uint8_t> t = font_dialog_template(s.effects);
    const std::optional<LResult> r = dialog_box_indirect(
        program_instance(), t, owner, &font_dialog_proc, reinterpret_cast<LParam>(&s));
    // Runs whether or not the dialog succeeded, since the sample font outlives the sample control.
    if (s.sample_font) delete_object(s.sample_font);
    if (!r || *r != dialog_id::ok || !s.chosen) return std::nullopt;
    // Without effects the caller's colour comes back exactly as passed, high bits included.
    if (!s.effects) s.chosen->color = initial_color;
    return s.chosen;
}

} // namespace korvel::platform
