// The font dialog: faces from fontconfig, sizes, styles, effects and a colour, with a sample;
// and the colour dialog, a list of the standard colours. Their lists are the system's "LISTBOX";
// the colour lists are owner-drawn, with a swatch before each name.
#include "platform/dialog.h"

#include "platform/core/core_internal.h"
#include "platform/gfx/utf8.h"
#include "platform/menu.h"
#include "platform/text_controls.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace korvel::platform {

using namespace detail;

namespace {

// ---- the lists ---------------------------------------------------------------------------

constexpr std::string_view list_class = "LISTBOX";
// The lists tell the dialog when the user moves the selection, and letters choose rows.
constexpr std::uint32_t list_style = style::tab_stop | style::group | style::vscroll |
                                     style::border | list_box_style::notify |
                                     list_box_style::type_ahead;
// Colour lists draw a swatch before each name: the dialog draws their rows.
constexpr std::uint32_t color_list_style = list_style | list_box_style::owner_draw_fixed;

// Item data is attached only when add_string returned a row index; a negative result leaves no row
// to attach it to.
void list_add(Handle list, const std::string& text, std::uint64_t data = 0) {
    const LResult index =
        send_message(list, list_box_msg::add_string, 0, reinterpret_cast<LParam>(text.c_str()));
    if (index >= 0)
        send_message(list, list_box_msg::set_item_data, static_cast<WParam>(index),
                     static_cast<LParam>(data));
}

void select_row(Handle list, int index) {
    send_message(list, list_box_msg::set_cur_sel, static_cast<WParam>(index), 0);
}

// nullopt when no row is selected.
std::optional<std::string> selected_text(Handle list) {
    const std::optional<int> row = list_box_selection(list);
    return row ? list_box_text(list, *row) : std::nullopt;
}

// The value list_add stored with the row: a point size in the size list, a ColorRef in the colour
// lists.
std::optional<std::uint64_t> selected_data(Handle list) {
    const std::optional<int> row = list_box_selection(list);
    if (!row) return std::nullopt;
    return static_cast<std::uint64_t>(
        send_message(list, list_box_msg::get_item_data, static_cast<WParam>(*row), 0));
}

// One row of a colour list: the swatch, then the name, in the selection colours when selected.
void draw_color_row(const DrawItemInfo& di) {
    const Rect row = di.item_rect;
    // The whole row is filled first, in the highlight colour when selected and the window colour
    // otherwise, so each redraw covers the old row.
    const bool selected = (di.item_state & owner_draw::state_selected) != 0;
    const Handle dc = di.dc;
    fill_rect(dc, row,
              sys_color_brush(selected ? gfx::SystemColor::Highlight : gfx::SystemColor::Window));
    Rect text{row.left + 2, row.top + 1, row.right - 2, row.bottom};
    // item_data holds the ColorRef that list_add stored with the row.
    const Handle swatch = create_solid_brush(static_cast<ColorRef>(di.item_data));
    // The swatch is 24 units wide, inset 2 from the row's left, top and bottom. Its brush is
    // deleted right after the fill.
    const Rect box{text.left, row.top + 2, text.left + 24, row.bottom - 2};
    fill_rect(dc, box, swatch);
    frame_rect(dc, box, sys_color_brush(gfx::SystemColor::WindowText));
    delete_object(swatch);
    // Text starts 4 past the swatch's right edge.
    text.left += 28;
    const std::optional<std::string> name =
        list_box_text(di.item_window, static_cast<int>(di.item_id));
    // Transparent, so the text keeps the row background filled above.
    set_bk_mode(dc, transparent_mode);
    set_text_color(dc, sys_color(selected ? 14 : 8));
    draw_text(dc, name.value_or(""), &text, text_flags::single_line | text_flags::no_prefix);
    // The focus rectangle frames the whole row.
    if (di.item_state & owner_draw::state_focus) draw_focus_rect(dc, row);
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

// The font and colour the dialog opened with, and whether the effects controls exist. sample_font
// is the font the sample currently holds; it is owned here and deleted on each change and after
// the dialog. chosen is set on OK.
struct State {
    LogFont font;
    ColorRef color = 0;
    bool effects = false;
    Handle sample_font = 0;
    std::optional<ChosenFont> chosen;
};

struct NamedColor {
    const char* name;
    ColorRef color;
};
// Sixteen rows in this order. fill_colors adds "Custom" as row 16 when the initial colour is none
// of them.
constexpr NamedColor named_colors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};
// Fills a colour list with the standard colours and selects `initial`, added as "Custom" when
// it is none of them.
void fill_colors(Handle list, ColorRef initial) {
    int index = -1;
    for (std::size_t i = 0; i < std::size(named_colors); ++i) {
        // Colours are compared exactly, so both callers mask the initial colour to 24 bits first.
        if (named_colors[i].color == initial) index = static_cast<int>(i);
        list_add(list, named_colors[i].name, named_colors[i].color);
    }
    if (index < 0) {
        index = static_cast<int>(std::size(named_colors));
        list_add(list, "Custom", initial);
    }
    select_row(list, index);
}

// The offered sizes, ascending; fill_lists inserts a missing initial size in order.
constexpr int point_sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Points to a negative pixel height at 96 per inch, rounding half up. 12 points gives -(1188 / 72)
// = -16, and 8 points gives -11.
int height_of_points(int points) {
    return -((points * 96 + 36) / 72);
}
// The reverse, rounded to nearest: 16 pixels give 1200 / 96 = 12 and 11 give 8, so listed sizes
// round-trip. A height of 0 is taken as 12 points; any other height gives at least 1.
int points_of_height(int height) {
    const int pixels = height < 0 ? -height : height;
    return pixels == 0 ? 12 : std::max(1, (pixels * 72 + 48) / 96);
}

bool less_nocase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The families fontconfig knows, sorted, without duplicates.
std::vector<std::string> font_families() {
    // The set compares without case, so "Arial" and "arial" keep one entry, the first one
    // inserted.
    std::set<std::string, decltype(&less_nocase)> names(&less_nocase);
    // If fontconfig cannot start, the list is empty.
    if (FcInit() == FcTrue) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        // An empty pattern matches every font; only the family is asked for.
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                // Only the first family name of each font is used.
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                    !family)
                    continue;
                std::string name = gfx::sanitize_utf8(reinterpret_cast<const char*>(family));
                // Names are dropped when empty, longer than 31 characters, or containing "?" after
                // sanitizing.
                if (name.empty() || gfx::count_chars(name) > 31 || name.find('?') != std::string::npos)
                    continue;
                names.insert(std::move(name));
            }
            // The set may be null; the object set and pattern are released either way.
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    return {names.begin(), names.end()};
}

// Starts from the opening font, so fields the dialog has no control for pass through unchanged.
// The face and size come from the selected rows, width is reset to 0, and weight becomes 700 for
// bold or 400. Underline and strike-out are read only when their check boxes exist.
LogFont current_choice(Handle dlg, const State& s) {
    LogFont lf = s.font;
    if (std::optional<std::string> face = selected_text(dialog_item(dlg, id::faces)))
        lf.face_name = *face;
    if (std::optional<std::uint64_t> points = selected_data(dialog_item(dlg, id::sizes)))
        lf.height = height_of_points(static_cast<int>(*points));
    lf.width = 0;
    lf.weight = is_dialog_button_checked(dlg, id::bold) ? 700 : 400;
    lf.italic = is_dialog_button_checked(dlg, id::italic) != 0;
    if (s.effects) {
        lf.underline = is_dialog_button_checked(dlg, id::underline) != 0;
        lf.strike_out = is_dialog_button_checked(dlg, id::strike_out) != 0;
    }
    return lf;
}

ColorRef current_color(Handle dlg, const State& s) {
    // Without effects there is no colour list, so the opening colour stands; an empty selection
    // also falls back to it.
    if (!s.effects) return s.color;
    const std::optional<std::uint64_t> color = selected_data(dialog_item(dlg, id::colors));
    return color ? static_cast<ColorRef>(*color) : s.color;
}

// Gives the sample a new font for the current choice. The previous font is deleted only after the
// control holds the new one. The last font stays in s.sample_font until choose_font deletes it.
void update_sample(Handle dlg, State& s) {
    const Handle sample = dialog_item(dlg, id::sample);
    if (!sample) return;
    const Handle font = create_font(current_choice(dlg, s));
    send_message(sample, msg::set_font, font, 1);
    if (s.sample_font) delete_object(s.sample_font);
    s.sample_font = font;
}

State* state_of(Handle dlg) {
    return reinterpret_cast<State*>(get_window_long(dlg, dialog_long::user));
}

// Fills the face, size and, with effects, colour lists, selecting the opening values, then sets
// the check boxes from the opening font. A face or size the lists lack is inserted in order so it
// can be selected.
void fill_lists(Handle dlg, State& s) {
    const Handle faces = dialog_item(dlg, id::faces);
    std::vector<std::string> families = font_families();
    std::string initial = s.font.face_name;
    if (!initial.empty() &&
        std::none_of(families.begin(), families.end(), [&](const std::string& f) {
            // Two names count as equal when neither sorts before the other, that is, equal
            // ignoring case.
            return !less_nocase(f, initial) && !less_nocase(initial, f);
        })) {
        families.insert(std::lower_bound(families.begin(), families.end(), initial, &less_nocase),
                        initial);
    }
    // An empty initial face matches no family, since empty names were dropped, so row 0 is
    // selected.
    int face_index = 0;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (!less_nocase(families[i], initial) && !less_nocase(initial, families[i]))
            face_index = static_cast<int>(i);
        list_add(faces, families[i]);
    }
    select_row(faces, face_index);

    const Handle sizes = dialog_item(dlg, id::sizes);
    std::vector<int> points(std::begin(point_sizes), std::end(point_sizes));
    // Example: a height of -17 gives 13 points, which is not in point_sizes, so 13 is inserted
    // between 12 and 14.
    const int initial_points = points_of_height(s.font.height);
    if (std::find(points.begin(), points.end(), initial_points) == points.end())
        points.insert(std::lower_bound(points.begin(), points.end(), initial_points),
                      initial_points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        list_add(sizes, std::to_string(points[i]), static_cast<std::uint64_t>(points[i]));
        if (points[i] == initial_points) select_row(sizes, static_cast<int>(i));
    }

    // The colour list exists only with effects.
    if (const Handle colors = dialog_item(dlg, id::colors)) fill_colors(colors, s.color);
    // Weights of 600 and above show as bold.
    send_dialog_item_message(dlg, id::bold, button_msg::set_check, s.font.weight >= 600, 0);
    send_dialog_item_message(dlg, id::italic, button_msg::set_check, s.font.italic, 0);
    send_dialog_item_message(dlg, id::underline, button_msg::set_check, s.font.underline, 0);
    send_dialog_item_message(dlg, id::strike_out, button_msg::set_check, s.font.strike_out, 0);
}

LResult font_dialog_proc(Handle dlg, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::init_dialog: {
        auto* s = reinterpret_cast<State*>(lp);
        set_window_long(dlg, dialog_long::user, lp);
        // The lists must be filled before the first sample, since current_choice reads their
        // selections.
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
                   code == list_box_notify::sel_change) {
            update_sample(dlg, *s);
            // Invalidating repaints the sample even when only the colour changed, because the text
            // colour is applied on ctl_color_static and not held in the font.
            invalidate_rect(dialog_item(dlg, id::sample), nullptr, true);
        } else if (cmd == id::bold || cmd == id::italic || cmd == id::underline ||
                   cmd == id::strike_out) {
            update_sample(dlg, *s);
        }
        return 1;
    }
    case msg::draw_item:
        // Only the colour list is owner-drawn, so each draw_item here is a colour row.
        draw_color_row(*reinterpret_cast<const DrawItemInfo*>(lp));
        return 1;
    case msg::ctl_color_static:
        if (static_cast<Handle>(lp) == dialog_item(dlg, id::sample)) {
            State* s = state_of(dlg);
            const Handle dc = static_cast<Handle>(wp);
            // The sample previews the chosen colour; before the state is stored, it is drawn in 0.
            set_text_color(dc, s ? current_color(dlg, *s) : 0);
            set_bk_color(dc, sys_color(15));
            return sys_color_brush(gfx::SystemColor::ButtonFace);
        }
        return 0;
    default:
        return 0;
    }
}

// Builds the font dialog layout. With effects it is 26 units taller and gains the underline and
// strike-out boxes plus the labelled colour list. Items are added in tab order.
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
    items.push_back(dialog_item(st, "&Font:", id::face_label, 0, {7, 6, 100, 14}));
    items.push_back(dialog_item(ls, "", id::faces, list_style, {7, 16, 110, 90}));
    items.push_back(dialog_item(st, "&Size:", id::size_label, 0, {117, 6, 160, 14}));
    items.push_back(dialog_item(ls, "", id::sizes, list_style, {117, 16, 152, 90}));
    items.push_back(dialog_item(bt, "&Bold", id::bold, stop | button_style::auto_check_box,
                                {160, 16, 210, 28}));
    items.push_back(dialog_item(bt, "&Italic", id::italic, stop | button_style::auto_check_box,
                                {160, 30, 210, 42}));
    if (effects) {
        items.push_back(dialog_item(bt, "&Underline", id::underline,
                                    stop | button_style::auto_check_box, {160, 44, 215, 56}));
        items.push_back(dialog_item(bt, "Stri&keout", id::strike_out,
                                    stop | button_style::auto_check_box, {160, 58, 215, 70}));
        items.push_back(dialog_item(st, "&Color:", id::color_label, 0, {7, 96, 60, 104}));
        items.push_back(dialog_item(ls, "", id::colors, color_list_style, {7, 106, 110, 168}));
    }
    // With effects the colour list takes the lower left and the sample moves right.
    const int sample_top = 96;
    const int sample_left = effects ? 117 : 7;
    items.push_back(dialog_item(bt, "Sample", id::sample_group, button_style::group_box,
                                {sample_left, sample_top, 257, sample_top + 48}));
    items.push_back(
        dialog_item(st, "AaBbYyZz", id::sample,
                    static_style::center | static_style::center_image | static_style::no_prefix,
                    {sample_left + 6, sample_top + 10, 251, sample_top + 42}));
    items.push_back(dialog_item(bt, "OK", dialog_id::ok, stop | button_style::def_push_button,
                                {217, 16, 257, 30}));
    items.push_back(dialog_item(bt, "Cancel", dialog_id::cancel, stop, {217, 34, 257, 48}));
    return build_dialog_template(t);
}

// ---- the colour dialog ---------------------------------------------------------------------

struct ColorState {
    // initial arrives masked by choose_color; chosen is set only on OK.
    ColorRef initial = 0;
    std::optional<ColorRef> chosen;
};

// Shares fill_colors and draw_color_row with the font dialog, reusing id::colors for its one list.
LResult color_dialog_proc(Handle dlg, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::init_dialog: {
        auto* s = reinterpret_cast<ColorState*>(lp);
        set_window_long(dlg, dialog_long::user, lp);
        fill_colors(dialog_item(dlg, id::colors), s->initial);
        return 1;
    }
    case msg::command: {
        auto* s = reinterpret_cast<ColorState*>(get_window_long(dlg, dialog_long::user));
        if (!s) return 0;
        const int cmd = lo_word(wp);
        if (cmd == dialog_id::ok) {
            const std::optional<std::uint64_t> color = selected_data(dialog_item(dlg, id::colors));
            // OK with no row selected returns the opening colour.
            s->chosen = color ? static_cast<ColorRef>(*color) : s->initial;
            end_dialog(dlg, dialog_id::ok);
        } else if (cmd == dialog_id::cancel) {
            end_dialog(dlg, dialog_id::cancel);
        }
        return 1;
    }
    case msg::draw_item:
        draw_color_row(*reinterpret_cast<const DrawItemInfo*>(lp));
        return 1;
    default:
        return 0;
    }
}

// A single colour list on the left, with OK and Cancel to its right.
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
    items.push_back(dialog_item(st, "&Color:", id::color_label, 0, {7, 6, 100, 14}));
    items.push_back(
        dialog_item(std::string(list_class), "", id::colors, color_list_style, {7, 16, 120, 124}));
    items.push_back(dialog_item(bt, "OK", dialog_id::ok, stop | button_style::def_push_button,
                                {126, 16, 164, 30}));
    items.push_back(dialog_item(bt, "Cancel", dialog_id::cancel, stop, {126, 34, 164, 48}));
    return build_dialog_template(t);
}

} // namespace

// Masks initial to its low 24 bits so it can match a named colour, then runs the colour dialog
// modally with its state on this stack. Only OK returns a colour.
std::optional<ColorRef> choose_color(Handle owner, ColorRef initial) {
    if (owner && !is_window(owner)) return std::nullopt;
    register_text_controls();
    ColorState s;
    s.initial = initial & 0xFFFFFF;
    const std::vector<std::uint8_t> t = color_dialog_template();
    const std::optional<LResult> r = dialog_box_indirect(
        program_instance(), t, owner, &color_dialog_proc, reinterpret_cast<LParam>(&s));
    if (!r || *r != dialog_id::ok) return std::nullopt;
    return s.chosen;
}

// Runs the font dialog modally with its state on this stack; the effects flag adds underline,
// strike-out and colour. The sample font is deleted whatever the outcome. Without effects, the
// returned colour is initial_color exactly as passed, not the masked copy.
std::optional<ChosenFont> choose_font(Handle owner, const LogFont& initial, ColorRef initial_color,
                                      std::uint32_t flags) {
    if (owner && !is_window(owner)) return std::nullopt;
    register_text_controls();
    State s;
    s.font = initial;
    s.color = initial_color & 0xFFFFFF;
    s.effects = (flags & choose_font_flags::effects) != 0;
    const std::vector<std::uint8_t> t = font_dialog_template(s.effects);
    const std::optional<LResult> r = dialog_box_indirect(
        program_instance(), t, owner, &font_dialog_proc, reinterpret_cast<LParam>(&s));
    if (s.sample_font) delete_object(s.sample_font);
    if (!r || *r != dialog_id::ok || !s.chosen) return std::nullopt;
    if (!s.effects) s.chosen->color = initial_color;
    return s.chosen;
}

} // namespace korvel::platform
