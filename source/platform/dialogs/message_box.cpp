// The message box and the about box: modal dialogs built from templates at run time.
#include "platform/message_box.h"

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/window_system.h"

#include <algorithm>
#include <string>

namespace korvel::platform {

namespace {

namespace ids {
// Only `icon` is looked up again after creation (box_proc sends it the icon bitmap); `item()`
// stores every id in 16 bits, so these values fit.
constexpr int icon = 20;
constexpr int text = 0xFFFF;
constexpr int other = 0xFFFE;
} // namespace ids

// Pixels (the dialog units of this system are two pixels either way).
constexpr int margin = 20;
// Every layout value is in pixels; `item()` and `dialog_frame()` halve them into dialog units.
constexpr int icon_gap = 16;
constexpr int button_width = 76;
constexpr int button_height = 24;
constexpr int button_gap = 8;
// Text is wrapped at this width, so a long message grows downward rather than sideways.
constexpr int max_text_width = 480;
constexpr int min_client_width = 160;

constexpr std::string_view face_name = "MS Sans Serif";
constexpr int point_size = 8;

// Rounds up to the next even number (7 gives 8, 8 stays 8) so that halving into dialog units drops
// nothing.
int even(int v) {
    return (v + 1) / 2 * 2;
}

// The dialog's font as the dialog manager makes it from the template.
LogFont dialog_log_font() {
    LogFont lf;
    // The +36 rounds the point-to-pixel conversion to nearest rather than down: 8 * 96 = 768, plus
    // 36 is 804, and 804 / 72 gives 11.
    lf.height = -((point_size * 96 + 36) / 72);
    lf.weight = 400;
    lf.face_name = std::string(face_name);
    return lf;
}

// The size the text takes when wrapped at `width` pixels (draw-text measuring, no prefix).
Size measure(std::string_view text, int width) {
    // A font and a memory context are made on every call and released in reverse order: the old
    // object is selected back before the context and the font are deleted.
    const Handle font = create_font(dialog_log_font());
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, font);
    Rect r{0, 0, width, 0};
    Size size{0, 0};
    // For empty text, draw_text would give no height, so one line's height is taken from the
    // metrics instead and the width stays 0; if the metrics call fails, the size stays 0 by 0.
    if (!text.empty()) {
        draw_text(dc, text, &r,
                  text_flags::word_break | text_flags::calc_rect | text_flags::no_prefix);
        // With calc_rect, draw_text only measures: it grows `r` to the wrapped text's extent
        // instead of drawing it.
        size = {r.width(), r.height()};
    } else {
        TextMetricsInfo tm;
        if (get_text_metrics(dc, &tm)) size.height = tm.height;
    }
    select_object(dc, old);
    delete_dc(dc);
    delete_object(font);
    return size;
}

// Returns 0 for "no icon", which callers test as false; only the icon bits of the style are looked
// at.
int icon_of_style(std::uint32_t style) {
    switch (style & message_box_style::icon_mask) {
    case message_box_style::icon_error:
        return system_icon::hand;
    case message_box_style::icon_question:
        return system_icon::question;
    case message_box_style::icon_warning:
        return system_icon::exclamation;
    case message_box_style::icon_information:
        return system_icon::asterisk;
    default:
        return 0;
    }
}

// Halving truncates odd pixel values, which is why callers pass evened coordinates; child and
// visible are added to every item, and `id` is cut to 16 bits.
DialogItemTemplate item(std::string_view cls, std::string_view text, int id, std::uint32_t st,
                        Rect px) {
    DialogItemTemplate i;
    i.style = st | style::child | style::visible;
    i.x = px.left / 2;
    i.y = px.top / 2;
    i.cx = px.width() / 2;
    i.cy = px.height() / 2;
    i.id = static_cast<std::uint16_t>(id);
    i.class_name.text = std::string(cls);
    i.text.text = std::string(text);
    return i;
}

// The font named here is the same face and size that `dialog_log_font()` builds, so the sizes from
// `measure()` match what the dialog manager draws.
DialogTemplate dialog_frame(std::string_view title, Size client) {
    DialogTemplate t;
    t.style = style::popup | style::caption | style::sys_menu | dialog_style::modal_frame |
              dialog_style::set_font | dialog_style::center;
    t.cx = even(client.width) / 2;
    t.cy = even(client.height) / 2;
    t.caption = std::string(title);
    t.point_size = point_size;
    t.face_name = std::string(face_name);
    return t;
}

// Lives on the frame of message_box or about_box for the whole modal loop; box_proc reaches it
// through the dialog's user long, and the caller deletes `icon_bitmap` after the loop ends.
struct BoxState {
    std::uint32_t style = 0;
    std::vector<MessageBoxButton> buttons;
    // Must index into `buttons`: box_proc uses it without a bounds check.
    int default_index = 0;
    int icon = 0;
    Handle icon_bitmap = 0;
};

bool has_button(const BoxState& s, int id) {
    return std::any_of(s.buttons.begin(), s.buttons.end(),
                       [id](const MessageBoxButton& b) { return b.id == id; });
}

LResult box_proc(Handle dlg, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::init_dialog: {
        // At init_dialog, `lp` is the BoxState address handed to dialog_box_indirect; it is stored
        // so that later command messages can find it.
        auto* s = reinterpret_cast<BoxState*>(lp);
        set_window_long(dlg, dialog_long::user, lp);
        if (s->icon) {
            // The bitmap belongs to the BoxState, and the caller frees it once the dialog has
            // ended.
            s->icon_bitmap = system_icon_bitmap(s->icon, sys_color(15));
            send_dialog_item_message(dlg, ids::icon, static_msg::set_icon, s->icon_bitmap, 0);
        }
        const int first_id = s->buttons[static_cast<std::size_t>(s->default_index)].id;
        if (const Handle b = dialog_item(dlg, first_id)) set_focus(b);
        return 0; // the focus is placed
    }
    case msg::command: {
        auto* s = reinterpret_cast<BoxState*>(get_window_long(dlg, dialog_long::user));
        // Before init_dialog has stored the pointer, the user long is 0 and commands are ignored.
        if (!s) return 0;
        const int id = lo_word(wp);
        // Any button id ends the dialog with that id as the result; pressing Yes, for example,
        // returns dialog_id::yes.
        if (has_button(*s, id)) {
            end_dialog(dlg, id);
        } else if (id == dialog_id::cancel && s->buttons.size() == 1 &&
                   s->buttons.front().id == dialog_id::ok) {
            // Esc or the close box on a box that only informs.
            end_dialog(dlg, dialog_id::ok);
        }
        // Every command is reported as handled, even an ignored one; Esc on a yes/no box finds no
        // Cancel button, so the box stays open.
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

// Type values this switch does not list fall back to a single OK button; the "&" in a caption
// marks its mnemonic letter.
std::vector<MessageBoxButton> message_box_buttons(std::uint32_t style) {
    using namespace message_box_style;
    switch (style & type_mask) {
    case ok_cancel:
        return {{"OK", dialog_id::ok}, {"Cancel", dialog_id::cancel}};
    case abort_retry_ignore:
        return {{"&Abort", dialog_id::abort},
                {"&Retry", dialog_id::retry},
                {"&Ignore", dialog_id::ignore}};
    case yes_no_cancel:
        return {{"&Yes", dialog_id::yes}, {"&No", dialog_id::no}, {"Cancel", dialog_id::cancel}};
    case yes_no:
        return {{"&Yes", dialog_id::yes}, {"&No", dialog_id::no}};
    case retry_cancel:
        return {{"&Retry", dialog_id::retry}, {"Cancel", dialog_id::cancel}};
    default:
        return {{"OK", dialog_id::ok}};
    }
}

std::optional<int> message_box(Handle owner, std::string_view text, std::string_view title,
                               std::uint32_t style) {
    // A null owner is allowed; a non-null owner that is not a live window returns nothing and
    // shows no box.
    if (owner && !is_window(owner)) return std::nullopt;
    BoxState s;
    s.style = style;
    s.buttons = message_box_buttons(style);
    const int n = static_cast<int>(s.buttons.size());
    // The default button's index sits from bit 8 up; an index past the last button falls back to
    // the first, so asking for index 2 on a yes/no box (n = 2) gives 0.
    const int wanted = static_cast<int>((style & message_box_style::default_mask) >> 8);
    s.default_index = wanted < n ? wanted : 0;
    s.icon = icon_of_style(style);

    // The layout, in pixels.
    const Size text_size = measure(text, max_text_width);
    // With an icon, the text starts after the icon and the gap.
    const int text_left = s.icon ? margin + system_icon_size + icon_gap : margin;
    int text_top = margin;
    // Text shorter than the icon is moved down by half the difference, so the two are centred on
    // each other.
    if (s.icon && text_size.height < system_icon_size)
        text_top += (system_icon_size - text_size.height) / 2;
    const int content_bottom =
        std::max(text_top + text_size.height, s.icon ? margin + system_icon_size : 0);
    // Three buttons, for example, need 3 * 76 + 2 * 8 = 244 pixels.
    const int row_width = n * button_width + (n - 1) * button_gap;
    // The title is measured effectively unwrapped (4000 pixels wide) so that the whole caption
    // fits.
    const int title_width = measure(title, 4000).width + 60;
    // The widest need wins: the text with its margins, the button row with two margins (244 + 40 =
    // 284 for three buttons), the title, or the 160-pixel minimum.
    const int width = even(std::max({text_left + text_size.width + margin, row_width + 2 * margin,
                                     title_width, min_client_width}));
    // The buttons sit 16 pixels under the taller of the text and the icon, and the box ends 14
    // pixels under them.
    const int buttons_top = even(content_bottom + 16);
    const int height = buttons_top + button_height + 14;

    DialogTemplate t = dialog_frame(title, {width, height});
    const std::string st(system_class::static_), bt(system_class::button);
    if (s.icon)
        t.items.push_back(
            item(st, "", ids::icon, static_style::icon,
                 {margin, margin, margin + system_icon_size, margin + system_icon_size}));
    // Each edge is evened so that halving is exact, with 2 pixels (one dialog unit) of extra room
    // on width and height.
    t.items.push_back(item(st, text, ids::text, static_style::left | static_style::no_prefix,
                           {text_left, even(text_top), text_left + even(text_size.width) + 2,
                            even(text_top) + even(text_size.height) + 2}));
    // Centres the row and rounds down to even: a width of 284 with a row of 244 gives 40 / 2 = 20.
    int x = (width - row_width) / 2 / 2 * 2;
    for (int i = 0; i < n; ++i) {
        const MessageBoxButton& b = s.buttons[static_cast<std::size_t>(i)];
        // Every button is a tab stop and the first one opens the group; only the default button
        // gets the default push style.
        std::uint32_t bs = style::tab_stop | (i == 0 ? style::group : 0u);
        bs |= i == s.default_index ? button_style::def_push_button : button_style::push_button;
        t.items.push_back(item(bt, b.caption, b.id, bs,
                               {x, buttons_top, x + button_width, buttons_top + button_height}));
        x += button_width + button_gap;
    }

    // The beep uses the style's icon bits and sounds only when an icon is shown.
    if (s.icon) message_beep(style & message_box_style::icon_mask);
    const std::vector<std::uint8_t> bytes = build_dialog_template(t);
    const std::optional<LResult> r = dialog_box_indirect(program_instance(), bytes, owner,
                                                         &box_proc, reinterpret_cast<LParam>(&s));
    // Freed whatever the dialog returned, because init_dialog may have created it before a
    // failure.
    if (s.icon_bitmap) delete_object(s.icon_bitmap);
    // Nothing when the dialog could not run; otherwise the id of the button that ended it.
    if (!r) return std::nullopt;
    return static_cast<int>(*r);
}

bool about_box(Handle owner, std::string_view application, std::string_view other) {
    if (owner && !is_window(owner)) return false;
    // "Title#First line": the part after "#" replaces the first line of the box.
    std::string_view name = application, first = application;
    // Only the first "#" splits: "Editor#Editor 2" gives the title "About Editor" and the first
    // line "Editor 2"; without "#", both use the whole string.
    if (const auto hash = application.find('#'); hash != std::string_view::npos) {
        name = application.substr(0, hash);
        first = application.substr(hash + 1);
    }
    const std::string title = "About " + std::string(name);
    const std::string first_line = std::string(first);
    const Size first_size = measure(first_line, max_text_width);
    const Size other_size = measure(other, max_text_width);
    const int text_left = margin + system_icon_size + icon_gap;
    // The second text starts 8 pixels under the first line, evened.
    const int other_top = even(margin + first_size.height + 8);
    const int content_bottom = std::max(other_top + other_size.height, margin + system_icon_size);
    // About boxes are at least 240 pixels wide, and their text always starts after an icon.
    const int width =
        even(std::max({text_left + std::max(first_size.width, other_size.width) + margin,
                       measure(title, 4000).width + 60, 240}));
    const int buttons_top = even(content_bottom + 16);
    const int height = buttons_top + button_height + 14;

    DialogTemplate t = dialog_frame(title, {width, height});
    const std::string st(system_class::static_), bt(system_class::button);
    t.items.push_back(item(st, "", ids::icon, static_style::icon,
                           {margin, margin, margin + system_icon_size, margin + system_icon_size}));
    t.items.push_back(item(st, first_line, ids::text, static_style::left | static_style::no_prefix,
                           {text_left, margin, text_left + even(first_size.width) + 2,
                            margin + even(first_size.height) + 2}));
    t.items.push_back(item(st, other, ids::other, static_style::left | static_style::no_prefix,
                           {text_left, other_top, text_left + even(other_size.width) + 2,
                            other_top + even(other_size.height) + 2}));
    // The single OK button is centred and rounded down to even, like the button row in
    // message_box.
    const int x = (width - button_width) / 2 / 2 * 2;
    t.items.push_back(item(bt, "OK", dialog_id::ok,
                           style::tab_stop | style::group | button_style::def_push_button,
                           {x, buttons_top, x + button_width, buttons_top + button_height}));
    // With only OK in the list, box_proc turns Esc or the close box into OK; default_index stays
    // 0.
    BoxState s;
    s.buttons = {{"OK", dialog_id::ok}};
    s.icon = system_icon::application;
    const std::vector<std::uint8_t> bytes = build_dialog_template(t);
    const std::optional<LResult> r = dialog_box_indirect(program_instance(), bytes, owner,
                                                         &box_proc, reinterpret_cast<LParam>(&s));
    if (s.icon_bitmap) delete_object(s.icon_bitmap);
    // True whenever the dialog ran; the button id is not passed on.
    return r.has_value();
}

} // namespace korvel::platform
