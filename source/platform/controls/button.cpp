// The "Button" window class: push buttons, check boxes, radio buttons and group boxes.
#include "platform/dialog.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialogs/dialogs_internal.h"
#include "platform/menu.h"

#include <algorithm>

namespace korvel::platform {

using namespace detail;

namespace {

// Window words of a button.
constexpr int state_word = 0;
// Holds the font handed over by set_font as given; font_of checks at paint time that it is still a
// font and falls back to the system font otherwise.
constexpr int font_word = 8;
// Extra window bytes each button gets, passed to register_control_class; they cover the state word
// at offset 0 and the font word at offset 8.
constexpr int extra_bytes = 16;

// State bits (the low two bits hold the check).
constexpr LParam check_bits = 0x03;
// Pushed and focus reuse the public button_state values, so get_state answers the stored word
// masked, with no translation.
constexpr LParam pushed_bit = button_state::pushed;
constexpr LParam focus_bit = button_state::focus;
// The mouse and Space bits stay private: get_state masks them out. Space starts a press only while
// no mouse press is held.
constexpr LParam mouse_bit = 0x10; // the left button went down on it and is held
constexpr LParam space_bit = 0x20; // Space went down on it and is held

// Side in pixels of the square check box or radio circle, centred vertically in the client area.
constexpr int box_size = 13;

std::uint32_t style_of(Handle h) {
    return static_cast<std::uint32_t>(get_window_long(h, window_long::style));
}
// type_mask picks the kind out of the style; every kind test below goes through this value.
std::uint32_t type_of(Handle h) {
    return style_of(h) & button_style::type_mask;
}

bool is_push(std::uint32_t type) {
    return type == button_style::push_button || type == button_style::def_push_button;
}
bool is_radio(std::uint32_t type) {
    return type == button_style::radio_button || type == button_style::auto_radio_button;
}
// The four check kinds, automatic or not; of these, set_check keeps the indeterminate value only
// for the three_state kinds.
bool is_check(std::uint32_t type) {
    return type == button_style::check_box || type == button_style::auto_check_box ||
           type == button_style::three_state || type == button_style::auto_three_state;
}

// The state word holds the check in its low two bits and the pushed, focus, mouse and Space flags
// above them.
LParam state(Handle h) {
    return get_window_long(h, state_word);
}
void set_state(Handle h, LParam s) {
    set_window_long(h, state_word, s);
}

// Changes state bits; redraws when the look changed.
void change(Handle h, LParam set, LParam clear) {
    const LParam old = state(h);
    const LParam now = (old & ~clear) | set;
    // Asking for bits that are already so changes nothing and causes no repaint, so repeated mouse
    // moves over a held button cost nothing.
    if (now == old) return;
    set_state(h, now);
    // Invalidated without erasing: the paint covers the whole client area and erase_background
    // answers 1.
    invalidate_rect(h, nullptr, false);
}

// A click: the automatic kinds change their check, then the parent hears of it.
void click(Handle h) {
    const std::uint32_t type = type_of(h);
    // Group boxes and disabled buttons ignore every click, whether it comes from the mouse, from
    // Space or from button_msg::click.
    if (type == button_style::group_box || !is_enabled(h)) return;
    const int check = static_cast<int>(state(h) & check_bits);
    if (type == button_style::auto_check_box) {
        // Goes through set_check, so the check change and the repaint take one path: 0 becomes 1,
        // and 1 or 2 becomes 0.
        send_message(h, button_msg::set_check, check ? 0 : 1, 0);
    } else if (type == button_style::auto_three_state) {
        // Cycles through three values: check 2 gives (2 + 1) % 3 = 0, and check 0 gives 1.
        send_message(h, button_msg::set_check, static_cast<WParam>((check + 1) % 3), 0);
    } else if (type == button_style::auto_radio_button) {
        // Clears the other auto radio buttons of the dialog group before checking this one, so at
        // most one of them ends up checked; buttons of other kinds or classes in the group keep
        // their state.
        for (Handle other : dialog_group_of(h))
            if (other != h && class_name_of(other) == system_class::button &&
                type_of(other) == button_style::auto_radio_button)
                send_message(other, button_msg::set_check, 0, 0);
        send_message(h, button_msg::set_check, 1, 0);
    }
    // The messages sent above may have destroyed the button; then the parent hears nothing.
    if (!is_window(h)) return;
    // The parent gets the command message with the control id and the clicked code in wparam and
    // the button in lparam; a button without a parent tells no one.
    if (const Handle parent = get_parent(h))
        send_message(parent, msg::command,
                     command_wparam(dialog_control_id(h), button_notify::clicked), h);
}

// Whether focus rectangles are drawn in the button's window now (the keyboard was used there).
bool focus_cue_shown(Handle h) {
    // The UI state comes from query_ui_state; while its hide_focus bit is set, no focus rectangle
    // is drawn.
    return !(send_message(h, msg::query_ui_state, 0, 0) & ui_state::hide_focus);
}

Handle font_of(Handle h) {
    Handle font = static_cast<Handle>(get_window_long(h, font_word));
    if (!font || object_type(font) != GdiType::Font) font = stock_object(stock::system_font);
    return font;
}

void fill(Handle dc, const Rect& r, int sys_index) {
    fill_rect(dc, r, sys_color_brush(sys_index));
}

// Mask of the horizontal alignment bits of the draw-text flags; draw_label treats any value that
// is neither centre nor right as left.
constexpr std::uint32_t text_flags_horizontal = text_flags::center | text_flags::right;

// Draw-text flags for the alignment bits of the style; `horizontal` and `vertical` are the kind's
// defaults.
std::uint32_t align_format(std::uint32_t st, std::uint32_t horizontal) {
    // The kind's default stays unless the style's 0x300 bits name an alignment; for example, a
    // push button (default centre) with button_style::left draws its text flush left.
    std::uint32_t f = horizontal;
    switch (st & 0x300) {
    case button_style::left:
        f = text_flags::left;
        break;
    case button_style::right:
        f = text_flags::right;
        break;
    case button_style::center:
        f = text_flags::center;
        break;
    default:
        break;
    }
    return f;
}

// Draws the text in `area` with the button's alignment; answers the rectangle it took.
Rect draw_label(Handle dc, Handle h, const Rect& area, std::uint32_t horizontal, bool enabled) {
    const std::uint32_t st = style_of(h);
    const std::string text = window_text(h);
    std::uint32_t f = align_format(st, horizontal);
    const bool multi = (st & button_style::multi_line) != 0;
    f |= multi ? text_flags::word_break : text_flags::single_line;
    // The text's own rectangle, placed vertically by hand (word-wrapped text has no vcentre).
    Rect calc = area;
    // Measures only: after the calc_rect call, calc's width and height are the text's size inside
    // the area's width.
    draw_text(dc, text, &calc, f | text_flags::calc_rect);
    // Centred by default: a 40-pixel-high area with 16-pixel text gives top = area.top + 12.
    int top = area.top + (area.height() - calc.height()) / 2;
    if ((st & button_style::vcenter) == button_style::top) top = area.top;
    if ((st & button_style::vcenter) == button_style::bottom) top = area.bottom - calc.height();
    Rect place{area.left, top, area.right, top + calc.height()};
    set_bk_mode(dc, transparent_mode);
    if (enabled) {
        draw_text(dc, text, &place, f);
    } else {
        // Engraved: a white copy one pixel down and right under the grey text.
        Rect shadow = place.translated(1, 1);
        // The shadow copy is drawn first so that the main copy lands on top of it.
        set_text_color(dc, sys_color(20));
        draw_text(dc, text, &shadow, f);
        set_text_color(dc, sys_color(16));
        draw_text(dc, text, &place, f);
    }
    // Where the text went, for the focus rectangle.
    int left = area.left;
    // The text's rectangle is rebuilt from the alignment because drawing does not report where the
    // text went; intersecting with area trims text larger than the area.
    if ((f & text_flags_horizontal) == text_flags::center)
        left = area.left + (area.width() - calc.width()) / 2;
    if ((f & text_flags_horizontal) == text_flags::right) left = area.right - calc.width();
    return Rect{left, top, left + calc.width(), top + calc.height()}.intersected(area);
}

void paint_push(Handle h, Handle dc, LParam s) {
    const Handle parent = get_parent(h);
    if (parent) send_message(parent, msg::ctl_color_btn, dc, h); // asked; the face stays grey
    // The parent's handler for the colour message may have destroyed the button.
    if (!is_window(h)) return;
    Rect r = client_rect(h);
    const bool enabled = is_enabled(h);
    const bool pushed = (s & pushed_bit) != 0;
    const bool is_default = type_of(h) == button_style::def_push_button;
    // A default or pushed button gets a one-pixel outer frame, and everything drawn after it
    // shrinks by one pixel.
    if (is_default || pushed) {
        frame_rect(dc, r, sys_color_brush(gfx::SystemColor::DarkShadow3D)); // the black outer frame
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    // Pushed: a shadow frame and a flat fill replace the raised edge.
    if (pushed) {
        frame_rect(dc, r, sys_color_brush(gfx::SystemColor::ButtonShadow));
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        fill(dc, r, 15);
    } else {
        draw_edge(dc, &r, edge::raised, edge_side::rect | edge_side::middle | edge_side::adjust);
    }
    const Handle old_font = select_object(dc, font_of(h));
    set_text_color(dc, sys_color(18));
    Rect text_area = client_rect(h);
    // The text keeps a four-pixel margin from the client edges whatever frames were drawn; when
    // pushed it shifts one pixel down and right.
    text_area = {text_area.left + 4, text_area.top + 4, text_area.right - 4, text_area.bottom - 4};
    if (pushed) text_area = text_area.translated(1, 1);
    draw_label(dc, h, text_area, text_flags::center, enabled);
    if (old_font) select_object(dc, old_font);
    if ((s & focus_bit) && enabled && focus_cue_shown(h)) {
        Rect f = client_rect(h);
        // Inset 4 clears the extra outer frame of a default or pushed button; 3 is used otherwise.
        const int inset = is_default || pushed ? 4 : 3;
        f = {f.left + inset, f.top + inset, f.right - inset, f.bottom - inset};
        if (!f.empty()) draw_focus_rect(dc, f);
    }
}

// The background brush a check box, radio button or group box asks its parent for.
Handle static_brush(Handle h, Handle dc) {
    // The colours are set before the parent is asked, so the parent's handler may override them.
    set_text_color(dc, sys_color(8));
    set_bk_color(dc, sys_color(15));
    const Handle parent = get_parent(h);
    Handle brush =
        parent ? static_cast<Handle>(send_message(parent, msg::ctl_color_static, dc, h)) : 0;
    // A parent answer of 0 or of a non-brush falls back to the button face brush, and the text
    // colour is set again in case the handler changed it.
    if (!brush || object_type(brush) != GdiType::Brush) {
        set_text_color(dc, sys_color(8));
        brush = sys_color_brush(gfx::SystemColor::ButtonFace);
    }
    return brush;
}

void paint_check(Handle h, Handle dc, LParam s) {
    // The parent is asked before the is_window check because its handler may destroy the button.
    const Handle brush = static_brush(h, dc);
    if (!is_window(h)) return;
    const Rect client = client_rect(h);
    fill_rect(dc, client, brush);
    const std::uint32_t st = style_of(h);
    const bool enabled = is_enabled(h);
    const bool radio = is_radio(st & button_style::type_mask);
    // left_text puts the box on the right, with the text to its left.
    const bool box_right = (st & button_style::left_text) != 0;
    const int check = static_cast<int>(s & check_bits);
    // For a client 20 pixels high: top = (20 - 13) / 2 = 3.
    const int top = client.top + (client.height() - box_size) / 2;
    const int left = box_right ? client.right - box_size : client.left;
    Rect box{left, top, left + box_size, top + box_size};
    const bool pressed = (s & pushed_bit) != 0;
    const ColorRef mark = enabled ? sys_color(8) : sys_color(16);
    if (radio) {
        const Handle inside =
            create_solid_brush(pressed || !enabled ? sys_color(15) : sys_color(5));
        const Handle outer_pen = create_pen(0, 1, sys_color(16));
        const Handle inner_pen = create_pen(0, 1, sys_color(21));
        const Handle old_brush = select_object(dc, inside);
        const Handle old_pen = select_object(dc, outer_pen);
        ellipse(dc, box.left, box.top, box.right, box.bottom);
        select_object(dc, inner_pen);
        select_object(dc, stock_object(stock::null_brush));
        // The inner ring is drawn with the null brush so the fill from the outer ellipse stays.
        ellipse(dc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        if (check) {
            const Handle dot = create_solid_brush(mark);
            select_object(dc, dot);
            select_object(dc, stock_object(stock::null_pen));
            // Both centre values are 6 pixels in from the box; the dot spans cx - 2 to cx + 3, a
            // five-pixel disc.
            const int cx = box.left + box_size / 2, cy = box.top + box_size / 2;
            ellipse(dc, cx - 2, cy - 2, cx + 3, cy + 3);
            select_object(dc, old_brush);
            delete_object(dot);
        }
        select_object(dc, old_brush);
        select_object(dc, old_pen);
        // The created brush and pens are deleted only after the old objects are back in the dc.
        delete_object(inside);
        delete_object(outer_pen);
        delete_object(inner_pen);
    } else {
        Rect inner = box;
        // With adjust, inner shrinks to the area inside the sunken edge, which is then filled.
        draw_edge(dc, &inner, edge::sunken, edge_side::rect | edge_side::adjust);
        fill(dc, inner, pressed || !enabled || check == button_check::indeterminate ? 15 : 5);
        if (check) {
            // A tick three pixels thick.
            const Handle pen =
                create_pen(0, 1, check == button_check::indeterminate ? sys_color(16) : mark);
            const Handle old_pen = select_object(dc, pen);
            // Three strokes stacked one pixel apart: each runs from (1, 3+d) down to (3, 5+d),
            // then up to (8, d), measured from inner's corner.
            for (int d = 0; d < 3; ++d) {
                move_to(dc, inner.left + 1, inner.top + 3 + d);
                line_to(dc, inner.left + 3, inner.top + 5 + d);
                line_to(dc, inner.left + 8, inner.top + d);
            }
            select_object(dc, old_pen);
            delete_object(pen);
        }
    }
    const Handle old_font = select_object(dc, font_of(h));
    Rect text_area = client;
    // The text starts or ends four pixels from the box, on whichever side the box is not.
    if (box_right)
        text_area.right = box.left - 4;
    else
        text_area.left = box.right + 4;
    const Rect used = draw_label(dc, h, text_area, text_flags::left, enabled);
    if (old_font) select_object(dc, old_font);
    // A focus rectangle needs text to surround; one pixel wider on each side, then clipped to the
    // client area.
    if ((s & focus_bit) && enabled && !window_text(h).empty() && focus_cue_shown(h)) {
        Rect f{used.left - 1, used.top, used.right + 1, used.bottom};
        f = f.intersected(client);
        if (!f.empty()) draw_focus_rect(dc, f);
    }
}

void paint_group(Handle h, Handle dc) {
    const Handle brush = static_brush(h, dc);
    if (!is_window(h)) return;
    const Rect client = client_rect(h);
    const Handle old_font = select_object(dc, font_of(h));
    const std::string text = window_text(h);
    // Measured against the client width less 16, never below 0, for the nine-pixel margins the
    // label keeps.
    Rect calc{0, 0, std::max(0, client.width() - 16), 0};
    draw_text(dc, text, &calc, text_flags::single_line | text_flags::calc_rect);
    // The etched frame starts half the text height down, so its top line runs through the middle
    // of the label.
    const int half = calc.height() / 2;
    Rect frame{client.left, client.top + half, client.right, client.bottom};
    draw_edge(dc, &frame, edge::etched, edge_side::rect);
    if (!text.empty()) {
        // Right alignment ends the label 9 pixels from the right edge, centre centres it, and
        // anything else starts it 9 pixels from the left.
        const int left = (style_of(h) & 0x300) == button_style::right
                             ? client.right - 9 - calc.width()
                         : (style_of(h) & 0x300) == button_style::center
                             ? client.left + (client.width() - calc.width()) / 2
                             : client.left + 9;
        // The label's background is filled one pixel wider on each side, blanking the frame line
        // behind the text.
        Rect label{left - 1, client.top, left + calc.width() + 1, client.top + calc.height()};
        fill_rect(dc, label, brush);
        Rect t{left, client.top, left + calc.width(), client.top + calc.height()};
        set_bk_mode(dc, transparent_mode);
        if (!is_enabled(h)) set_text_color(dc, sys_color(17));
        draw_text(dc, text, &t, text_flags::single_line);
    }
    if (old_font) select_object(dc, old_font);
}

void paint_owner_drawn(Handle h, Handle dc, LParam s) {
    const Handle parent = get_parent(h);
    // Without a parent there is nobody to draw an owner-drawn button, so it stays unpainted.
    if (!parent) return;
    DrawItemInfo di;
    di.control_type = owner_draw_button;
    di.control_id = static_cast<std::uint32_t>(dialog_control_id(h));
    di.item_action = 1; // draw the whole
    di.item_state = ((s & pushed_bit) ? 0x1u : 0u) | (is_enabled(h) ? 0u : 0x4u) |
                    ((s & focus_bit) ? 0x10u : 0u);
    di.item_window = h;
    di.dc = dc;
    di.item_rect = client_rect(h);
    // di lives on this stack frame; the parent can use it only while this send lasts.
    send_message(parent, msg::draw_item, di.control_id, reinterpret_cast<LParam>(&di));
}

void paint(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    // When no dc is obtained the function returns before end_paint is called.
    if (!dc) return;
    const LParam s = state(h);
    const std::uint32_t type = type_of(h);
    // Any type that is not push, group box or owner-drawn is drawn as a check box or radio button.
    if (is_push(type))
        paint_push(h, dc, s);
    else if (type == button_style::group_box)
        paint_group(h, dc);
    else if (type == button_style::owner_draw)
        paint_owner_drawn(h, dc, s);
    else
        paint_check(h, dc, s);
    end_paint(h, pi);
}

bool inside(Handle h, LParam lp) {
    const auto v = static_cast<std::uint64_t>(lp);
    // The coordinates are signed 16-bit halves, so a pointer left of or above the button is
    // negative and tests outside.
    const Point p{static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
    return client_rect(h).contains(p);
}

LResult button_proc(Handle h, Msg m, WParam wp, LParam lp) {
    const std::uint32_t type = type_of(h);
    const bool takes_input = type != button_style::group_box;
    switch (m) {
    case msg::nc_hit_test:
        // Group boxes answer hit::transparent; every other kind takes the default hit test.
        if (type == button_style::group_box) return hit::transparent;
        break;
    case msg::get_dlg_code:
        // The dialog code tells dialog keyboard handling apart default push buttons, other push
        // buttons, radio buttons and group boxes.
        if (type == button_style::def_push_button)
            return dialog_code::button | dialog_code::def_push_button;
        if (type == button_style::push_button)
            return dialog_code::button | dialog_code::undef_push_button;
        if (is_radio(type)) return dialog_code::button | dialog_code::radio_button;
        if (type == button_style::group_box) return dialog_code::static_;
        return dialog_code::button;
    case msg::set_font:
        set_window_long(h, font_word, static_cast<LParam>(wp));
        // A non-zero low word of lp asks for an immediate repaint with erase.
        if (lo_word(static_cast<std::uint64_t>(lp))) invalidate_rect(h, nullptr, true);
        return 0;
    case msg::get_font:
        return get_window_long(h, font_word);
    case msg::set_text: {
        // The default handling stores the text first, so the repaint shows the new text.
        const LResult r = def_window_proc(h, m, wp, lp);
        invalidate_rect(h, nullptr, true);
        return r;
    }
    case msg::enable:
        // Disabling ends any press in progress, mouse or Space, so a disabled button neither stays
        // pushed nor clicks on release.
        if (!wp) change(h, 0, pushed_bit | mouse_bit | space_bit);
        invalidate_rect(h, nullptr, true);
        return 0;
    case msg::update_ui_state: {
        const LResult r = def_window_proc(h, m, wp, lp);
        // The focus rectangle depends on the UI state, so only a focused button needs to repaint.
        if (state(h) & focus_bit) invalidate_rect(h, nullptr, false);
        return r;
    }
    case msg::erase_background:
        return 1; // the paint covers the button
    case msg::paint:
        paint(h);
        return 0;
    case msg::set_focus:
        // Group boxes never take the focus look.
        if (takes_input) change(h, focus_bit, 0);
        return 0;
    case msg::kill_focus:
        // Losing the focus ends a Space press without a click; a mouse press goes on.
        change(h, 0, focus_bit | ((state(h) & space_bit) ? pushed_bit | space_bit : 0));
        return 0;
    case msg::lbutton_down:
    case msg::lbutton_dblclk:
        if (!takes_input) break;
        // The focus moves first, and set_focus may destroy the button.
        if (get_focus() != h) set_focus(h);
        if (!is_window(h)) return 0;
        // Capture lets the button see moves and the release even outside it.
        set_capture(h);
        change(h, mouse_bit | pushed_bit, 0);
        return 0;
    case msg::mouse_move:
        // While a mouse press lasts, the button looks pushed only while the pointer is inside, so
        // dragging out and back toggles the look.
        if (state(h) & mouse_bit) {
            if (inside(h, lp))
                change(h, pushed_bit, 0);
            else
                change(h, 0, pushed_bit);
        }
        return 0;
    case msg::lbutton_up:
        if (state(h) & mouse_bit) {
            const bool over = inside(h, lp);
            // The capture is released before click, so the parent's handler runs without the
            // button holding the pointer; only a release inside clicks.
            change(h, 0, mouse_bit | pushed_bit);
            if (get_capture() == h) release_capture();
            if (over && is_window(h)) click(h);
        }
        return 0;
    case msg::capture_changed:
        // Capture taken by another window cancels the mouse press without a click.
        if ((state(h) & mouse_bit) && static_cast<Handle>(lp) != h)
            change(h, 0, mouse_bit | pushed_bit);
        return 0;
    case msg::key_down:
        if (takes_input && wp == static_cast<WParam>(vk::space) && !(state(h) & mouse_bit)) {
            change(h, space_bit | pushed_bit, 0);
            return 0;
        }
        break;
    case msg::key_up:
        // The release clicks only when this button saw the Space press.
        if (wp == static_cast<WParam>(vk::space) && (state(h) & space_bit)) {
            change(h, 0, space_bit | pushed_bit);
            click(h);
            return 0;
        }
        break;
    case msg::char_:
        // The Space character is swallowed; key_down and key_up drive the press.
        if (wp == ' ') return 0;
        break;
    case button_msg::get_check:
        // Push buttons, group boxes and owner-drawn buttons answer 0.
        return (is_check(type) || is_radio(type)) ? (state(h) & check_bits) : 0;
    case button_msg::set_check: {
        if (!is_check(type) && !is_radio(type)) return 0;
        // Only the low two bits count: indeterminate becomes checked for kinds without a third
        // state, and 3 becomes unchecked.
        int c = static_cast<int>(wp) & 3;
        if (c == button_check::indeterminate && type != button_style::three_state &&
            type != button_style::auto_three_state)
            c = button_check::checked;
        if (c == 3) c = button_check::unchecked;
        // Sets c's bits and clears the other check bits, leaving pushed and focus as they are.
        change(h, c, check_bits & ~static_cast<LParam>(c));
        return 0;
    }
    case button_msg::get_state: {
        const LParam s = state(h);
        return (s & (check_bits | pushed_bit | focus_bit));
    }
    case button_msg::set_state:
        // Only the look changes; no click follows, whatever wp holds.
        if (wp)
            change(h, pushed_bit, 0);
        else
            change(h, 0, pushed_bit);
        return 0;
    case button_msg::set_style: {
        const std::uint32_t st = style_of(h);
        // Only the type bits are replaced, so alignment and the other style bits stay; a non-zero
        // lp asks for a repaint.
        const std::uint32_t now = (st & ~button_style::type_mask) |
                                  (static_cast<std::uint32_t>(wp) & button_style::type_mask);
        if (now != st) set_window_long(h, window_long::style, now);
        if (lp) invalidate_rect(h, nullptr, true);
        return 0;
    }
    case button_msg::click:
        click(h);
        return 0;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

namespace detail {

void register_button_class() {
    // Every button gets extra_bytes of window words for its state and font.
    register_control_class(system_class::button, &button_proc, extra_bytes);
}

} // namespace detail

} // namespace korvel::platform
